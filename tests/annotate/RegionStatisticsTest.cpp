/*
 * Checks the polygon fill of CRegionFiller and the region statistics built on it. Fill runs an
 * outline through CCollector, which records every pixel the fill hands to its hook. ReferenceWalk
 * recomputes the expected set with an explicit edge table, so random polygons can be compared with
 * it pixel for pixel. The statistics tests build uniform or hand-set CImageData grids and wrap
 * them in CRegionImage with a sample format and a size in millimetres. They then check the count,
 * average and deviation each region shape reports, and the cases where no statistics come back at
 * all.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "annotate/CRegionFiller.h"
#include "annotate/CStatisticalRect.h"

namespace {

using Pixel = std::pair<int, int>;

// Overrides only the per-pixel hook, so each pixel the base fill visits lands in a set and a pixel
// visited twice is counted once.
class CCollector final : public CRegionFiller {
public:
    using CRegionFiller::CRegionFiller;
    std::set<Pixel> pixels;

protected:
    void OnPixel(int x, int y) override { pixels.insert({x, y}); }
};

// The collector is local, so each call starts from an empty set for a w by h image.
std::set<Pixel> Fill(std::vector<CPixelPoint> polygon, int w, int h) {
    CCollector c(w, h);
    c.FillPolygon(polygon);
    return c.pixels;
}

// The incremental walk the fill rule is defined by, written out literally: an edge
// table, an active list kept sorted by insertion, x advanced by the error term.
std::set<Pixel> ReferenceWalk(const std::vector<CPixelPoint>& p, int W, int H) {
    // One active edge: current x, error term, the y at which it leaves the list, and the edge's
    // total dx and dy. dy is always positive because horizontal edges are skipped and lo is the
    // vertex with the smaller y.
    struct E {
        long long x, err, yb, dx, dy;
    };
    std::set<Pixel> out;
    // Every row from the lowest to the highest vertex is walked, including rows outside the image,
    // so edges stepped through hidden rows have the right x once they reach visible ones.
    long long ymin = p[0].y, ymax = p[0].y;
    for (auto& v : p) {
        ymin = std::min<long long>(ymin, v.y);
        ymax = std::max<long long>(ymax, v.y);
    }
    std::vector<E> active;
    for (long long y = ymin; y <= ymax; ++y) {
        std::vector<E> kept;
        for (E e : active) {
            // An edge is dropped on the row of its upper end before stepping, so a vertex shared
            // by an ending and a starting edge does not make an extra crossing.
            if (e.yb == y)
                continue;
            // x advances by the truncated quotient dx/dy, and a one-pixel correction is taken when
            // the error passes dy. Example with dx 5, dy 2: q is 2 and err becomes 2, not above 2,
            // so x moves 2. On the next row err is 4, so x moves 3 and err returns to 0: 5 pixels
            // over 2 rows.
            const long long q = e.dx / e.dy;
            e.err += 2 * e.dx - 2 * e.dy * q;
            e.x += q;
            if (std::llabs(e.err) > e.dy) {
                if (e.dx <= 0) {
                    e.x -= 1;
                    e.err += 2 * e.dy;
                } else {
                    e.x += 1;
                    e.err -= 2 * e.dy;
                }
            }
            kept.push_back(e);
        }
        active = kept;
        // Edges whose lower vertex lies on this row join the list. The new edge goes before the
        // first active edge with a larger x or, at equal x, with dx/dy at least its own. The
        // products compare the slopes without division since both dy are positive.
        for (std::size_t i = 0; i < p.size(); ++i) {
            const auto& a = p[i];
            const auto& b = p[(i + 1) % p.size()];
            if (a.y == b.y)
                continue;
            const auto& lo = a.y < b.y ? a : b;
            const auto& hi = a.y < b.y ? b : a;
            if (lo.y != y)
                continue;
            E n{lo.x, 0, hi.y, hi.x - lo.x, hi.y - lo.y};
            auto it = active.begin();
            while (it != active.end() && !(it->x > n.x || (it->x == n.x && n.dy * it->dx >= n.dx * it->dy)))
                ++it;
            active.insert(it, n);
        }
        // Rows outside the image are stepped but not emitted; row 0 is also skipped when the
        // outline's lowest y is 0.
        if (y < 0 || y >= H || (y == 0 && ymin == 0))
            continue;
        // Edges pair up left to right and only pixels strictly between a pair's x values are kept,
        // clamped to the image columns. Example: edges at x 10 and 14 give columns 11 to 13.
        for (std::size_t i = 0; i + 1 < active.size(); i += 2) {
            const long long xl = active[i].x, xr = active[i + 1].x;
            if (xl < W && xr >= 0)
                for (long long x = std::max(0LL, xl + 1); x <= std::min(xr - 1, (long long)W - 1); ++x)
                    out.insert({(int)x, (int)y});
        }
    }
    return out;
}

// Edges at x 10 and 14 leave columns 11 to 13. Rows 20 to 22 are filled, while row 23, where the
// side edges end, is not: 9 pixels.
TEST(RegionFill, RectangleCountsItsInnerColumnsAndUpperRows) {
    const auto pixels = Fill({{10, 20}, {14, 20}, {14, 23}, {10, 23}}, 64, 64);
    std::set<Pixel> expected;
    for (int y = 20; y <= 22; ++y)
        for (int x = 11; x <= 13; ++x)
            expected.insert({x, y});
    EXPECT_EQ(pixels, expected);
}

// Columns 1 to 4 lie strictly inside x 0 to 5; row 3 ends the edges and row 0 is the skipped start
// row, leaving rows 1 and 2.
TEST(RegionFill, RowZeroIsLeftOutWhenTheOutlineStartsOnIt) {
    const auto pixels = Fill({{0, 0}, {5, 0}, {5, 3}, {0, 3}}, 8, 8);
    EXPECT_EQ(pixels.size(), 2u * 4u); // rows 1 and 2, columns 1 to 4
    EXPECT_FALSE(pixels.contains({1, 0}));
}

TEST(RegionFill, HugeOutlineVisitsOnlyTheImage) {
    const std::int64_t far = 1LL << 30;
    // Vertices at plus and minus 2^30 surround the whole 16 x 8 image, and exactly its 128 pixels
    // must come back.
    const auto pixels = Fill({{-far, -far}, {far, -far}, {far, far}, {-far, far}}, 16, 8);
    EXPECT_EQ(pixels.size(), 16u * 8u);
}

TEST(RegionFill, MatchesTheIncrementalWalkOnSimplePolygons) {
    // The fixed seed makes the 300 polygons the same on every run. n cycles through 3, 4 and 5
    // vertices placed evenly around a centre between -6 and 40 at radii 3 to 17. Many outlines
    // therefore cross the 32 x 24 image border.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> coordinate(-6, 40);
    for (int round = 0; round < 300; ++round) {
        // Convex-ish quadrilaterals and triangles, the shapes users draw.
        const int cx = coordinate(random), cy = coordinate(random);
        std::vector<CPixelPoint> polygon;
        const int n = 3 + round % 3;
        for (int i = 0; i < n; ++i) {
            const double a = 6.2831853 * i / n;
            const int r = 3 + static_cast<int>(random() % 15);
            polygon.push_back(
                {cx + static_cast<int>(r * std::cos(a)), cy + static_cast<int>(r * std::sin(a))});
        }
        // The first vertex is repeated to close the outline before both fills run.
        polygon.push_back(polygon.front());
        EXPECT_EQ(Fill(polygon, 32, 24), ReferenceWalk(polygon, 32, 24)) << "round " << round;
    }
}

// A w by h grid with every sample set to value.
CImageData Grid(int w, int h, std::uint16_t value) {
    CImageData data;
    data.Resize(w, h, 4096);
    data.Fill(value);
    return data;
}

// The box from (10, 2) to (10, 20) has zero width. Statistics are still returned, but they count
// no pixel, unlike the size-less image below, which yields none at all.
TEST(RegionStatistics, EllipseOfZeroWidthCountsNoPixel) {
    const CImageData pixels = Grid(32, 32, 100);
    const CRegionImage image{&pixels, {}, 32, 32, 32.0, 32.0};
    const CStatisticalOval oval(CDoubleRect{{10, 2}, {10, 20}});
    const auto stats = oval.Statistics(image);
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->count, 0u);
}

// At 1 mm per pixel, the oval inside a 20 mm box must hold fewer pixels than the box but over 250,
// near pi x 10 x 10, about 314. A uniform 7 gives average 7 and deviation 0.
TEST(RegionStatistics, EllipseKeepsOnlyPixelsInside) {
    const CImageData pixels = Grid(64, 64, 7);
    const CRegionImage image{&pixels, {}, 64, 64, 64.0, 64.0};
    const auto stats = CStatisticalOval(CDoubleRect{{10, 10}, {30, 30}}).Statistics(image);
    const auto box = CStatisticalRect(CDoubleRect{{10, 10}, {30, 30}}).Statistics(image);
    ASSERT_TRUE(stats && box);
    EXPECT_LT(stats->count, box->count);
    EXPECT_GT(stats->count, 250u); // about pi x 10 x 10
    EXPECT_DOUBLE_EQ(stats->average, 7.0);
    EXPECT_DOUBLE_EQ(stats->deviation, 0.0);
}

struct ValueCase {
    const char* name;
    CSampleFormat format;
    // Written row by row into pixels 1 to 3 of rows 1 to 3.
    std::vector<std::uint16_t> words; // a 3 x 3 region
    double average;
    double deviation;
};

// In the signed cases, 0xFFF6 read as 16-bit is -10 and 0x0FFF read as 12-bit is -1. For the mixed
// case the mean is 0, the squares sum to 600, and division by n - 1 = 8 gives a deviation of
// sqrt(75).
const ValueCase kValues[] = {
    {"equal values", {false, 12}, std::vector<std::uint16_t>(9, 1234), 1234.0, 0.0},
    {"sixteen bit values are not folded to twelve",
     {false, 16},
     std::vector<std::uint16_t>(9, 5000),
     5000.0,
     0.0},
    {"signed values", {true, 16}, {0xFFF6, 0xFFF6, 0xFFF6, 10, 10, 10, 0, 0, 0}, 0.0, std::sqrt(600.0 / 8.0)},
    {"signed twelve bit values", {true, 12}, std::vector<std::uint16_t>(9, 0x0FFF), -1.0, 0.0},
};

class RegionValues : public testing::TestWithParam<ValueCase> {};

TEST_P(RegionValues, AreTheTrueSampleValues) {
    CImageData pixels = Grid(8, 8, 0);
    for (int i = 0; i < 9; ++i)
        pixels.SetSample(1 + i % 3, 1 + i / 3, GetParam().words[static_cast<std::size_t>(i)]);
    const CRegionImage image{&pixels, GetParam().format, 8, 8, 4.0, 4.0}; // 0.5 mm pixels
    // At 0.5 mm per pixel the rectangle spans columns 0 to 4 and rows 1 to 4. Counting only
    // columns strictly inside and rows before the last, as the fill does, leaves exactly the nine
    // written samples.
    const auto stats = CStatisticalRect(CDoubleRect{{0.0, 0.5}, {2.0, 2.0}}).Statistics(image);
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->count, 9u);
    EXPECT_NEAR(stats->average, GetParam().average, 1e-9);
    EXPECT_NEAR(stats->deviation, GetParam().deviation, 1e-9);
}

// Test names may not contain spaces, so each case name has its spaces replaced by underscores.
INSTANTIATE_TEST_SUITE_P(Samples, RegionValues, testing::ValuesIn(kValues), [](const auto& param) {
    std::string name = param.param.name;
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
});

// A single value has deviation 0 rather than a division by n - 1 = 0, and an empty span counts
// nothing.
TEST(RegionStatistics, OnePixelHasDeviationZero) {
    const int v[] = {42};
    const auto stats = ComputeRegionStatistics(v);
    EXPECT_EQ(stats.average, 42.0);
    EXPECT_EQ(stats.deviation, 0.0);
    EXPECT_EQ(ComputeRegionStatistics({}).count, 0u);
}

// A 0 x 0 image gives no statistics at all, not a zero count.
TEST(RegionStatistics, ImageWithoutSizeHasNone) {
    const CImageData pixels;
    const CRegionImage image{&pixels, {}, 0, 0, 0.0, 0.0};
    EXPECT_FALSE(CStatisticalRect(CDoubleRect{{0, 0}, {5, 5}}).Statistics(image));
}

// Two vertices are too few for any result. The closed square from 1 to 12 at 1 mm per pixel counts
// columns 2 to 11 and rows 1 to 11: 10 x 11 = 110.
TEST(RegionStatistics, FreeHandNeedsThreeVertices) {
    const CImageData pixels = Grid(16, 16, 3);
    const CRegionImage image{&pixels, {}, 16, 16, 16.0, 16.0};
    EXPECT_FALSE(CStatisticalManual(std::vector<CDoublePoint>{{1, 1}, {9, 9}}).Statistics(image));
    const auto stats =
        CStatisticalManual(std::vector<CDoublePoint>{{1, 1}, {12, 1}, {12, 12}, {1, 12}, {1, 1}})
            .Statistics(image);
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->count, 10u * 11u);
}

} // namespace
