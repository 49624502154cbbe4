/*
 * Checks how CImageState turns a test image into display state: size, spacing, plane and look-up
 * table come from the data set, with defaults where elements are missing or unusable. The image is
 * fitted into a cell and rendered to a bitmap through three stages, and each stage is rebuilt only
 * when its inputs change. The fixture keeps every loaded image in one vector and the state built
 * over it in another, so each image outlives its state, and all states in a test share one
 * recording UI service and one weight cache. Further tests cover copying and resetting state,
 * reporting unreadable pixels, and windowing signed, MONOCHROME1, rescaled and colour images.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "dcm/CDicomException.h"
#include "display/CImageState.h"
#include "pixels/Orientation.h"
#include "tests/support/CRecordingUiServices.h"
#include "tests/support/DisplayFixtures.h"

namespace {

using authoring::ImageParams;
using authoring::MakeImageDataSet;
using displaytest::Load;
using displaytest::Without;

// Removed, or replaced by short or byte-typed data, where a test needs pixels the state cannot
// read.
constexpr std::uint32_t kPixelData = 0x7FE00010;

class ImageState : public testing::Test {
protected:
    // Keeps the image alive as long as the state built from it.
    CImageState& Build(const authoring::CDataSetBuilder& dataSet) {
        m_images.push_back(Load(dataSet));
        // The state is built over the image just pushed; because the vector holds unique_ptrs,
        // that image keeps its address when the vector grows.
        m_states.push_back(std::make_unique<CImageState>(*m_images.back(), m_ui, m_weights));
        return *m_states.back();
    }
    CImageState& Build(const ImageParams& params) { return Build(MakeImageDataSet(params)); }

    // Builds a square size x size image with a stored window; the defaults 2048 / 4096 equal the
    // state's own default window, as RefusedFileWindowLeavesTheDefaults shows.
    static ImageParams Params(int size, double centre = 2048, double width = 4096) {
        ImageParams params;
        params.rows = size;
        params.columns = size;
        params.windowCenter = centre;
        params.windowWidth = width;
        return params;
    }

    // Shared by every state a test builds, so Messages() gathers the reports of all of them; tests
    // that count per case clear it first.
    CRecordingUiServices m_ui;
    CubicWeightCache m_weights;
    std::vector<std::unique_ptr<dcm::CDicomImage>> m_images;
    std::vector<std::unique_ptr<CImageState>> m_states;
};

TEST_F(ImageState, IsBuiltFromTheImageAttributes) {
    ImageParams params = Params(16, 1000, 500);
    params.columns = 20;
    CImageState& state = Build(params);
    EXPECT_EQ(state.rows(), 16);
    EXPECT_EQ(state.columns(), 20);
    EXPECT_EQ(state.pixelSpacing(), (std::array<double, 2>{1.0, 1.0}));
    // 20 columns of 1.0 mm give a physical width of 20 mm.
    EXPECT_DOUBLE_EQ(state.physicalWidth(), 20.0);
    EXPECT_DOUBLE_EQ(state.sliceThickness(), 5.0);
    EXPECT_EQ(state.lut().entryCount(), 4096);
    EXPECT_EQ(state.lut().centre(), 1000);
    EXPECT_EQ(state.lut().width(), 500);
    EXPECT_FALSE(state.IsSigned());
    EXPECT_EQ(state.sourcePixels().width(), 20);
    EXPECT_EQ(state.plane().Centre(), (CVector3{0, 0, 0})); // the writer centres the image on the origin
    // A fresh state waits for a cell size before it fits, and a sound image leaves no message and
    // no unreadable flag.
    EXPECT_TRUE(state.Geometry().refitPending());
    EXPECT_TRUE(m_ui.Messages().empty());
    EXPECT_FALSE(state.TakeUnreadableFlags());
}

TEST_F(ImageState, WithoutSavedZoomShowsTheWholeImageFitted) {
    CImageState& state = Build(Params(16));
    // A 16 x 16 image in a 512 x 400 cell is limited by the smaller side: 400 / 16 = 25, so the
    // bitmap is 400 pixels wide.
    EXPECT_TRUE(state.FitToCell(512, 400));
    EXPECT_EQ(state.Geometry().viewport(), (CRect{0, 0, 16, 16}));
    EXPECT_DOUBLE_EQ(state.Geometry().zoom(), 25.0);
    EXPECT_EQ(state.Geometry().orientation(), 0);
    const CDisplayBitmap& bitmap = state.GetBitmap();
    EXPECT_EQ(bitmap.displayedWidth, 400);
    EXPECT_EQ(bitmap.dib.Width(), 400);
}

TEST_F(ImageState, SavedZoomTextDrivesTheFit) {
    CImageState& state =
        Build(displaytest::WithPrivateText(MakeImageDataSet(Params(16)), "Zoom", "1 0 0 16 16 0.5 0.5 2"));
    // The saved text is kept as written, and the fit takes zoom 2 and a half turn from it instead
    // of the 64 / 16 = 4 a plain fit would give.
    EXPECT_EQ(state.zoomText(), "1 0 0 16 16 0.5 0.5 2");
    state.FitToCell(64, 64);
    EXPECT_DOUBLE_EQ(state.Geometry().zoom(), 2.0);
    EXPECT_EQ(state.Geometry().orientation(), orientation::kRotate180);
}

TEST_F(ImageState, ResetLutReturnsToTheFileWindow) {
    CImageState& state = Build(Params(4, 1000, 500));
    ASSERT_TRUE(state.SetWindow(300, 200, true));
    // Resetting only the LUT aspect drops the window 300 / 200 and goes back to the file's 1000 /
    // 500 with the ramp not inverted.
    state.ResetState(StateMask::kLut);
    EXPECT_EQ(state.lut().centre(), 1000);
    EXPECT_EQ(state.lut().width(), 500);
    EXPECT_FALSE(state.lut().inverted());
}

TEST_F(ImageState, RefusedFileWindowLeavesTheDefaults) {
    // A width of 0 and a width of 40000 are both refused, so the state keeps 2048 / 4096 instead
    // of the file's window.
    for (double width : {0.0, 40000.0}) {
        CImageState& state = Build(Params(4, 1000, width));
        EXPECT_EQ(state.lut().centre(), 2048);
        EXPECT_EQ(state.lut().width(), 4096);
    }
}

TEST_F(ImageState, InversionComesFromThePrivateAttribute) {
    CImageState& state =
        Build(displaytest::WithPrivateBool(MakeImageDataSet(Params(4, 1000, 500)), "Window_Inversion", true));
    EXPECT_TRUE(state.lut().inverted());
    // When the table is inverted, its lowest entry maps to white.
    EXPECT_EQ(state.lut().table()[0], 255);
}

TEST_F(ImageState, SignedImageRendersMidGreyAtZero) {
    ImageParams params = Params(3, 0, 2000);
    params.rows = 1;
    params.pixelRepresentation = 1;
    params.pixels = displaytest::Words({-1000, 0, 1000});
    CImageState& state = Build(params);
    ASSERT_TRUE(state.IsSigned());
    state.SetViewport({0, 0, 3, 1}, 1.0); // made square: 3 x 3 around the row
    const CDisplayBitmap& bitmap = state.GetBitmap();
    const std::uint8_t* row = bitmap.dib.PictureRow(0);
    // The bitmap has three bytes per pixel, so bytes 0, 3 and 6 start successive pixels; under
    // window 0 / 2000 the values -1000, 0 and 1000 give 0, 127 and 255.
    EXPECT_EQ(row[0], 0);
    EXPECT_EQ(row[3], 127);
    EXPECT_EQ(row[6], 255);
}

TEST_F(ImageState, SignedImageWithTheDefaultWindowStillGetsASignedTable) {
    ImageParams params = Params(2);
    params.pixelRepresentation = 1;
    params.pixels = displaytest::Words({-2048, 0, 0, 2047});
    CImageState& state = Build(params);
    // Window 2048 / 4096 in signed mode: value -2048 (index 0) lies at the low bound.
    EXPECT_EQ(state.lut().table()[0], 0);
    // Index 4095 holds value 2047 (index minus 2048), just below the centre of the 4096-wide
    // window, so it shows mid grey.
    EXPECT_EQ(state.lut().table()[4095], 127);
}

TEST_F(ImageState, CopyingTheLutToASignedImageUsesTheSameNumbers) {
    CImageState& plain = Build(Params(4, 100, 50));
    ImageParams signedSpec = Params(4, 0, 400);
    signedSpec.pixelRepresentation = 1;
    CImageState& signedState = Build(signedSpec);
    // The numbers 100 / 50 are copied as they are, and the table is rebuilt over the signed
    // image's index offset.
    signedState.CopyStateFrom(plain, StateMask::kLut);
    EXPECT_EQ(signedState.lut().centre(), 100);
    EXPECT_EQ(signedState.lut().width(), 50);
    // Signed value 100 sits at index 2148: the centre of that image's ramp.
    EXPECT_EQ(signedState.lut().table()[2148], 255 * 25 / 49);
}

TEST_F(ImageState, SixteenBitImageZoomedKeepsValuesAboveTheTwelveBitCeiling) {
    // Window 32768 / 32767 with 16 stored bits needs a table of 65536 entries, and the samples
    // 20000 + 600 i for i = 0 .. 63 go up to 57800.
    ImageParams params = Params(8, 32768, 32767);
    params.bitsStored = 16;
    for (int i = 0; i < 64; ++i)
        params.pixels.push_back(static_cast<std::uint16_t>(20000 + 600 * i));
    CImageState& state = Build(params);
    EXPECT_EQ(state.lut().entryCount(), 65536);
    state.FitToCell(16, 16);
    // An 8 x 8 image in a 16 x 16 cell is zoomed by 2, giving 256 samples, and the maximum must
    // come through zooming above the 4095 that twelve bits can hold.
    ASSERT_DOUBLE_EQ(state.Geometry().zoom(), 2.0);
    state.GetBitmap();
    const auto zoomed = state.zoomedPixels().data();
    ASSERT_EQ(zoomed.size(), 256u);
    EXPECT_EQ(*std::max_element(zoomed.begin(), zoomed.end()), 20000 + 600 * 63);
}

TEST_F(ImageState, PaintingTwiceWithoutChangesBuildsOnce) {
    CImageState& state = Build(Params(16));
    state.FitToCell(32, 32);
    state.GetBitmap();
    state.GetBitmap();
    // A second paint with nothing changed rebuilds none of the three stages.
    EXPECT_EQ(state.PipelineCounts(), (CPipelineCounts{1, 1, 1}));
    ASSERT_TRUE(state.SetWindow(100, 100, false));
    state.GetBitmap();
    // A window change rebuilds only the last stage.
    EXPECT_EQ(state.PipelineCounts(), (CPipelineCounts{1, 1, 2}));
    ASSERT_TRUE(state.ZoomBy(2.0, 32, 32));
    state.GetBitmap();
    // Zooming rebuilds the middle and last stages and leaves the first alone.
    EXPECT_EQ(state.PipelineCounts(), (CPipelineCounts{1, 2, 3}));
    ASSERT_TRUE(state.ApplyOrientation(orientation::kMirror, false));
    state.GetBitmap();
    // An orientation change reaches only the last stage.
    EXPECT_EQ(state.PipelineCounts(), (CPipelineCounts{1, 2, 4}));
    state.ResetState(StateMask::kFilter);
    state.GetBitmap();
    // Resetting the filter reaches back to the first stage, so all three stages rebuild.
    EXPECT_EQ(state.PipelineCounts(), (CPipelineCounts{2, 3, 5}));
}

TEST_F(ImageState, CopiesGeometryAndResetsEveryAspect) {
    CImageState& source = Build(Params(16, 1000, 500));
    CImageState& target = Build(Params(16, 1000, 500));
    source.FitToCell(64, 64);
    source.ZoomBy(2.0, 64, 64);
    source.ApplyOrientation(orientation::kRotateRight, false);
    // The target is painted before the copy, so the copy has to invalidate its zoomed stage, and
    // the zoomed count of 2 below shows that it does.
    target.GetBitmap();
    target.CopyStateFrom(source, StateMask::kGeometry);
    EXPECT_EQ(target.Geometry().ViewportRecord(), source.Geometry().ViewportRecord());
    // kRotateRight reads back as orientation 1, and the copy also brings over the source's
    // 64-pixel cell width.
    EXPECT_EQ(target.Geometry().orientation(), 1);
    EXPECT_EQ(target.Geometry().lastCellWidth(), 64);
    target.GetBitmap();
    EXPECT_EQ(target.PipelineCounts().zoomed, 2);
    // A window is set here so that the full reset below has something to undo.
    ASSERT_TRUE(target.SetWindow(5, 5, true));

    // kAll returns the whole 16 x 16 image at zoom 1, upright and waiting for a new fit, and
    // returns the LUT to the file's centre.
    target.ResetState(StateMask::kAll);
    EXPECT_EQ(target.Geometry().viewport(), (CRect{0, 0, 16, 16}));
    EXPECT_DOUBLE_EQ(target.Geometry().zoom(), 1.0);
    EXPECT_EQ(target.Geometry().orientation(), 0);
    EXPECT_TRUE(target.Geometry().refitPending());
    EXPECT_EQ(target.lut().centre(), 1000);
}

TEST_F(ImageState, TakesTheCellSizeOfAnotherImage) {
    CImageState& source = Build(Params(16));
    CImageState& target = Build(Params(16));
    source.FitToCell(100, 80);
    target.GetBitmap();
    // The target takes the source's 100-pixel cell without a fit of its own, and its next paint
    // rebuilds the zoomed stage.
    target.TakeCellSizeFrom(source);
    EXPECT_EQ(target.Geometry().lastCellWidth(), 100);
    target.GetBitmap();
    EXPECT_EQ(target.PipelineCounts().zoomed, 2);
}

struct MissingMandatory {
    const char* name;
    std::uint32_t tag;
    const char* message;
};

TEST_F(ImageState, CannotBeBuiltWithoutSize) {
    const MissingMandatory cases[] = {
        {"rows", 0x00280010, "image with no ROWS tag"},
        {"columns", 0x00280011, "image with no COLUMNS tag"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // Dropping either dimension makes the build throw this exact message, and nothing
            // reaches the UI.
            Build(Without(MakeImageDataSet(Params(4)), {c.tag}));
            ADD_FAILURE() << "built";
        } catch (const dcm::CDicomException& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    EXPECT_TRUE(m_ui.Messages().empty());
}

TEST_F(ImageState, TakesDefaultsForWhatADisplayCanDoWithout) {
    ImageParams params = Params(2);
    params.pixels = {100, 200, 300, 400};
    // Each removed element has a fallback, so the build succeeds without any message.
    const auto dataSet = Without(MakeImageDataSet(params), {0x00280030, 0x00180050, 0x00200032, 0x00200037,
                                                            0x00280103, 0x00280101, 0x00281050, 0x00281051});
    CImageState& state = Build(dataSet);
    EXPECT_EQ(state.pixelSpacing(), (std::array<double, 2>{1.0, 1.0}));
    EXPECT_DOUBLE_EQ(state.sliceThickness(), 0.0);
    // With 1 mm spacing the 2 x 2 image covers 0 .. 2 mm on x and y, so its centre is (1, 1, 0).
    EXPECT_EQ(state.plane().Centre(), (CVector3{1, 1, 0}));
    EXPECT_EQ(state.plane().RowDirection(), (CVector3{1, 0, 0}));
    EXPECT_EQ(state.plane().ColumnDirection(), (CVector3{0, 1, 0}));
    EXPECT_FALSE(state.IsSigned());
    EXPECT_EQ(state.lut().entryCount(), 65536); // Bits Allocated 16
    // The window spans the stored values 100 .. 400.
    EXPECT_EQ(state.InitialWindow(), (CWindowSetting{250, 301, false}));
    EXPECT_EQ(state.lut().centre(), 250);
    ASSERT_TRUE(state.SetWindow(10, 10, false));
    // A LUT reset returns to this computed window, not to the 2048 / 4096 default.
    state.ResetState(StateMask::kLut);
    EXPECT_EQ(state.lut().centre(), 250);
    EXPECT_EQ(state.lut().width(), 301);
    EXPECT_TRUE(m_ui.Messages().empty());
}

TEST_F(ImageState, UnreadablePixelDataIsReportedAndTheImageShowsBlack) {
    // Three data sets the state cannot read: three words for a 4 x 4 image, 32 bytes of byte-typed
    // data, and no pixel data at all.
    const std::vector<std::uint16_t> shortWords = {7, 7, 7};
    const std::vector<std::uint8_t> bytes(32, 1);
    const authoring::CDataSetBuilder cases[] = {
        Without(MakeImageDataSet(Params(4)), {kPixelData}).OW(kPixelData, shortWords),
        Without(MakeImageDataSet(Params(4)), {kPixelData}).OB(kPixelData, bytes),
        Without(MakeImageDataSet(Params(4)), {kPixelData}),
    };
    for (const auto& dataSet : cases) {
        // Cleared for each case, so each build must report exactly one error.
        m_ui.Clear();
        CImageState& state = Build(dataSet);
        ASSERT_EQ(m_ui.Messages().size(), 1u);
        EXPECT_EQ(m_ui.Messages()[0],
                  (CRecordingUiServices::Message{"Error: reading pixel data!", MessageIcon::Error,
                                                 MessageButtons::Ok}));
        // The size from the attributes is kept; only the samples are empty.
        EXPECT_EQ(state.rows(), 4);
        EXPECT_TRUE(state.sourcePixels().IsEmpty());
        state.FitToCell(8, 8);
        const CDisplayBitmap& bitmap = state.GetBitmap();
        EXPECT_EQ(bitmap.displayedWidth, 8);
        // The bitmap reports the 8-pixel cell width but is at most one pixel wide.
        EXPECT_LE(bitmap.dib.Width(), 1);
    }
}

TEST_F(ImageState, UnusableSpacingCountsAsMissing) {
    auto dataSet = Without(MakeImageDataSet(Params(4)), {0x00280030});
    // One zero in the pair makes the whole pair fall back to 1 / 1, the valid 0.5 included.
    dataSet.Text(0x00280030, "DS", "0\\0.5");
    CImageState& state = Build(dataSet);
    EXPECT_EQ(state.pixelSpacing(), (std::array<double, 2>{1.0, 1.0}));
}

TEST_F(ImageState, PlaneNormalisesItsDirections) {
    auto dataSet = Without(MakeImageDataSet(Params(10)), {0x00200032, 0x00200037, 0x00280030});
    dataSet.Text(0x00200032, "DS", "10\\20\\30")
        .Text(0x00200037, "DS", "0\\2\\0\\0\\0\\-1")
        .Text(0x00280030, "DS", "2\\3");
    CImageState& state = Build(dataSet);
    // The directions (0, 2, 0) and (0, 0, -1) are normalised to unit length.
    EXPECT_EQ(state.plane().RowDirection(), (CVector3{0, 1, 0}));
    EXPECT_EQ(state.plane().ColumnDirection(), (CVector3{0, 0, -1}));
    // 10 columns at spacing 2 give a width of 20, and 10 rows at spacing 3 give a height of 30.
    EXPECT_DOUBLE_EQ(state.plane().Width(), 20.0);
    EXPECT_DOUBLE_EQ(state.plane().Height(), 30.0);
    // The corner (10, 20, 30) plus 10 along the row and 15 along the column gives the centre (10,
    // 30, 15).
    EXPECT_EQ(state.plane().Centre(), (CVector3{10, 30, 15}));
    EXPECT_EQ(state.plane().PlaneClass(), CImagePlane::kSagittal);
}

TEST(RecordingUiServices, RecordsAndAnswersInOrder) {
    CRecordingUiServices ui;
    ui.QueueAnswer(MessageResult::No);
    // The queued No answers the first message, and once the queue is empty the second message gets
    // Ok.
    EXPECT_EQ(ui.ShowMessage("a", MessageIcon::Question, MessageButtons::YesNo), MessageResult::No);
    EXPECT_EQ(ui.ShowMessage("b", MessageIcon::Warning, MessageButtons::Ok), MessageResult::Ok);
    ui.Beep();
    {
        CWaitCursor outer(ui);
        CWaitCursor inner(ui);
        // Nested wait cursors raise the depth, but the cursor is counted as shown only once.
        EXPECT_EQ(ui.WaitDepth(), 2);
    }
    EXPECT_EQ(ui.WaitDepth(), 0);
    EXPECT_EQ(ui.WaitCursorsShown(), 1);
    EXPECT_EQ(ui.Beeps(), 1);
    ASSERT_EQ(ui.Messages().size(), 2u);
    EXPECT_EQ(ui.Messages()[1].text, "b");
}

// Pixel formats as the display shows them: the first row of the picture of a row of
// samples, fitted one sample a pixel.
std::vector<std::array<int, 3>> PictureRow(CImageState& state, int count) {
    state.SetViewport({0, 0, count, 1}, 1.0);
    const CDisplayBitmap& bitmap = state.GetBitmap();
    std::vector<std::array<int, 3>> pixels;
    const std::uint8_t* row = bitmap.dib.PictureRow(0);
    for (int x = 0; x < count; ++x) // the bitmap is blue, green, red
        pixels.push_back({row[3 * x + 2], row[3 * x + 1], row[3 * x]});
    return pixels;
}

using Rgb = std::array<int, 3>;

TEST_F(ImageState, MonochromeOneIsInvertedAfterTheFileWindow) {
    ImageParams params = Params(3, 1000, 1000);
    params.rows = 1;
    params.pixels = {400, 1000, 1600};
    const auto mono1 = Without(MakeImageDataSet(params), {0x00280004}).Text(0x00280004, "CS", "MONOCHROME1");
    CImageState& state = Build(mono1);
    // The window keeps the file's numbers; the ramp is turned over.
    EXPECT_EQ(state.lut().centre(), 1000);
    EXPECT_EQ(state.lut().width(), 1000);
    EXPECT_TRUE(state.lut().inverted());
    // Window 1000 / 1000 maps 400, 1000 and 1600 to black, mid grey and white; turned over they
    // become 255, 128 and 0, where 128 is 255 - 127.
    EXPECT_EQ(PictureRow(state, 3), (std::vector<Rgb>{{255, 255, 255}, {128, 128, 128}, {0, 0, 0}}));
    // The scanner's inversion flag on a MONOCHROME1 image turns it back.
    CImageState& twice = Build(displaytest::WithPrivateBool(mono1, "Window_Inversion", true));
    // The file's inversion flag and MONOCHROME1 cancel each other, so the ramp is upright again.
    EXPECT_FALSE(twice.lut().inverted());
    EXPECT_EQ(PictureRow(twice, 3), (std::vector<Rgb>{{0, 0, 0}, {127, 127, 127}, {255, 255, 255}}));
}

TEST_F(ImageState, WindowIsInRescaledUnits) {
    ImageParams params = Params(3, 0, 2000);
    params.rows = 1;
    params.pixels = {0, 500, 1000}; // -1000, 0 and 1000 after the rescale
    const auto rescaled =
        MakeImageDataSet(params).Text(0x00281052, "DS", "-1000").Text(0x00281053, "DS", "2");
    CImageState& state = Build(rescaled);
    EXPECT_EQ(state.lut().centre(), 0);
    EXPECT_EQ(state.lut().width(), 2000);
    // With slope 2 and intercept -1000, the stored 0, 500 and 1000 become -1000, 0 and 1000, and
    // window 0 / 2000 shows them as black, mid grey and white.
    EXPECT_EQ(PictureRow(state, 3), (std::vector<Rgb>{{0, 0, 0}, {127, 127, 127}, {255, 255, 255}}));
    // Without a stored window the whole range shows, in rescaled units too.
    CImageState& unwindowed = Build(Without(rescaled, {0x00281050, 0x00281051}));
    EXPECT_EQ(unwindowed.lut().centre(), 0);
    // 2002 is the 1001 stored values from 0 to 1000 times the slope of 2.
    EXPECT_EQ(unwindowed.lut().width(), 2002);
    // No rescale (or slope 1, intercept 0) leaves the stored values as they are.
    CImageState& plain =
        Build(MakeImageDataSet(params).Text(0x00281052, "DS", "0").Text(0x00281053, "DS", "1"));
    // Window 0 / 2000 on the raw values 0, 500 and 1000 puts 0 at mid grey, 500 at 191 and 1000 at
    // white.
    EXPECT_EQ(PictureRow(plain, 3), (std::vector<Rgb>{{127, 127, 127}, {191, 191, 191}, {255, 255, 255}}));
}

TEST_F(ImageState, ColourImageShowsItsColoursUnderOneWindow) {
    ImageParams params = Params(3);
    params.rows = 1;
    const std::vector<std::uint8_t> rgb = {0, 128, 255, 10, 20, 30, 200, 100, 50};
    // Rebuilds the three-pixel row as an RGB image of 8-bit samples whose bytes are the triples in
    // rgb.
    const auto colour = Without(MakeImageDataSet(params), {0x00280002, 0x00280004, 0x00280100, 0x00280101,
                                                           0x00280102, 0x00281050, 0x00281051, kPixelData})
                            .US(0x00280002, {3})
                            .Text(0x00280004, "CS", "RGB")
                            .US(0x00280006, {0})
                            .US(0x00280100, {8})
                            .US(0x00280101, {8})
                            .US(0x00280102, {7})
                            .OB(kPixelData, rgb);
    CImageState& state = Build(colour);
    ASSERT_TRUE(state.IsColour());
    EXPECT_TRUE(m_ui.Messages().empty());
    // Without a stored window the samples show as they are.
    EXPECT_EQ(state.lut().centre(), 128);
    EXPECT_EQ(state.lut().width(), 256);
    // The default window 128 / 256 covers 0 .. 255, so each channel passes through unchanged.
    EXPECT_EQ(PictureRow(state, 3), (std::vector<Rgb>{{0, 128, 255}, {10, 20, 30}, {200, 100, 50}}));
    // A window applies to the three channels alike.
    ASSERT_TRUE(state.SetWindow(64, 128, false));
    // Window 64 / 128 spans 0 .. 128 and scales each channel by about two with a ceiling of 255,
    // so 10, 20 and 30 become 20, 40 and 60, and 128 and 200 both reach 255.
    EXPECT_EQ(PictureRow(state, 3), (std::vector<Rgb>{{0, 255, 255}, {20, 40, 60}, {255, 200, 100}}));
    // A stored window is the file's.
    CImageState& windowed =
        Build(authoring::CDataSetBuilder(colour).Text(0x00281050, "DS", "100").Text(0x00281051, "DS", "50"));
    EXPECT_EQ(windowed.lut().centre(), 100);
    EXPECT_EQ(windowed.lut().width(), 50);
}

} // namespace
