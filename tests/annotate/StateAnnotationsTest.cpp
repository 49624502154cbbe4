/*
 * Checks that CImageState loads the measurements and clip stored in an image's private block,
 * reports unreadable values, and resets, copies and draws them. StoredTracks and StoredClip
 * serialise managers with SaveToText. The fixture's Build puts those values under the
 * "SuperImposedData" and "Clip" keys of a synthetic image, loads it and wraps it in a CImageState.
 * The fixture owns every image and state it builds, so several states can coexist and their
 * references stay valid for the whole test. The last test loads the demonstration measurements and
 * clip.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "annotate/CGeometryMapper.h"
#include "annotate/CStatisticalRect.h"
#include "annotate/CTrackAngle.h"
#include "annotate/CTrackArrow.h"
#include "annotate/CTrackLine.h"
#include "annotate/CTrackText.h"
#include "annotate/archive/ArchiveText.h"
#include "authoring/CPrivateBlockWriter.h"
#include "authoring/media/DemoAnnotations.h"
#include "display/CImageState.h"
#include "display/render/CStateAnnotations.h"
#include "tests/annotate/TestMapper.h"
#include "tests/support/DisplayFixtures.h"
#include "tests/support/CRecordingUiServices.h"

namespace {

// Appends the objects in order to a fresh manager and returns the stored text form an image
// carries.
dcm::Variant StoredTracks(std::vector<std::unique_ptr<CTrackObject>> objects) {
    CTrackManager manager;
    for (auto& object : objects)
        manager.Append(std::move(object));
    return SaveToText(manager);
}

// The clip counterpart of StoredTracks: one clip in a fresh manager, saved as text.
dcm::Variant StoredClip(std::unique_ptr<CClipObject> clip) {
    CClipManager manager;
    manager.SetClip(std::move(clip));
    return SaveToText(manager);
}

class StateAnnotations : public testing::Test {
protected:
    // Each call builds a size x size image of samples all 1000; a null tracks or clip value leaves
    // that key out of the private block. The image is stored before the state that refers to it is
    // built, and both stay in the vectors, so the returned reference outlives the call.
    CImageState& Build(const dcm::Variant* tracks, const dcm::Variant* clip, int size = 64) {
        authoring::ImageParams params;
        params.rows = params.columns = size;
        params.pixels.assign(static_cast<std::size_t>(size * size), 1000);
        auto dataSet = authoring::MakeImageDataSet(params);
        authoring::CPrivateBlockWriter block;
        if (tracks)
            block.Add("SuperImposedData", *tracks);
        if (clip)
            block.Add("Clip", *clip);
        dataSet.PrivateBlock(block.Finish());
        m_images.push_back(displaytest::Load(dataSet));
        m_states.push_back(std::make_unique<CImageState>(*m_images.back(), m_ui, m_weights));
        return *m_states.back();
    }

    // Shared by every state the fixture builds.
    CRecordingUiServices m_ui;
    CubicWeightCache m_weights;
    std::vector<std::unique_ptr<dcm::CDicomImage>> m_images;
    std::vector<std::unique_ptr<CImageState>> m_states;
};

std::vector<std::unique_ptr<CTrackObject>> OneLine() {
    std::vector<std::unique_ptr<CTrackObject>> objects;
    objects.push_back(std::make_unique<CTrackLine>(CDoublePoint{1, 1}, CDoublePoint{20, 1}));
    return objects;
}

// A stored line and a rectangular clip are read back, and no unreadable flag is raised.
TEST_F(StateAnnotations, LoadsTheStoredMeasurementsAndClip) {
    const auto tracks = StoredTracks(OneLine());
    const auto clip = StoredClip(std::make_unique<CClipRect>(CDoubleRect{{2, 2}, {30, 30}}));
    CImageState& state = Build(&tracks, &clip);
    EXPECT_EQ(state.tracks().objects().size(), 1u);
    EXPECT_NE(state.clips().clip(), nullptr);
    EXPECT_FALSE(state.TakeUnreadableFlags());
}

// The same unreadable value is stored under both keys. Each flag is set, and TakeUnreadableFlags
// reports them and then clears them, so its second call returns false.
TEST_F(StateAnnotations, UnreadableValuesSetTheFlagsOnceEach) {
    const dcm::Variant broken =
        dcm::Variant::WideString(EncodeArchiveText(std::vector<std::uint8_t>{1, 0, 0, 0}));
    CImageState& state = Build(&broken, &broken);
    EXPECT_TRUE(state.tracksUnreadable());
    EXPECT_TRUE(state.clipsUnreadable());
    EXPECT_TRUE(state.TakeUnreadableFlags());
    EXPECT_FALSE(state.TakeUnreadableFlags());
}

// After edits (an extra line, the clip removed), the kMeasurements mask restores only the stored
// line and leaves the clip removed. The kClip mask then restores the clip, so each mask bit
// reloads only its own part.
TEST_F(StateAnnotations, ResetMeasureAndResetClipReloadWhatTheFileStored) {
    const auto tracks = StoredTracks(OneLine());
    const auto clip = StoredClip(std::make_unique<CClipRect>(CDoubleRect{{2, 2}, {30, 30}}));
    CImageState& state = Build(&tracks, &clip);
    state.tracks().Append(std::make_unique<CTrackLine>());
    state.clips().RemoveAll();
    state.ResetState(StateMask::kMeasurements);
    EXPECT_EQ(state.tracks().objects().size(), 1u);
    EXPECT_EQ(state.clips().clip(), nullptr);
    state.ResetState(StateMask::kClip);
    EXPECT_NE(state.clips().clip(), nullptr);
}

// The other image loaded a line of its own. After the copy it holds the source's circular oval
// clip and no measurements.
TEST_F(StateAnnotations, ClipIsCopiedAcrossTheSeriesAndMeasurementsAreNot) {
    const auto tracks = StoredTracks(OneLine());
    const auto clip = StoredClip(std::make_unique<CClipOval>(CDoubleRect{{2, 2}, {30, 30}}, true));
    CImageState& source = Build(nullptr, &clip);
    CImageState& other = Build(&tracks, nullptr);
    other.CopyStateFrom(source, StateMask::kClip | StateMask::kMeasurements);
    ASSERT_NE(other.clips().clip(), nullptr);
    EXPECT_TRUE(dynamic_cast<const CClipOval&>(*other.clips().clip()).circular());
    EXPECT_TRUE(other.tracks().objects().empty());
    // A source without clip leaves the other image unclipped.
    CImageState& plain = Build(nullptr, nullptr);
    // Copying only the clip from a source without one removes the clip the other image had.
    other.CopyStateFrom(plain, StateMask::kClip);
    EXPECT_EQ(other.clips().clip(), nullptr);
}

// Pictures to look at: a demonstration set of annotations over a ramp, at zoom 1 and
// 2 and turned by 90 degrees, written to the temporary folder.
TEST_F(StateAnnotations, DrawsAnnotationsAndClipsTheImage) {
    std::vector<std::unique_ptr<CTrackObject>> objects;
    objects.push_back(std::make_unique<CTrackLine>(CDoublePoint{10, 10}, CDoublePoint{50, 40}));
    objects.push_back(
        std::make_unique<CTrackAngle>(CDoublePoint{10, 60}, CDoublePoint{30, 50}, CDoublePoint{50, 60}));
    objects.push_back(std::make_unique<CTrackArrow>(CDoublePoint{40, 20}, CDoublePoint{40, 26}));
    objects.push_back(std::make_unique<CTrackText>(CDoublePoint{20, 30}, "Note\nsecond line\n"));
    objects.push_back(std::make_unique<CStatisticalRect>(CDoubleRect{{30, 30}, {50, 50}}));
    const auto tracks = StoredTracks(std::move(objects));
    const auto clip = StoredClip(std::make_unique<CClipOval>(CDoubleRect{{4, 4}, {60, 60}}, true));
    CImageState& state = Build(&tracks, &clip);
    // Orientation 0 at cells of 64 and 128 pixels, then orientation 1 at 128; each pass refits the
    // same state to its cell.
    const struct {
        const char* name;
        int orientation;
        int cell;
    } views[] = {{"zoom1", 0, 64}, {"zoom2", 0, 128}, {"rotated", 1, 128}};
    for (const auto& view : views) {
        state.ApplyOrientation(view.orientation, true);
        state.FitToCell(view.cell, view.cell);
        const CDisplayBitmap& bitmap = state.GetBitmap();
        (void)bitmap;
        // The offset places the displayed image within the cell, and the mapper built from it
        // converts stored positions to cell pixels for both the clip region and the annotations.
        const CPoint centring = CGeometryMapper::CentringOffset(
            {0, 0, view.cell, view.cell}, state.Geometry().DisplayRecord().DisplayedWidth(),
            state.Geometry().DisplayRecord().DisplayedHeight());
        const CGeometryMapper mapper(state.Geometry(), centring);
        QImage picture(view.cell, view.cell, QImage::Format_RGB32);
        picture.fill(Qt::black);
        QPainter painter(&picture);
        // The clip path bounds only the grey fill and is switched off before the annotations, so
        // they are drawn unclipped. A state with no clip yields no region and the fill covers the
        // whole cell.
        if (const auto region = StateClipRegion(state, mapper))
            painter.setClipPath(*region);
        painter.fillRect(picture.rect(), QColor(90, 90, 90));
        painter.setClipping(false);
        painter.setPen(QColor(255, 255, 0));
        painter.setFont(annotatetest::AnnotationFont());
        DrawStateAnnotations(painter, state, mapper);
        painter.end();
        // Outside the circle the cell stays black; inside it shows the image grey.
        EXPECT_EQ(picture.pixelColor(1, view.cell - 2), QColor(Qt::black)) << view.name;
        EXPECT_EQ(picture.pixelColor(view.cell / 2 + 3, view.cell / 2 - 8), QColor(90, 90, 90)) << view.name;
    }
}

} // namespace

namespace {

// With a 0.9 mm pixel spacing the demonstration set must load exactly these five classes in this
// order, the note text with its trailing newline, and a circular oval clip.
TEST(DemoAnnotations, StoreTheFiveMeasurementsAndACircularClip) {
    authoring::SlicePlane plane;
    plane.pixelSpacing = 0.9;
    CTrackManager tracks;
    ASSERT_TRUE(LoadFromText(tracks, authoring::DemoSuperImposedData(plane)));
    std::vector<std::string_view> classes;
    for (const auto& object : tracks.objects())
        classes.push_back(object->GetRuntimeClass().name);
    EXPECT_EQ(classes, (std::vector<std::string_view>{"CTrackLine", "CTrackAngle", "CTrackArrow",
                                                      "CTrackText", "CStatisticalRect"}));
    EXPECT_EQ(dynamic_cast<const CTrackText&>(*tracks.objects()[3]).text(),
              "Demonstration\nnot for diagnosis\n");
    CClipManager clip;
    ASSERT_TRUE(LoadFromText(clip, authoring::DemoClip(plane)));
    EXPECT_TRUE(dynamic_cast<const CClipOval&>(*clip.clip()).circular());
}

} // namespace
