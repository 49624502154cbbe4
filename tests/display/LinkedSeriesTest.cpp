// Linking series by position and choosing scouts for images that name none, without a
// widget: planes are built directly, images with the test writer.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/CatalogueEntries.h"
#include "display/LinkedSeries.h"
#include "display/ScoutChoice.h"
#include "tests/support/DisplayFixtures.h"

namespace {

// Two frame-of-reference strings; linking tests expect no match across them, and no match when
// both are empty.
constexpr const char* kFrame = "1.2.3.4";
constexpr const char* kOtherFrame = "1.2.3.5";

// A 200 x 200 mm plane through (0, 0, z) whose normal leans `tiltDegrees` from z towards x.
CImagePlane TiltedAxial(double z, double tiltDegrees = 0.0) {
    const double a = tiltDegrees * std::numbers::pi / 180.0;
    // Column fixed on y with the row turned in the x-z plane, so a tilt of 0 gives row (1, 0, 0)
    // and a plain axial normal.
    const CVector3 row{std::cos(a), 0.0, -std::sin(a)};
    const CVector3 column{0.0, 1.0, 0.0};
    const CVector3 centre{0.0, 0.0, z};
    // The corner is found by stepping back 100 mm along the row and along the column, which puts
    // the plane's centre at (0, 0, z).
    return CImagePlane(centre - row * 100.0 - column * 100.0, row, column, 200.0, 200.0);
}

CImagePlane Coronal(double y) {
    // Rows run along x and columns run down z from (-100, y, 100), so the plane sits at height y
    // and is perpendicular to the axial stack.
    return CImagePlane({-100.0, y, 100.0}, {1.0, 0.0, 0.0}, {0.0, 0.0, -1.0}, 200.0, 200.0);
}

// The 5 mm default equals the stack spacing, so z = 20 is exactly one thickness from the last
// slice at 15, while 20.5 is beyond it.
CLinkedPlane Linked(CImagePlane plane, const char* frame = kFrame, double thickness = 5.0) {
    return {frame, plane, thickness};
}

// A stack of axial slices 5 mm thick at z = 0, 5, 10, 15.
std::vector<CLinkedPlane> Stack(const char* frame = kFrame, double tilt = 0.0) {
    // The four slices are at z = 0, 5, 10 and 15, and all are tilted alike.
    std::vector<CLinkedPlane> stack;
    for (int i = 0; i < 4; ++i)
        stack.push_back(Linked(TiltedAxial(5.0 * i, tilt), frame));
    return stack;
}

TEST(LinkedSeries, FollowsTheNearestParallelPlaneOfTheSameFrame) {
    const struct {
        const char* name;
        CLinkedPlane active;
        std::vector<CLinkedPlane> images;
        // nullopt means no image is linked; otherwise the value is the index into images.
        std::optional<int> expected;
    } cases[] = {
        {"parallel: the nearer of 5 and 10", Linked(TiltedAxial(7.0)), Stack(), 1},
        {"parallel, nearer the next", Linked(TiltedAxial(8.0)), Stack(), 2},
        {"the same position", Linked(TiltedAxial(15.0)), Stack(), 3},
        {"stack tilted within the tolerance", Linked(TiltedAxial(10.0)), Stack(kFrame, 4.0), 2},
        {"normal of the opposite sense",
         Linked(CImagePlane({-100, 100, 4.0}, {1, 0, 0}, {0, -1, 0}, 200, 200)), Stack(), 1},
        {"oblique: tilted past the tolerance", Linked(TiltedAxial(10.0)), Stack(kFrame, 6.0), std::nullopt},
        {"perpendicular", Linked(Coronal(0.0)), Stack(), std::nullopt},
        {"another frame of reference", Linked(TiltedAxial(10.0), kOtherFrame), Stack(), std::nullopt},
        {"no frame of reference at all", Linked(TiltedAxial(10.0), ""), Stack(""), std::nullopt},
        {"beyond one slice thickness", Linked(TiltedAxial(20.5)), Stack(), std::nullopt},
        {"just within one slice thickness", Linked(TiltedAxial(20.0)), Stack(), 3},
        {"the active image's thickness where the image has none", Linked(TiltedAxial(27.0), kFrame, 12.0),
         std::vector<CLinkedPlane>{Linked(TiltedAxial(15.0), kFrame, 0.0)}, 0},
    };
    // z = 7 is 2 mm from slice 1 and 3 mm from slice 2, so slice 1 wins. In the last case 27 - 15
    // = 12 falls within the active image's 12 mm because the linked image has a thickness of 0.
    for (const auto& c : cases)
        EXPECT_EQ(NearestLinkedImage(c.active, c.images), c.expected) << c.name;
}

TEST(LinkedSeries, ParallelMeansNormalsWithinFiveDegreesEitherSense) {
    // 4.9 and 5.1 degrees sit on either side of the five-degree limit.
    EXPECT_TRUE(PlanesParallel(TiltedAxial(0.0), TiltedAxial(30.0, 4.9)));
    EXPECT_FALSE(PlanesParallel(TiltedAxial(0.0), TiltedAxial(30.0, 5.1)));
    // A tilt of 180 degrees reverses the normal and still counts as parallel.
    EXPECT_TRUE(PlanesParallel(TiltedAxial(0.0), TiltedAxial(0.0, 180.0)));
    // A plane without a normal is parallel to nothing.
    EXPECT_FALSE(PlanesParallel(TiltedAxial(0.0), CImagePlane({0, 0, 0}, {1, 0, 0}, {1, 0, 0}, 10, 10)));
}

CScoutCandidate Candidate(const char* path, int series, CImagePlane plane, bool localizer = false,
                          const char* frame = kFrame) {
    // Every candidate is built with the fourth field set to true.
    return {path, series, localizer, true, Linked(plane, frame)};
}

TEST(ScoutChoice, TakesLocalisersElseTheMiddleOfEachSeriesThatCutsThePlane) {
    const CLinkedPlane axial = Linked(TiltedAxial(10.0));
    const struct {
        const char* name;
        std::vector<CScoutCandidate> candidates;
        // File paths in the order ChooseScoutFiles is expected to return them.
        std::vector<std::string> expected;
    } cases[] = {
        {"localisers win over other series; those that cut the plane first",
         {Candidate("cor", 0, Coronal(0.0)), Candidate("loc-ax", 1, TiltedAxial(0.0), true),
          Candidate("loc-cor", 1, Coronal(5.0), true)},
         {"loc-cor", "loc-ax"}},
        {"localisers of another frame still count",
         {Candidate("loc", 2, Coronal(0.0), true, kOtherFrame)},
         {"loc"}},
        {"at most four localisers",
         {Candidate("l1", 0, Coronal(1), true), Candidate("l2", 0, Coronal(2), true),
          Candidate("l3", 0, Coronal(3), true), Candidate("l4", 0, Coronal(4), true),
          Candidate("l5", 0, Coronal(5), true)},
         {"l1", "l2", "l3", "l4"}},
        {"no localiser: series that cut the plane in the same frame, one image each",
         {Candidate("parallel", 0, TiltedAxial(20.0)), Candidate("cor-a", 1, Coronal(0.0)),
          Candidate("cor-a-again", 1, Coronal(9.0)),
          Candidate("other-frame", 2, Coronal(0.0), false, kOtherFrame),
          Candidate("oblique", 3, TiltedAxial(0.0, 30.0))},
         {"cor-a", "oblique"}},
        {"at most four series",
         {Candidate("a", 0, Coronal(1)), Candidate("b", 1, Coronal(2)), Candidate("c", 2, Coronal(3)),
          Candidate("d", 3, Coronal(4)), Candidate("e", 4, Coronal(5))},
         {"a", "b", "c", "d"}},
        {"only parallel series: nothing", {Candidate("parallel", 0, TiltedAxial(20.0, 2.0))}, {}},
    };
    // Localisers are chosen regardless of frame, and cutting ones come first. Without a localiser
    // the choice is one image per series in the same frame that cuts the plane, so cor-a-again,
    // other-frame and parallel are dropped. Each list stops at four.
    for (const auto& c : cases)
        EXPECT_EQ(ChooseScoutFiles(axial, c.candidates), c.expected) << c.name;

    CScoutCandidate unknown = Candidate("unknown plane", 0, Coronal(0.0));
    // Clearing hasPlane alone is enough for ChooseScoutFiles to return nothing.
    unknown.hasPlane = false;
    EXPECT_TRUE(ChooseScoutFiles(axial, {unknown}).empty()) << "a plane that could not be read cuts nothing";
}

// A study written with the test writer: each series a list of (image type, orientation).
class ScoutCandidates : public testing::Test {
protected:
    // Each image gets the path uid/index and its own position at z = index, with the given image
    // type and orientation, 50 mm spacing and frame kFrame.
    void AddSeries(const std::string& uid, const std::vector<std::pair<std::string, std::string>>& images) {
        CSeriesEntry series;
        series.id = uid;
        for (std::size_t i = 0; i < images.size(); ++i) {
            const std::string path = uid + "/" + std::to_string(i);
            series.images.push_back({path, path, "1.2.840.10008.5.1.4.1.1.4"});
            authoring::ImageParams params;
            params.seriesUid = uid;
            // The writer's own image type, position and orientation are removed first, so that
            // Text adds the test's values.
            m_files[path] = displaytest::Without(authoring::MakeImageDataSet(params),
                                                 {0x00080008, 0x00200032, 0x00200037})
                                .Text(0x00080008, "CS", images[i].first)
                                .Text(0x00200052, "UI", kFrame)
                                .Text(0x00200032, "DS", "-100\\-100\\" + std::to_string(i))
                                .Text(0x00200037, "DS", images[i].second)
                                .Text(0x00280030, "DS", "50\\50");
        }
        m_study.series.push_back(series);
    }
    std::vector<CScoutCandidate> Read() {
        // Records every path requested, in order, so tests can check which files were read; a path
        // with no written file yields nullptr.
        return ReadScoutCandidates(m_study, "own", [this](const std::string& path) {
            m_read.push_back(path);
            const auto found = m_files.find(path);
            return found == m_files.end() ? nullptr : displaytest::Load(found->second);
        });
    }

