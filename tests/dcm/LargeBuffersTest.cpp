#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "dcm/LargeBuffers.h"

namespace {

struct Buffer {
    std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    std::uint8_t mark = 0;
};

// Every buffer keeps what was written to it while the others are written and freed.
bool Intact(const Buffer& buffer) {
    return std::all_of(buffer.bytes, buffer.bytes + buffer.size,
                       [&](std::uint8_t b) { return b == buffer.mark; });
}

} // namespace

TEST(LargeBuffersTest, BuffersOfManyThreadsNeverOverlapAndBlocksAreGivenBack) {
    const auto before = dcm::CurrentLargeBufferUse();
    // Sizes below, at and above the pooled range, and one that needs its own mapping.
    const std::vector<std::size_t> sizes = {1000,           dcm::kPooledBytes - 1, dcm::kPooledBytes,
                                            512 * 1024 + 6, 3 * 1024 * 1024,       20 * 1024 * 1024};
    std::vector<std::vector<Buffer>> perThread(2);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < perThread.size(); ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 40; ++round) {
                const std::size_t size = sizes[static_cast<std::size_t>(round) % sizes.size()];
                Buffer buffer{static_cast<std::uint8_t*>(dcm::AllocateLarge(size)), size,
                              static_cast<std::uint8_t>(t * 100 + static_cast<std::size_t>(round))};
                std::memset(buffer.bytes, buffer.mark, size);
                perThread[t].push_back(buffer);
                // Free every third one at once, as a window dropping a scaled copy would.
                if (round % 3 == 2) {
                    dcm::FreeLarge(perThread[t].back().bytes, size);
                    perThread[t].pop_back();
                }
            }
        });
    for (auto& thread : threads)
        thread.join();
    std::size_t live = 0;
    for (const auto& buffers : perThread)
        for (const auto& buffer : buffers) {
            EXPECT_TRUE(Intact(buffer)) << buffer.size << " bytes marked " << int{buffer.mark};
            live += buffer.size;
        }
    if (dcm::LargeBuffersPooled()) {
        EXPECT_GE(dcm::CurrentLargeBufferUse().liveBytes, before.liveBytes + live / 2);
        EXPECT_GE(dcm::CurrentLargeBufferUse().mappedBytes, dcm::CurrentLargeBufferUse().liveBytes);
    }
    for (auto& buffers : perThread)
        for (const auto& buffer : buffers)
            dcm::FreeLarge(buffer.bytes, buffer.size);
    EXPECT_EQ(dcm::CurrentLargeBufferUse().liveBytes, before.liveBytes);
    dcm::TrimLargeBuffers();
    const auto after = dcm::CurrentLargeBufferUse();
    // What is left mapped is at most the block carved from and one kept for reuse.
    EXPECT_LE(after.blocks, std::max<std::size_t>(before.blocks, 2));
    EXPECT_LE(after.mappedBytes, std::max<std::size_t>(before.mappedBytes, 64u * 1024 * 1024));
}

// A series closed and the next one opened: the second takes the blocks the first gave up
// instead of mapping (and faulting in) new ones; a trim gives them back.
TEST(LargeBuffersTest, EmptyBlocksServeTheNextSeriesUntilTrimmed) {
    if (!dcm::LargeBuffersPooled())
        GTEST_SKIP() << "every buffer comes from the heap in this build";
    dcm::TrimLargeBuffers();
    const auto before = dcm::CurrentLargeBufferUse();
    constexpr std::size_t kImage = 512 * 1024;
    constexpr int kImages = 200; // about three blocks
    const auto openSeries = [&] {
        std::vector<void*> images;
        for (int i = 0; i < kImages; ++i) {
            images.push_back(dcm::AllocateLarge(kImage));
            std::memset(images.back(), i, kImage);
        }
        const auto whileOpen = dcm::CurrentLargeBufferUse();
        for (void* image : images)
            dcm::FreeLarge(image, kImage);
        return whileOpen;
    };
    const auto first = openSeries();
    EXPECT_GE(first.liveBytes, before.liveBytes + kImages * kImage);
    const auto between = dcm::CurrentLargeBufferUse();
    EXPECT_EQ(between.liveBytes, before.liveBytes);
    EXPECT_EQ(between.mappedBytes, first.mappedBytes) << "the empty blocks are kept";
    const auto second = openSeries();
    EXPECT_EQ(second.mappedBytes, first.mappedBytes) << "the second series maps nothing new";
    EXPECT_GT(dcm::TrimLargeBuffers(), 0u);
    EXPECT_LE(dcm::CurrentLargeBufferUse().blocks, std::max<std::size_t>(before.blocks, 2));
}
