#include <gtest/gtest.h>

#include <QImage>

#include "annotate/CClipManager.h"
#include "annotate/CTrackLine.h"
#include "annotate/CTrackManager.h"
#include "annotate/archive/ArchiveText.h"
#include "authoring/CPrivateBlockWriter.h"
#include "display/render/CCellMapper.h"
#include "display/render/CCellRenderer.h"
#include "tests/render/RenderFixtures.h"

namespace {

// A 64 x 64 image (pixel spacing 1) clipped to the rectangle (16, 16)-(48, 48) mm, with
// a horizontal distance line at y = 8 mm, outside the clip.
authoring::CDataSetBuilder ClippedImageWithLine() {
    auto dataSet = authoring::MakeImageDataSet(rendertest::MarkerImage(64, 64, QPoint(0, 0)));
    CTrackManager tracks;
    tracks.Append(std::make_unique<CTrackLine>(CDoublePoint{8, 8}, CDoublePoint{56, 8}));
    CClipManager clip;
    clip.SetClip(std::make_unique<CClipRect>(CDoubleRect{{16, 16}, {48, 48}}));
    authoring::CPrivateBlockWriter block;
    block.Add("SuperImposedData", SaveToText(tracks));
    block.Add("Clip", SaveToText(clip));
    dataSet.PrivateBlock(block.Finish());
    return dataSet;
}

QRgb At(const QImage& picture, int x, int y) {
    return picture.pixel(x, y) & 0xFFFFFF;
}

TEST(CellAnnotations, DrawsTheStoredClipAndMeasurementsAtEveryPixelRatio) {
    for (const int ratio : {1, 2}) {
        SCOPED_TRACE(ratio);
        rendertest::CStateKeeper keeper;
        CImageState& state = keeper.Build(ClippedImageWithLine());
        const QSize cell(128, 128);
        ASSERT_TRUE(state.FitToCell(cell.width() * ratio, cell.height() * ratio));
        CCellRenderer renderer;
        const QImage picture = renderer.RenderCell(&state, cell, ratio);
        ASSERT_EQ(picture.size(), cell * ratio);

        // Zoom 2 per logical pixel: the clip covers the logical cell from 32 to 96.
        const QRgb background = At(picture, 2 * ratio, 2 * ratio); // white: table entry 0, inverted
        EXPECT_EQ(background, 0xFFFFFFu);
        EXPECT_NE(At(picture, 64 * ratio, 64 * ratio), background) << "inside the clip";
        EXPECT_EQ(At(picture, 20 * ratio, 64 * ratio), background) << "left of the clip";
        EXPECT_EQ(At(picture, 64 * ratio, 100 * ratio), background) << "below the clip";
        // The line at 8 mm lies 16 logical pixels down, drawn in the annotation yellow.
        EXPECT_EQ(At(picture, 64 * ratio, 16 * ratio), 0xFFFF00u);
    }
}

TEST(CellAnnotations, MapperWorksInLogicalPixelsOverTheDeviceGeometry) {
    rendertest::CStateKeeper keeper;
    CImageState& state = keeper.Build(rendertest::MarkerImage(64, 64, QPoint(0, 0)));
    ASSERT_TRUE(state.FitToCell(256, 256)); // a 128-pixel cell at ratio 2: zoom 4 in device pixels
    const CCellMapper mapper(state.Geometry(), QPoint(10, 20), QPoint(0, 0), 2.0);
    EXPECT_DOUBLE_EQ(mapper.Zoom(), 2.0);

    std::array<CMapEntry, 2> entries{CMapEntry{{}, {0, 0}}, CMapEntry{{}, {32, 16}}};
    mapper.MmToPixel(entries);
    EXPECT_EQ(entries[0].screen, (CPoint{10, 20}));
    EXPECT_EQ(entries[1].screen, (CPoint{10 + 64, 20 + 32}));

    entries[1].mm = {};
    mapper.PixelToMm(std::span(entries).subspan(1));
    EXPECT_EQ(entries[1].mm, (CDoublePoint{32, 16}));
}

} // namespace
