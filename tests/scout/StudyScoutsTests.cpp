// Series of the demonstration medium that name no localiser take the study's: the head
// study's localisers, else (the knee) the middle image of the series that cuts the plane.
// And linking by position across two axial series of one examination.
#include <gtest/gtest.h>

#include <string>

#include "dcm/CDicomImage.h"
#include "display/CSeriesImage.h"
#include "display/LinkedSeries.h"
#include "display/ScoutLines.h"
#include "tests/scout/DemoSeries.h"

namespace {

std::string ThirdImageTypeValue(const CSeriesImage& image) {
    std::vector<std::string> types;
    image.image().GetImageType(types);
    return types.size() > 2 ? types[2] : std::string();
}

TEST(StudyScouts, SeriesThatNameNoneTakeTheStudysLocalisersOrTheSeriesThatCutThem) {
    const struct {
        const char* name;
        int patient, series;
        std::vector<int> scoutClasses; // expected plane class per slot
        bool localisers;
    } cases[] = {
        {"head dual echo: both localisers", 0, 3, {CImagePlane::kSagittal, CImagePlane::kCoronal}, true},
        {"head coronal: both localisers, the sagittal one first as it cuts",
         0,
         4,
         {CImagePlane::kSagittal, CImagePlane::kCoronal},
         true},
        {"sagittal localiser: the other localiser", 0, 0, {CImagePlane::kCoronal}, true},
        {"knee sagittal: the coronal series' middle image", 1, 0, {CImagePlane::kCoronal}, false},
        {"a study of one series: none", 2, 0, {}, false},
    };
    for (const auto& c : cases) {
        scouttest::CDemoSeries opened(c.patient, c.series);
        ASSERT_TRUE(opened.Error().empty()) << c.name << ": " << opened.Error();
        CPixraDoc& doc = opened.Document();
        ASSERT_EQ(doc.GetReferencedCount(), static_cast<int>(c.scoutClasses.size())) << c.name;
        for (int slot = 0; slot < doc.GetReferencedCount(); ++slot) {
            const CSeriesImage& scout = *doc.GetReferencedImage(slot);
            EXPECT_EQ(ScoutPlaneClass(scout.state().plane()), c.scoutClasses[slot])
                << c.name << " slot " << slot;
            EXPECT_EQ(ThirdImageTypeValue(scout) == "LOCALIZER", c.localisers) << c.name << " slot " << slot;
        }
    }
}

TEST(StudyScouts, TheKneeScoutIsTheMiddleOfItsSeriesAndCutsEverySlice) {
    scouttest::CDemoSeries opened(1, 0);
    ASSERT_TRUE(opened.Error().empty()) << opened.Error();
    CPixraDoc& doc = opened.Document();
    ASSERT_EQ(doc.GetReferencedCount(), 1);
    // 12 coronal images: (12 - 1) / 2 = the sixth, image number 6.
    EXPECT_EQ(doc.GetReferencedImage(0)->image().GetImageNumber(), 6);
    std::vector<CScoutIntersection> segments;
    ComputeScoutLines(doc.GetReferencedImage(0)->state().plane(), doc.images(), nullptr, segments);
    EXPECT_EQ(segments.size(), static_cast<std::size_t>(doc.GetImageCount()));
}

TEST(LinkedDemoSeries, EachT1SliceFindsTheDualEchoSliceAtItsHeight) {
    scouttest::CDemoSeries t1(0, 2);
    scouttest::CDemoSeries dualEcho(0, 3);
    ASSERT_TRUE(t1.Error().empty() && dualEcho.Error().empty()) << t1.Error() << dualEcho.Error();
    const auto linked = [](const CSeriesImage& image) {
        return CLinkedPlane{FrameOfReferenceOf(image.image()), image.state().plane(),
                            image.state().sliceThickness()};
    };
    std::vector<CLinkedPlane> targets;
    for (const auto& image : dualEcho.Document().images())
        targets.push_back(linked(*image));
    int found = 0;
    for (const auto& image : t1.Document().images()) {
        const CLinkedPlane active = linked(*image);
        const auto nearest = NearestLinkedImage(active, targets);
        if (!nearest)
            continue;
        ++found;
        const double distance = active.plane.Centre().z - targets[*nearest].plane.Centre().z;
        // Nearest: no other dual-echo slice is closer.
        for (const auto& other : targets)
            EXPECT_LE(std::abs(distance), std::abs(active.plane.Centre().z - other.plane.Centre().z) + 1e-9);
        EXPECT_LE(std::abs(distance), targets[*nearest].sliceThickness);
    }
    // T1 spans 20 slices 6 mm apart from z = -52, the dual echo 12 slices 8 mm apart from -40:
    // the T1 slices outside the dual echo's slab (beyond one thickness) find nothing.
    EXPECT_GT(found, 10);
    EXPECT_LT(found, t1.Document().GetImageCount());
}

} // namespace
