// Where the slices of a series cut its localisers: the axial T1 series of the
// demonstration medium over its sagittal and coronal localisers, and planes built in
// code for the cases the medium does not hold.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "display/CSeriesImage.h"
#include "display/ScoutLines.h"
#include "tests/scout/DemoSeries.h"

namespace {

// Both localisers are 256 x 256 pixels of 1 mm centred on (0, 0, -10); the axial slices
// are 256 pixels of 0.9375 mm centred on the z axis. The image position is that of the
// first pixel's centre, and a plane spans its width from there, so each image lies half
// a pixel further along its row and column directions than its pixels' centres. A slice
// at height z therefore cuts either localiser along a horizontal line 117.5 - z mm from
// its top, from 128 - 0.5 - 120 + 0.46875 to 128 - 0.5 + 120 + 0.46875 mm.
constexpr double kLocaliserTop = 117.5;
constexpr double kSliceStart = 7.96875;
constexpr double kSliceEnd = 247.96875;

// The end points in either order.
void ExpectSegment(const CScoutIntersection& segment, CDoublePoint a, CDoublePoint b) {
    const bool forward = std::abs(segment.first.x - a.x) < 1e-6;
    const CDoublePoint& first = forward ? segment.first : segment.second;
    const CDoublePoint& second = forward ? segment.second : segment.first;
    EXPECT_NEAR(first.x, a.x, 1e-6);
    EXPECT_NEAR(first.y, a.y, 1e-6);
    EXPECT_NEAR(second.x, b.x, 1e-6);
    EXPECT_NEAR(second.y, b.y, 1e-6);
}

class DemoScouts : public testing::Test {
protected:
    static void SetUpTestSuite() { s_series = std::make_unique<scouttest::CDemoSeries>(); }
    static void TearDownTestSuite() { s_series.reset(); }
    void SetUp() override { ASSERT_TRUE(s_series->Error().empty()) << s_series->Error(); }

    static CPixraDoc& Doc() { return s_series->Document(); }
    static CImageState& Scout(int slot) { return Doc().GetReferencedImage(slot)->state(); }
    static CImageState& Slice(int index) { return Doc().GetImage(index)->state(); }