    CStudyEntry m_study;
    std::map<std::string, authoring::CDataSetBuilder> m_files;
    std::vector<std::string> m_read;
};

// Six direction cosines each: axial rows run along x and columns along y, while coronal columns
// run down z.
constexpr const char* kAxialRows = "1\\0\\0\\0\\1\\0";
constexpr const char* kCoronalRows = "1\\0\\0\\0\\0\\-1";
constexpr const char* kOriginal = "ORIGINAL\\PRIMARY\\OTHER";
constexpr const char* kLocaliser = "ORIGINAL\\PRIMARY\\LOCALIZER";

TEST_F(ScoutCandidates, ReadsTheMiddleOfEachOtherSeriesAndEveryImageOfALocaliser) {
    AddSeries("own", {{kOriginal, kAxialRows}, {kOriginal, kAxialRows}});
    AddSeries("coronal", {{kOriginal, kCoronalRows},
                          {kOriginal, kCoronalRows},
                          {kOriginal, kCoronalRows},
                          {kOriginal, kCoronalRows}});
    const auto candidates = Read();
    // The own series is skipped by name, and for a series of four the middle is (4 - 1) / 2 = 1.
    EXPECT_EQ(m_read, std::vector<std::string>{"coronal/1"}) << "own series skipped, (4 - 1) / 2 the middle";
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_FALSE(candidates[0].localizer);
    EXPECT_TRUE(candidates[0].hasPlane);
    EXPECT_EQ(candidates[0].where.frameOfReference, kFrame);
    EXPECT_NEAR(candidates[0].where.plane.Width(), 200.0, 1e-9) << "4 columns of 50 mm";

    AddSeries("localiser", {{kLocaliser, kAxialRows}, {kLocaliser, kCoronalRows}, {kLocaliser, kAxialRows}});
    m_read.clear();
    const auto withLocaliser = Read();
    // In a localiser series the middle image is read first, then every other image in order.
    EXPECT_EQ(m_read, (std::vector<std::string>{"coronal/1", "localiser/1", "localiser/0", "localiser/2"}));
    const CLinkedPlane axial = Linked(TiltedAxial(1.0));
    // At z = 1 the coronal localiser/1 cuts the plane and comes first, and the two axial
    // localisers still follow it.
    EXPECT_EQ(ChooseScoutFiles(axial, withLocaliser),
              (std::vector<std::string>{"localiser/1", "localiser/0", "localiser/2"}));
}

TEST_F(ScoutCandidates, AnImageWithoutPositionHasNoPlane) {
    AddSeries("coronal", {{kOriginal, kCoronalRows}});
    // With the position removed, the image is still a candidate but has no plane.
    m_files["coronal/0"] = displaytest::Without(m_files["coronal/0"], {0x00200032});
    const auto candidates = Read();
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_FALSE(candidates[0].hasPlane);
}

} // namespace
