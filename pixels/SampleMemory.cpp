#include "pixels/SampleMemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

bool KeepSampleMemoryForReuse() {
#if defined(__GLIBC__)
    // Buffers up to 32 MB (the largest threshold the library takes) come from a heap,
    // and up to 256 MB of freed memory at a heap's top stays with the process.
    constexpr int kLargestHeapBuffer = 32 * 1024 * 1024;
    constexpr int kKeptFreeMemory = 256 * 1024 * 1024;
    return mallopt(M_MMAP_THRESHOLD, kLargestHeapBuffer) == 1 &&
           mallopt(M_TRIM_THRESHOLD, kKeptFreeMemory) == 1;
#else
    return false;
#endif
}
