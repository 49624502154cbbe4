#pragma once
// Memory for files read whole and for decoded samples. A series of a few hundred images
// asks for a few hundred buffers of a quarter to half a megabyte or more at once, from
// several loader threads. Taken from the general heap, each buffer is mapped and then
// faulted in one small page at a time, and on a virtual machine those faults cost more
// than decoding the image. Large buffers are therefore carved from big blocks the kernel
// may back with huge pages. A block whose buffers are all freed is kept for the next
// series, its pages in place (fresh pages cost a fault and the kernel's clearing each), up
// to a few blocks and for a while; the rest is given back. Small buffers, and every buffer under the address sanitizer (which must see each
// one on its own), come from the heap.

#include <cstddef>
#include <new>

namespace dcm {

// From this size up, buffers come from the blocks.
inline constexpr std::size_t kPooledBytes = std::size_t{128} * 1024;

void* AllocateLarge(std::size_t bytes);
// `bytes` must be the size the buffer was allocated with.
void FreeLarge(void* memory, std::size_t bytes) noexcept;

struct LargeBufferUse {
    std::size_t blocks = 0;      // blocks mapped, in use or kept for reuse
    std::size_t liveBytes = 0;   // bytes of buffers not yet freed
    std::size_t mappedBytes = 0; // bytes mapped for buffers, blocks and single ones
};
LargeBufferUse CurrentLargeBufferUse();
// Gives back the empty blocks kept for reuse but `keep` of them; answers the bytes given
// back. For when no series is loading, so that idle memory does not stay mapped.
std::size_t TrimLargeBuffers(std::size_t keep = 1);
// False where every buffer comes from the heap (sanitizer builds, other systems).
bool LargeBuffersPooled();

template <class T> struct CLargeAllocator {
    using value_type = T;
    CLargeAllocator() = default;
    template <class U> CLargeAllocator(const CLargeAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(AllocateLarge(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { FreeLarge(p, n * sizeof(T)); }
    template <class U> bool operator==(const CLargeAllocator<U>&) const noexcept { return true; }
};

} // namespace dcm