    static inline std::unique_ptr<scouttest::CDemoSeries> s_series;
};

TEST_F(DemoScouts, SeriesHasTwentyAxialSlicesOverASagittalAndACoronalLocaliser) {
    ASSERT_EQ(Doc().GetImageCount(), 20);
    ASSERT_EQ(Doc().GetReferencedCount(), 2);
    EXPECT_EQ(ScoutPlaneClass(Scout(0).plane()), CImagePlane::kSagittal);
    EXPECT_EQ(ScoutPlaneClass(Scout(1).plane()), CImagePlane::kCoronal);
    for (int i = 0; i < Doc().GetImageCount(); ++i)
        EXPECT_EQ(ScoutPlaneClass(Slice(i).plane()), CImagePlane::kTransverse) << i;
}

TEST_F(DemoScouts, EverySliceCutsEachLocaliserOnceAtItsHeight) {
    for (int slot = 0; slot < 2; ++slot) {
        SCOPED_TRACE(slot);
        std::vector<CScoutIntersection> segments;
        ComputeScoutLines(Scout(slot).plane(), Doc().images(), nullptr, segments);
        ASSERT_EQ(segments.size(), 20u);
        for (int i = 0; i < 20; ++i) {
            const double z = Slice(i).plane().Centre().z;
            ExpectSegment(segments[static_cast<std::size_t>(i)], {kSliceStart, kLocaliserTop - z},
                          {kSliceEnd, kLocaliserTop - z});
            EXPECT_FALSE(segments[static_cast<std::size_t>(i)].highlighted);
        }
    }
}

TEST_F(DemoScouts, OnlyTheActiveSliceIsHighlighted) {
    std::vector<CScoutIntersection> segments;
    ComputeScoutLines(Scout(0).plane(), Doc().images(), &Slice(7), segments);
    ASSERT_EQ(segments.size(), 20u);
    for (std::size_t i = 0; i < segments.size(); ++i)
        EXPECT_EQ(segments[i].highlighted, i == 7) << i;
}

TEST_F(DemoScouts, ViewLinesAreMappedThroughTheScoutGeometry) {
    // Fitted to 128 x 128 the 256-pixel localiser shows at zoom 0.5, so a slice at
    // height z lies on row rnd(rnd(117.5 - z) / 2) from column 4 to 124.
    CImageState& scout = Scout(1);
    scout.FitToCell(128, 128);
    ASSERT_DOUBLE_EQ(scout.Geometry().ViewportRecord().zoom, 0.5);
    const CScoutLines lines = ComputeScoutViewLines(scout, Doc().images(), &Slice(3));
    ASSERT_EQ(lines.linePoints.size(), 40u);
    EXPECT_EQ(lines.highlighted, std::vector<int>{6});
    for (int i = 0; i < 20; ++i) {
        const int pixelRow = static_cast<int>(kLocaliserTop - Slice(i).plane().Centre().z + 0.5);
        const int row = static_cast<int>(pixelRow * 0.5 + 0.5);
        const CPoint a = lines.linePoints[static_cast<std::size_t>(2 * i)];
        const CPoint b = lines.linePoints[static_cast<std::size_t>(2 * i + 1)];
        EXPECT_EQ(a.y, row) << i;
        EXPECT_EQ(b.y, row) << i;
        EXPECT_EQ(std::min(a.x, b.x), 4) << i;
        EXPECT_EQ(std::max(a.x, b.x), 124) << i;
    }
}

TEST_F(DemoScouts, ImagesOfTheScoutsPlaneClassGiveNoSegments) {
    // An axial slice as the scout of the axial series: every slice is parallel to it.
    std::vector<CScoutIntersection> segments{CScoutIntersection{}};
    ComputeScoutLines(Slice(0).plane(), Doc().images(), &Slice(0), segments);
    EXPECT_TRUE(segments.empty());
    // The localisers over each other are of different classes and do cut.
    EXPECT_TRUE(ScoutSegment(Scout(0).plane(), Scout(1).plane()).has_value());
    EXPECT_FALSE(ScoutSegment(Scout(0).plane(), Scout(0).plane()).has_value());
}

TEST_F(DemoScouts, SliceThatMissesEitherRectangleGivesNoSegment) {
    const CImagePlane& sagittal = Scout(0).plane();
    struct Case {
        const char* name;
        CVector3 position; // of the first pixel
        bool cuts;
    } const cases[] = {
        {"inside both", {-120, -120, 0}, true},
        {"above the localiser's top edge", {-120, -120, 119}, false},
        {"below the localiser's bottom edge", {-120, -120, -139}, false},
        {"slice beside the localiser's plane", {10, -120, 0}, false},
        {"slice ending before the localiser's plane", {-250, -120, 0}, false},
        {"slice in front of the localiser", {-120, 130, 0}, false},
    };
    for (const auto& c : cases) {
        const CImagePlane slice(c.position, {1, 0, 0}, {0, 1, 0}, 240, 240);
        EXPECT_EQ(ScoutSegment(sagittal, slice).has_value(), c.cuts) << c.name;
    }
}

TEST(ScoutSegment, ObliqueSliceIsClippedToBothRectangles) {
    // A sagittal scout of 200 x 200 mm centred at the origin (rows along y, columns
    // along -z), and a slice tilted by 30 degrees about x, 100 x 200 mm, centred at
    // (0, 30, 20). The slice meets x = 0 along its column direction (0, cos, sin): the
    // points (0, 30 + t cos, 20 + t sin), |t| <= 100. Its lower end lies inside the
    // scout; towards the upper end the scout ends first, at y = 100.
    const double c = std::cos(M_PI / 6);
    const double s = std::sin(M_PI / 6);
    const CImagePlane scout({0, -100, 100}, {0, 1, 0}, {0, 0, -1}, 200, 200);
    const CVector3 column{0, c, s};
    const CVector3 centre{0, 30, 20};
    const CImagePlane slice(centre - CVector3{50, 0, 0} - column * 100.0, {1, 0, 0}, column, 100, 200);
    ASSERT_EQ(ScoutPlaneClass(slice), CImagePlane::kTransverse);
    const auto segment = ScoutSegment(scout, slice);
    ASSERT_TRUE(segment.has_value());
    // Scout millimetres from its top-left: (y + 100, 100 - z).
    const double tUpper = 70.0 / c;
    ExpectSegment(*segment, {30 - 100 * c + 100, 100 - (20 - 100 * s)}, {200, 100 - (20 + tUpper * s)});
}

TEST(ScoutSegment, ImagesWithoutAPlaneNormalCutNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const CImagePlane good({-120, -120, 0}, {1, 0, 0}, {0, 1, 0}, 240, 240);
    struct Case {
        const char* name;
        CImagePlane plane;
    } const cases[] = {
        {"zero directions", CImagePlane({0, -128, 118}, {0, 0, 0}, {0, 0, 0}, 256, 256)},
        {"zero column direction", CImagePlane({0, -128, 118}, {0, 1, 0}, {0, 0, 0}, 256, 256)},
        {"parallel directions", CImagePlane({0, -128, 118}, {0, 1, 0}, {0, -1, 0}, 256, 256)},
        {"direction not finite", CImagePlane({0, -128, 118}, {0, nan, 0}, {0, 0, -1}, 256, 256)},
        {"position not finite", CImagePlane({inf, -128, 118}, {0, 1, 0}, {0, 0, -1}, 256, 256)},
        {"size not finite", CImagePlane({0, -128, 118}, {0, 1, 0}, {0, 0, -1}, nan, 256)},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(ScoutPlaneClass(c.plane).has_value()) << c.name;
        EXPECT_FALSE(ScoutSegment(c.plane, good).has_value()) << c.name << " as the scout";
        EXPECT_FALSE(ScoutSegment(good, c.plane).has_value()) << c.name << " as the slice";
    }
}

TEST(PlaneLetter, NamesEachPlaneClassAndTheDorsalPlaneOfAnimals) {
    EXPECT_STREQ(PlaneLetter(CImagePlane::kTransverse, ""), "T");
    EXPECT_STREQ(PlaneLetter(CImagePlane::kSagittal, ""), "S");
    EXPECT_STREQ(PlaneLetter(CImagePlane::kCoronal, ""), "C");
    EXPECT_STREQ(PlaneLetter(CImagePlane::kCoronal, "Canine"), "D");
    EXPECT_STREQ(PlaneLetter(CImagePlane::kSagittal, "Canine"), "S");
}

} // namespace
