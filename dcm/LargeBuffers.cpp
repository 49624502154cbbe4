#include "dcm/LargeBuffers.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define PIXRA_LARGE_FROM_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(__linux__)
#define PIXRA_LARGE_FROM_HEAP 1
#endif

#if !defined(PIXRA_LARGE_FROM_HEAP)
#include <sys/mman.h>
#endif

namespace dcm {

namespace {

#if !defined(PIXRA_LARGE_FROM_HEAP)

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::size_t kHugePage = 2 * kMiB;
constexpr std::size_t kBlockBytes = 32 * kMiB;
// Buffers this large get a mapping of their own: carving them from blocks would leave
// too much of a block unused.
constexpr std::size_t kOwnMappingFrom = kBlockBytes / 4;
constexpr std::size_t kGrain = 4096;
// Empty blocks kept for reuse: enough for the samples and files of a series of a few
// hundred images, and none beyond the first for longer than a while without use.
constexpr std::size_t kMostSpareBlocks = 8;
constexpr auto kSpareLife = std::chrono::seconds(30);

constexpr std::size_t RoundUp(std::size_t value, std::size_t step) {
    return (value + step - 1) / step * step;
}

// `bytes` (a multiple of `alignment`, itself a multiple of the huge page) at an address
// aligned to `alignment`, advised for huge pages.
void* MapAligned(std::size_t bytes, std::size_t alignment) {
    const std::size_t asked = bytes + alignment;
    void* raw = ::mmap(nullptr, asked, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = RoundUp(start, alignment);
    if (aligned > start)
        ::munmap(raw, aligned - start);
    const std::uintptr_t end = start + asked;
    if (end > aligned + bytes)
        ::munmap(reinterpret_cast<void*>(aligned + bytes), end - (aligned + bytes));
    // Only advice: without huge pages the block works the same, a small page at a time.
    ::madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

struct CBlock {
    std::size_t used = 0;
    std::size_t live = 0; // buffers carved and not yet freed
};

class CLargePool {
public:
    void* Allocate(std::size_t size) {
        const std::lock_guard lock(m_mutex);
        if (m_current == 0 || m_blocks[m_current].used + size > kBlockBytes) {
            const std::uintptr_t previous = m_current;
            m_current = TakeEmptyBlock();
            if (previous != 0 && m_blocks[previous].live == 0)
                GiveBack(previous);
        }
        CBlock& block = m_blocks[m_current];
        void* memory = reinterpret_cast<void*>(m_current + block.used);
        block.used += size;
        ++block.live;
        m_liveBytes += size;
        return memory;
    }

    void Free(void* memory, std::size_t size) {
        const std::lock_guard lock(m_mutex);
        const std::uintptr_t key = reinterpret_cast<std::uintptr_t>(memory) & ~(kBlockBytes - 1);
        const auto found = m_blocks.find(key);
        if (found == m_blocks.end())
            return;
        m_liveBytes -= size;
        if (--found->second.live > 0)
            return;
        if (key == m_current)
            found->second.used = 0; // still the block carved from: start it again
        else
            GiveBack(key);
    }

    void CountOwnMapping(std::ptrdiff_t bytes) {
        const std::lock_guard lock(m_mutex);
        m_ownMappedBytes = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(m_ownMappedBytes) + bytes);
        m_liveBytes = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(m_liveBytes) + bytes);
    }

    LargeBufferUse Use() {
        const std::lock_guard lock(m_mutex);
        const std::size_t blocks = m_blocks.size() + m_spares.size();
        return {blocks, m_liveBytes, blocks * kBlockBytes + m_ownMappedBytes};
    }

    std::size_t Trim(std::size_t keep) {
        const std::lock_guard lock(m_mutex);
        return m_spares.size() > keep ? ReleaseOldest(m_spares.size() - keep) : 0;
    }

private:
    using Clock = std::chrono::steady_clock;
    struct CSpare {
        std::uintptr_t key = 0;
        Clock::time_point freed;
    };

    // The block freed last first: its pages are the likeliest to be warm.
    std::uintptr_t TakeEmptyBlock() {
        std::uintptr_t block = 0;
        if (!m_spares.empty()) {
            block = m_spares.back().key;
            m_spares.pop_back();
        } else {
            block = reinterpret_cast<std::uintptr_t>(MapAligned(kBlockBytes, kBlockBytes));
        }
        m_blocks[block] = CBlock{};
        ReleaseStale(Clock::now());
        return block;
    }

    void GiveBack(std::uintptr_t key) {
        m_blocks.erase(key);
        const auto now = Clock::now();
        m_spares.push_back({key, now});
        ReleaseStale(now);
    }

    // The oldest spares go first; one is always kept.
    void ReleaseStale(Clock::time_point now) {
        std::size_t drop = 0;
        while (m_spares.size() - drop > 1 &&
               (m_spares.size() - drop > kMostSpareBlocks || now - m_spares[drop].freed > kSpareLife))
            ++drop;
        ReleaseOldest(drop);
    }

    std::size_t ReleaseOldest(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            ::munmap(reinterpret_cast<void*>(m_spares[i].key), kBlockBytes);
        m_spares.erase(m_spares.begin(), m_spares.begin() + static_cast<std::ptrdiff_t>(count));
        return count * kBlockBytes;
    }

    std::mutex m_mutex;
    std::unordered_map<std::uintptr_t, CBlock> m_blocks;
    std::uintptr_t m_current = 0;
    std::vector<CSpare> m_spares; // oldest first
    std::size_t m_liveBytes = 0;
    std::size_t m_ownMappedBytes = 0;
};

CLargePool& Pool() {
    // Never destroyed: buffers of objects with static lifetime may be freed late in exit.
    static auto* pool = new CLargePool;
    return *pool;
}

#endif

} // namespace

void* AllocateLarge(std::size_t bytes) {
#if !defined(PIXRA_LARGE_FROM_HEAP)
    if (bytes >= kPooledBytes) {
        const std::size_t size = RoundUp(bytes, kGrain);
        if (size < kOwnMappingFrom)
            return Pool().Allocate(size);
        const std::size_t mapped = RoundUp(size, kHugePage);
        void* memory = MapAligned(mapped, kHugePage);
        Pool().CountOwnMapping(static_cast<std::ptrdiff_t>(mapped));
        return memory;
    }
#endif
    return ::operator new(bytes);
}

void FreeLarge(void* memory, [[maybe_unused]] std::size_t bytes) noexcept {
    if (memory == nullptr)
        return;
#if !defined(PIXRA_LARGE_FROM_HEAP)
    if (bytes >= kPooledBytes) {
        const std::size_t size = RoundUp(bytes, kGrain);
        if (size < kOwnMappingFrom) {
            Pool().Free(memory, size);
        } else {
            const std::size_t mapped = RoundUp(size, kHugePage);
            ::munmap(memory, mapped);
            Pool().CountOwnMapping(-static_cast<std::ptrdiff_t>(mapped));
        }
        return;
    }
#endif
    ::operator delete(memory);
}

LargeBufferUse CurrentLargeBufferUse() {
#if !defined(PIXRA_LARGE_FROM_HEAP)
    return Pool().Use();
#else
    return {};
#endif
}

std::size_t TrimLargeBuffers([[maybe_unused]] std::size_t keep) {
#if !defined(PIXRA_LARGE_FROM_HEAP)
    return Pool().Trim(keep);
#else
    return 0;
#endif
}

bool LargeBuffersPooled() {
#if !defined(PIXRA_LARGE_FROM_HEAP)
    return true;
#else
    return false;
#endif
}

} // namespace dcm
