#include "tools/pixra-render/LargePages.h"

#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

[[maybe_unused]] constexpr std::size_t kLargePage = std::size_t{2} << 20;
// Room for the buffers of the largest usual picture and the encoder's copy of it; a
// larger picture simply grows the heap further in small pages.
[[maybe_unused]] constexpr std::size_t kReserve = std::size_t{48} << 20;

} // namespace

void UseLargePagesForLargeBuffers() {
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    // Every buffer up to 64 MiB from the heap (not a mapping of its own), and freed heap
    // memory kept for the next buffer rather than given back.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    // Grow the heap by the reserve in one step; the block is never touched, so no memory
    // is used until a buffer is written there.
    const auto low = reinterpret_cast<std::uintptr_t>(sbrk(0));
    void* block = std::malloc(kReserve);
    const auto high = reinterpret_cast<std::uintptr_t>(sbrk(0));
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    std::free(block);
    // The block starts in what was left at the heap's top and ends in its growth.
    if (block == nullptr || high <= low || address >= high || high - address < kReserve)
        return; // the block did not come from the heap: leave it as it is
    const std::uintptr_t start = (address + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t end = high & ~(kLargePage - 1);
    if (end > start)
        (void)madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#endif
}
