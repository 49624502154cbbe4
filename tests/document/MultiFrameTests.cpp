// Multi-frame files in the series document: every frame an image of its own, with the
// plane, spacing, thickness and window of its functional groups, sharing the file.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "authoring/CDicomWriter.h"
#include "display/CPixraDoc.h"
#include "display/ScoutLines.h"
#include "tests/support/CRecordingUiServices.h"
#include "tests/support/DisplayFixtures.h"
#include "tests/support/TestFiles.h"

namespace {

using authoring::CDataSetBuilder;
using authoring::ImageParams;
using authoring::MakeImageDataSet;

constexpr std::uint32_t kImagePosition = 0x00200032;
constexpr std::uint32_t kImageOrientation = 0x00200037;
constexpr std::uint32_t kPixelSpacing = 0x00280030;
constexpr std::uint32_t kSliceThickness = 0x00180050;
constexpr std::uint32_t kWindowCenter = 0x00281050;
constexpr std::uint32_t kWindowWidth = 0x00281051;
constexpr std::uint32_t kPixelData = 0x7FE00010;

// Three transverse slices 4 mm apart, 8 x 8 pixels of 0.5 mm, each with its own window.
constexpr int kSide = 8;
constexpr std::array<double, 3> kZ = {-4.0, 0.0, 4.0};
constexpr std::array<int, 3> kCentres = {1000, 1100, 1200};
constexpr char kTransverse[] = "1\\0\\0\\0\\1\\0";

std::string Position(double z) {
    return "-2\\-2\\" + std::to_string(static_cast<int>(z));
}

ImageParams Params() {
    ImageParams params;
    params.rows = kSide;
    params.columns = kSide;
    return params;
}

// The same slice as a file of its own.
CDataSetBuilder SingleSlice(std::size_t i) {
    return displaytest::Without(MakeImageDataSet(Params()), {kImagePosition, kImageOrientation, kPixelSpacing,
                                                             kSliceThickness, kWindowCenter, kWindowWidth})
        .Text(kImagePosition, "DS", Position(kZ[i]))
        .Text(kImageOrientation, "DS", kTransverse)
        .Text(kPixelSpacing, "DS", "0.5\\0.5")
        .Text(kSliceThickness, "DS", "3")
        .Text(kWindowCenter, "DS", std::to_string(kCentres[i]))
        .Text(kWindowWidth, "DS", "400");
}

// The three slices as one Enhanced MR file: nothing of the plane at the top level, the
// orientation and pixel measures shared, position, window and echo time per frame.
CDataSetBuilder EnhancedMr() {
    std::vector<std::uint16_t> pixels;
    for (int f = 0; f < 3; ++f)
        for (int i = 0; i < kSide * kSide; ++i)
            pixels.push_back(static_cast<std::uint16_t>(100 * (f + 1) + i));
    std::vector<CDataSetBuilder> perFrame;
    for (std::size_t i = 0; i < 3; ++i) {
        CDataSetBuilder item;
        item.Sequence(0x00189114, {CDataSetBuilder().FD(0x00189082, {10.0 * static_cast<double>(i + 1)})})
            .Sequence(0x00209113, {CDataSetBuilder().Text(kImagePosition, "DS", Position(kZ[i]))})
            .Sequence(0x00289132, {CDataSetBuilder()
                                       .Text(kWindowCenter, "DS", std::to_string(kCentres[i]))
                                       .Text(kWindowWidth, "DS", "400")});
        perFrame.push_back(item);
    }
    CDataSetBuilder shared;
    shared.Sequence(0x00209116, {CDataSetBuilder().Text(kImageOrientation, "DS", kTransverse)})
        .Sequence(0x00289110,
                  {CDataSetBuilder().Text(kPixelSpacing, "DS", "0.5\\0.5").Text(kSliceThickness, "DS", "3")});
    return displaytest::Without(MakeImageDataSet(Params()),
                                {kImagePosition, kImageOrientation, kPixelSpacing, kSliceThickness,
                                 kWindowCenter, kWindowWidth, kPixelData})
        .Text(0x00280008, "IS", "3")
        .OW(kPixelData, pixels)
        .Sequence(0x52009229, {shared})
        .Sequence(0x52009230, perFrame)
        .Sort();
}

// A sagittal scout through x = 0 that every slice cuts.
CDataSetBuilder Scout() {
    return displaytest::Without(MakeImageDataSet(Params()),
                                {kImagePosition, kImageOrientation, kPixelSpacing})
        .Text(kImagePosition, "DS", "0\\-10\\10")
        .Text(kImageOrientation, "DS", "0\\1\\0\\0\\0\\-1")
        .Text(kPixelSpacing, "DS", "2.5\\2.5");
}

std::vector<std::uint8_t> FileOf(const CDataSetBuilder& dataSet) {
    return authoring::WriteDicomFile(dataSet, authoring::Syntax::ExplicitLittle);
}

TEST(MultiFrame, EveryFrameIsAnImageWithThePlaneAndWindowOfItsFunctionalGroups) {
    const testsupport::CTempDir folder;
    CRecordingUiServices ui;
    CPixraDoc enhanced(nullptr, ui);
    ASSERT_TRUE(enhanced.OnOpenDocument(folder.Write("enhanced.dcm", FileOf(EnhancedMr()))));
    // The first frame opens the window; the others follow as the loader reads them.
    enhanced.WaitForLoad();
    ASSERT_EQ(enhanced.GetImageCount(), 3);
    CPixraDoc scout(nullptr, ui);
    ASSERT_TRUE(scout.OnOpenDocument(folder.Write("scout.dcm", FileOf(Scout()))));
    const CImagePlane& scoutPlane = scout.GetImage(0)->state().plane();

    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        CPixraDoc single(nullptr, ui);
        ASSERT_TRUE(single.OnOpenDocument(folder.Write("slice" + std::to_string(i), FileOf(SingleSlice(i)))));
        const CImageState& frame = enhanced.GetImage(static_cast<int>(i))->state();
        const CImageState& alone = single.GetImage(0)->state();
        EXPECT_EQ(frame.frame(), static_cast<int>(i));
        EXPECT_EQ(frame.plane().Centre(), alone.plane().Centre());
        EXPECT_EQ(frame.plane().RowDirection(), alone.plane().RowDirection());
        EXPECT_EQ(frame.pixelSpacing(), alone.pixelSpacing());
        EXPECT_DOUBLE_EQ(frame.sliceThickness(), 3.0);
        EXPECT_EQ(frame.lut().centre(), kCentres[i]);
        EXPECT_EQ(frame.lut().width(), 400);
        EXPECT_EQ(frame.frameAttributes().echoTime, 10.0 * static_cast<double>(i + 1));
        // The scout line of the frame falls where the single file's falls.
        const auto a = ScoutSegment(scoutPlane, frame.plane());
        const auto b = ScoutSegment(scoutPlane, alone.plane());
        ASSERT_TRUE(a.has_value());
        EXPECT_EQ(a, b);
        // Each frame shows its own samples, read in place from the file's pixel data.
        EXPECT_EQ(frame.sourcePixels().GetSample(0, 0), 100 * (i + 1));
        EXPECT_TRUE(frame.sourcePixels().IsShared());
    }
    // The three frames share one copy of the file's samples.
    EXPECT_EQ(enhanced.GetImage(1)->pixels().data().data(),
              enhanced.GetImage(0)->pixels().data().data() + kSide * kSide);
    EXPECT_EQ(&enhanced.GetImage(0)->image(), &enhanced.GetImage(2)->image());
    EXPECT_TRUE(ui.Messages().empty());
}

// A frame whose data is missing shows black with the error, once for the series; the
// frames before it show.
TEST(MultiFrame, AFrameBeyondThePixelDataIsUnreadable) {
    const testsupport::CTempDir folder;
    CRecordingUiServices ui;
    CPixraDoc doc(nullptr, ui);
    ImageParams params = Params();
    const auto file = FileOf(MakeImageDataSet(params).Text(0x00280008, "IS", "3"));
    ASSERT_TRUE(doc.OnOpenDocument(folder.Write("short.dcm", file)));
    doc.WaitForLoad();
    ASSERT_EQ(doc.GetImageCount(), 3);
    EXPECT_FALSE(doc.GetImage(0)->pixels().IsEmpty());
    EXPECT_TRUE(doc.GetImage(1)->pixels().IsEmpty());
    EXPECT_TRUE(doc.GetImage(2)->pixels().IsEmpty());
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].text, CImageState::kPixelDataError);
}

} // namespace
