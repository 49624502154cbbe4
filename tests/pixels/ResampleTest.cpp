/*
 * Checks the code that turns a region of a source CImageData into a zoomed destination image.
 * ClassifyRegion relates the region to the image bounds, ResampleRegion sizes the destination and
 * returns where the image starts on screen, and ResampleCubic interpolates with a cubic kernel
 * whose per-position weights come from a CubicWeightCache. A zoom of 1 over the whole image copies
 * samples, while true resampling clamps results to the sample range. The cache holds a fixed
 * number of weight tables, reuses them on repeat requests and replaces the one used longest ago,
 * judged by a clock that can be injected.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "pixels/Resample.h"

namespace {

// Image copies the given samples into a freshly sized buffer in row order; Constant fills every
// sample with one value.
CImageData Image(int width, int height, std::uint16_t maxValue, const std::vector<std::uint16_t>& samples) {
    CImageData image;
    image.Resize(width, height, maxValue);
    std::copy(samples.begin(), samples.end(), image.data().begin());
    return image;
}

CImageData Constant(int width, int height, std::uint16_t maxValue, std::uint16_t value) {
    CImageData image;
    image.Resize(width, height, maxValue);
    image.Fill(value);
    return image;
}

struct ClassifyCase {
    const char* name;
    CRect rect;
    int code;
    CRect normalised;
    CRect clipped;
};

TEST(ClassifyRegion, TellsHowARegionLiesAgainstTheImage) {
    // The codes are 0 equal to the 10 x 10 image, 1 inside, 2 partly overlapping, 3 apart and -1
    // containing it. Corners are half-open, so a region starting at x = 10 only touches the image
    // and counts as apart, and an apart region yields an empty clipped rectangle.
    const ClassifyCase cases[] = {
        {"equal", {0, 0, 10, 10}, 0, {0, 0, 10, 10}, {0, 0, 10, 10}},
        {"inside", {2, 3, 5, 6}, 1, {2, 3, 5, 6}, {2, 3, 5, 6}},
        {"reversed corners are normalised", {5, 6, 2, 3}, 1, {2, 3, 5, 6}, {2, 3, 5, 6}},
        {"overlapping in part", {5, 5, 15, 15}, 2, {5, 5, 15, 15}, {5, 5, 10, 10}},
        {"overlapping across one side", {-5, 2, 5, 4}, 2, {-5, 2, 5, 4}, {0, 2, 5, 4}},
        {"apart", {20, 20, 30, 30}, 3, {20, 20, 30, 30}, {}},
        {"touching the right edge only", {10, 0, 20, 10}, 3, {10, 0, 20, 10}, {}},
        {"containing and larger", {-1, -2, 11, 10}, -1, {-1, -2, 11, 10}, {0, 0, 10, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRect rect = c.rect;
        // Clipped starts non-empty so that the apart cases prove ClassifyRegion overwrites it.
        CRect clipped{1, 1, 1, 1};
        EXPECT_EQ(ClassifyRegion(rect, 10, 10, clipped), c.code);
        // ClassifyRegion normalises the rectangle in place, swapping reversed corners.
        EXPECT_EQ(rect, c.normalised);
        EXPECT_EQ(clipped, c.clipped);
    }
}

TEST(ResampleRegion, WholeImageAtZoomOneIsAnExactCopy) {
    // 5000 lies above the ceiling: a plain copy keeps it.
    const CImageData source = Image(3, 2, 4096, {1, 2, 5000, 4, 5, 6});
    CImageData destination;
    CubicWeightCache weights;
    const CPoint offset = ResampleRegion(source, destination, {0, 0, 3, 2}, 1.0, weights);
    EXPECT_EQ(offset, (CPoint{0, 0}));
    ASSERT_EQ(destination.width(), 3);
    ASSERT_EQ(destination.height(), 2);
    EXPECT_TRUE(std::equal(source.data().begin(), source.data().end(), destination.data().begin()));
    // A plain copy builds no weight tables.
    EXPECT_EQ(weights.Computations(), 0u);
}

TEST(ResampleRegion, RegionOutsideGivesOneBlackSample) {
    const CImageData source = Constant(4, 4, 4096, 100);
    // The destination starts at 8 x 8 with ceiling 1, so the test shows that both its size and its
    // ceiling are replaced.
    CImageData destination = Constant(8, 8, 1, 3);
    CubicWeightCache weights;
    const CPoint offset = ResampleRegion(source, destination, {20, 20, 30, 30}, 2.0, weights);
    EXPECT_EQ(offset, (CPoint{0, 0}));
    ASSERT_EQ(destination.width(), 1);
    ASSERT_EQ(destination.height(), 1);
    EXPECT_EQ(destination.GetSample(0, 0), 0);
    // The black sample takes the source's ceiling.
    EXPECT_EQ(destination.maxValue(), 4096);
}

TEST(ResampleRegion, RegionLargerThanTheImageIsPlacedAtTheZoomedMargin) {
    const CImageData source = Constant(4, 4, 4096, 100);
    CImageData destination;
    CubicWeightCache weights;
    // Two pixels of margin on each side at zoom 2: the image starts 4 screen pixels in.
    const CPoint offset = ResampleRegion(source, destination, {-2, -2, 6, 6}, 2.0, weights);
    EXPECT_EQ(offset, (CPoint{4, 4}));
    // The destination covers only the image, 4 samples times zoom 2, not the whole region.
    EXPECT_EQ(destination.width(), 8);
    EXPECT_EQ(destination.height(), 8);
    for (std::uint16_t s : destination.data())
        EXPECT_EQ(s, 100); // a flat area keeps its value exactly
}

TEST(ResampleCubic, FollowsTheKernelAcrossARow) {
    // Four samples to seven: step 0.5, so outputs alternate between samples and midpoints.
    const CImageData source = Image(4, 1, 4096, {100, 200, 300, 400});
    CImageData destination = Constant(7, 1, 4096, 0);
    CubicWeightCache weights;
    ResampleCubic(source, destination, {0, 0, 4, 1}, weights);
    // With symmetric midpoint weights -0.075, 0.575, 0.575, -0.075, out[1] is -0.075 x 100 + 0.575
    // x 100 + 0.575 x 200 - 0.075 x 300 = 142.5, truncated to 142. out[3] comes to exactly 250 in
    // real arithmetic, with slack 1 for float rounding.
    const auto out = destination.data();
    EXPECT_EQ(out[0], 100);
    EXPECT_EQ(out[1], 142); // first sample repeated to the left: 142.5
    EXPECT_EQ(out[2], 200);
    EXPECT_NEAR(out[3], 250, 1);
    EXPECT_EQ(out[4], 300);
    EXPECT_EQ(out[5], 357); // last sample repeated to the right: 357.5
    EXPECT_EQ(out[6], 400);
}

TEST(ResampleCubic, FollowsTheKernelDownAColumn) {
    const CImageData source = Image(1, 4, 4096, {100, 200, 300, 400});
    CImageData destination = Constant(1, 7, 4096, 0);
    CubicWeightCache weights;
    ResampleCubic(source, destination, {0, 0, 1, 4}, weights);
    const std::vector<int> expected = {100, 142, 200, 250, 300, 357, 400};
    for (int i = 0; i < 7; ++i)
        EXPECT_NEAR(destination.GetSample(0, i), expected[static_cast<std::size_t>(i)], i == 3 ? 1 : 0) << i;
}

TEST(ResampleCubic, OneSampleWideDestinationRepeatsTheFirstColumn) {
    const CImageData source = Image(4, 3, 4096, {1, 2, 3, 4, 11, 12, 13, 14, 21, 22, 23, 24});
    CImageData destination = Constant(1, 3, 4096, 0);
    CubicWeightCache weights;
    // The region covers source columns 1 to 3, and a one-sample-wide destination takes column 1 of
    // each row.
    ResampleCubic(source, destination, {1, 0, 4, 3}, weights);
    EXPECT_EQ(destination.GetSample(0, 0), 2);
    EXPECT_EQ(destination.GetSample(0, 1), 12);
    EXPECT_EQ(destination.GetSample(0, 2), 22);
}

TEST(ResampleCubic, ClampsTrueResamplingToTheCeiling) {
    const CImageData source = Constant(4, 4, 4096, 5000);
    CImageData destination;
    CubicWeightCache weights;
    // At zoom 2 the resampled 5000s are clamped to the 4096 ceiling, unlike the zoom-1 copy, which
    // keeps 5000.
    ResampleRegion(source, destination, {0, 0, 4, 4}, 2.0, weights);
    ASSERT_EQ(destination.width(), 8);
    for (std::uint16_t s : destination.data())
        EXPECT_EQ(s, 4096);
}

TEST(ResampleCubic, SixteenBitImageZoomedKeepsValuesAboveTheTwelveBitCeiling) {
    CImageData source;
    source.Resize(8, 8, 65535);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            source.SetSample(c, r, static_cast<std::uint16_t>(30000 + 4000 * c));
    CImageData destination;
    CubicWeightCache weights;
    ResampleRegion(source, destination, {0, 0, 8, 8}, 2.0, weights);
    ASSERT_EQ(destination.width(), 16);
    // Output column 15 of 16 reads source column 7, giving 30000 + 4000 x 7 = 58000; the limit
    // here is the 65535 ceiling passed to Resize, not 4096.
    EXPECT_NEAR(destination.GetSample(15, 5), 58000, 1);
    EXPECT_GT(*std::min_element(destination.data().begin(), destination.data().end()), 4096);
}

TEST(ResampleCubic, ClampsNegativeOvershootOfUnsignedImagesAtZero) {
    // A lone bright column: the kernel's negative lobes pull its neighbours below 0.
    CImageData source = Constant(6, 1, 4096, 0);
    source.SetSample(3, 0, 4000);
    // Eleven outputs from six samples give a step of 0.5, so output 6 lands on the peak at source
    // column 3 and output 3 on column 1.5. The fill of 9 would show any sample left unwritten.
    CImageData destination = Constant(11, 1, 4096, 9);
    CubicWeightCache weights;
    ResampleCubic(source, destination, {0, 0, 6, 1}, weights);
    EXPECT_EQ(destination.GetSample(3, 0), 0); // 1.5 samples from the peak: -0.075 x 4000 before clamping
    EXPECT_EQ(destination.GetSample(6, 0), 4000);
}

TEST(ResampleCubic, SignedSamplesAreClampedToTheirOwnRange) {
    // 12 bits stored, signed: -2048 is 0xF800 in the 16-bit word.
    const CSampleFormat format = CSampleFormat::Make(true, 12);
    CImageData source = Constant(6, 1, 4096, static_cast<std::uint16_t>(-2048));
    source.SetSample(3, 0, 2047);
    CImageData destination = Constant(11, 1, 4096, 0);
    CubicWeightCache weights;
    // The format makes ResampleCubic treat words as 12-bit signed values and clamp them to
    // -2048..2047 instead of 0..ceiling.
    ResampleCubic(source, destination, {0, 0, 6, 1}, weights, format);
    std::vector<int> values;
    for (std::uint16_t s : destination.data())
        values.push_back(format.Decode(s));
    EXPECT_EQ(values[0], -2048);
    EXPECT_EQ(values[6], 2047);
    EXPECT_EQ(values[3], -2048); // undershoot clamped to the smallest value, not wrapped
    for (int v : values) {
        EXPECT_GE(v, -2048);
        EXPECT_LE(v, 2047);
    }
    // A signed constant stays itself through a true resampling.
    const CImageData flat = Constant(4, 4, 4096, static_cast<std::uint16_t>(-1000));
    CImageData zoomed;
    // Zoom 2.5 lands on fractional positions, so every output is a weighted mix of equal values
    // and must decode back to -1000.
    ResampleRegion(flat, zoomed, {0, 0, 4, 4}, 2.5, weights, format);
    for (std::uint16_t s : zoomed.data())
        EXPECT_EQ(format.Decode(s), -1000);
}

TEST(ResampleCubic, TinySourcesStayInsideTheirSamples) {
    // Sources of one and two samples are narrower than the kernel.
    for (int w = 1; w <= 3; ++w) {
        for (int h = 1; h <= 3; ++h) {
            SCOPED_TRACE(testing::Message() << w << " x " << h);
            CImageData source;
            source.Resize(w, h, 4096);
            for (int i = 0; i < w * h; ++i)
                source.data()[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(1000 + 100 * i);
            CImageData destination;
            CubicWeightCache weights;
            ResampleRegion(source, destination, {0, 0, w, h}, 3.0, weights);
            ASSERT_EQ(destination.width(), 3 * w);
            ASSERT_EQ(destination.height(), 3 * h);
            const auto [lo, hi] = std::minmax_element(source.data().begin(), source.data().end());
            for (std::uint16_t s : destination.data()) {
                // The lower bound allows 1 below the smallest sample for float rounding; no output
                // may exceed the largest.
                EXPECT_GE(s, *lo - 1);
                EXPECT_LE(s, *hi);
            }
        }
    }
}

TEST(CubicWeightCache, ReusesTablesAndEvictsTheOldest) {
    std::int64_t now = 100;
    CubicWeightCache cache([&] { return now; });
    // Ten tables of lengths 10 to 19 are made at times 101 to 110, filling all kEntries slots, as
    // the count of 10 shows.
    for (int i = 0; i < CubicWeightCache::kEntries; ++i) {
        ++now;
        cache.Get(0.5f, 10 + i);
    }
    EXPECT_EQ(cache.Computations(), 10u);
    ++now;
    cache.Get(0.5f, 10); // a hit refreshes the first table
    EXPECT_EQ(cache.Hits(), 1u);
    ++now;
    // Length 10 was refreshed at time 111, so the oldest stamp belongs to length 11 at time 102,
    // and that table is evicted for the new step-0.25 table.
    cache.Get(0.25f, 10); // evicts length 11, now the oldest
    EXPECT_EQ(cache.Computations(), 11u);
    cache.Get(0.5f, 10);
    cache.Get(0.5f, 12);
    EXPECT_EQ(cache.Computations(), 11u);
    // Length 11 was evicted, so asking for it again computes it anew.
    cache.Get(0.5f, 11);
    EXPECT_EQ(cache.Computations(), 12u);
}

TEST(CubicWeightCache, EvictsTheLowestNumberedEntryOnTies) {
    // A clock that always returns 5 gives every entry the same stamp, so eviction falls back to
    // the lowest entry number.
    CubicWeightCache cache([] { return std::int64_t{5}; });
    for (int i = 0; i < CubicWeightCache::kEntries; ++i)
        cache.Get(1.0f, i);
    cache.Get(2.0f, 0); // every stamp equal: entry 0 (length 0) goes
    cache.Get(1.0f, 1);
    EXPECT_EQ(cache.Computations(), 11u);
    // Entry 0 now holds step 2.0, so recomputing step 1.0 at length 0 evicts it again, and the
    // following step-2.0 request is computed once more.
    cache.Get(1.0f, 0); // gone, and taking it back evicts entry 0 again
    EXPECT_EQ(cache.Computations(), 12u);
    cache.Get(2.0f, 0);
    EXPECT_EQ(cache.Computations(), 13u);
}

TEST(CubicWeightCache, TablesFollowTheKernel) {
    CubicWeightCache cache;
    // Step 0.25 over length 5 gives positions 0, 0.25, 0.5, 0.75 and 1. The whole-number positions
    // are direct copies, with position 1 reading offset 1, and position 0.5 has fraction t = 0.5.
    const auto& table = cache.Get(0.25f, 5);
    ASSERT_EQ(table.size(), 5u);
    EXPECT_TRUE(table[0].direct);
    EXPECT_TRUE(table[4].direct);
    EXPECT_EQ(table[4].offset, 1);
    EXPECT_FALSE(table[2].direct);
    EXPECT_NEAR(table[2].weight[1], 0.575f, 1e-6f); // t = 0.5
    EXPECT_NEAR(table[2].weight[0], -0.075f, 1e-6f);
    float sum = 0.0f;
    for (float w : table[1].weight)
        sum += w;
    // The weights of an interpolated entry must sum to 1 so that a flat area keeps its value.
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
}

TEST(ResampleRegion, PanningAtASteadyZoomComputesNoNewTables) {
    CImageData source = Constant(64, 64, 4096, 500);
    CImageData destination;
    CubicWeightCache weights;
    // Each pan moves the same 20 x 20 region at the same zoom, so the table parameters stay the
    // same and every request is a cache hit.
    ResampleRegion(source, destination, {10, 10, 30, 30}, 3.0, weights);
    const auto computed = weights.Computations();
    for (int step = 1; step <= 6; ++step)
        ResampleRegion(source, destination, CRect{10, 10, 30, 30}.Offset(2 * step, -step), 3.0, weights);
    EXPECT_EQ(weights.Computations(), computed);
}

} // namespace
