#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include <QPainter>

#include "display/render/CCellRenderer.h"
#include "tests/render/RenderFixtures.h"

namespace {

using rendertest::CStateKeeper;
using rendertest::DarkestPixel;
using rendertest::MarkerImage;

constexpr QRgb kWhite = 0xFFFFFFFF;

// The device pixel where the geometry puts the top-left of an image pixel (spacing 1).
QPoint WhereGeometryPuts(const CImageState& state, const CDisplayBitmap& bitmap, QSize cell, QPoint pixel) {
    const CPoint screen = state.ImageToScreen(CDoublePoint{double(pixel.x()), double(pixel.y())});
    return QPoint(screen.x, screen.y) + CCellRenderer::CentringOffset(bitmap, cell);
}

TEST(CellRenderer, DrawsTheBitmapCentredAtZoomOneWithTheBackgroundAround) {
    CStateKeeper keeper;
    CImageState& state = keeper.Build(MarkerImage(16, 16, {3, 1}));
    state.FitToCell(16, 24);
    ASSERT_DOUBLE_EQ(state.Geometry().zoom(), 1.0);
    CCellRenderer renderer;
    const QImage picture = renderer.RenderCell(&state, {16, 24});
    ASSERT_EQ(picture.size(), QSize(16, 24));

    // 24 / 2 - 16 / 2 = 4 rows of background above and below.
    for (int y : {0, 3, 20, 23}) {
        for (int x = 0; x < 16; ++x) {
            ASSERT_EQ(picture.pixel(x, y), kWhite) << x << "," << y;
        }
    }
    EXPECT_EQ(DarkestPixel(picture), QPoint(3, 5));
    EXPECT_EQ(qGray(picture.pixel(3, 5)), 0);

    // Every pixel of the picture is the bitmap's, the top row of the picture at the top.
    const CDib& dib = state.GetBitmap().dib;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const std::uint8_t* bgr = dib.PictureRow(y) + 3 * x;
            ASSERT_EQ(picture.pixel(x, 4 + y), qRgb(bgr[2], bgr[1], bgr[0])) << x << "," << y;
        }
    }
}

struct PlacementCase {
    const char* name;
    QSize image;
    QPoint marker;
    QSize cell;
    double zoomBy = 1.0;
    QPoint pan;
    int orientation = 0;
    QRect expected; // where the darkest pixel must lie, worked out by hand
};

void PrintTo(const PlacementCase& c, std::ostream* os) {
    *os << c.name;
}

class BitmapPlacement : public testing::TestWithParam<PlacementCase> {};

TEST_P(BitmapPlacement, PutsTheImageWhereTheGeometrySays) {
    const PlacementCase& c = GetParam();
    CStateKeeper keeper;
    CImageState& state = keeper.Build(MarkerImage(c.image.width(), c.image.height(), c.marker));
    state.FitToCell(c.cell.width(), c.cell.height());
    if (c.orientation != 0) {
        ASSERT_TRUE(state.ApplyOrientation(c.orientation, true));
    }
    if (c.zoomBy != 1.0) {
        ASSERT_TRUE(state.ZoomBy(c.zoomBy, c.cell.width(), c.cell.height()));
    }
    if (!c.pan.isNull()) {
        ASSERT_TRUE(state.Pan(c.pan.x(), c.pan.y(), c.cell.width(), c.cell.height()));
    }

    CCellRenderer renderer;
    const QImage picture = renderer.RenderCell(&state, c.cell);
    const QPoint darkest = DarkestPixel(picture);
    EXPECT_LT(qGray(picture.pixel(darkest)), 64);
    if (!c.expected.isNull()) {
        EXPECT_TRUE(c.expected.contains(darkest)) << darkest.x() << "," << darkest.y();
    }

    // The marker's image pixel covers zoom x zoom device pixels from where the geometry
    // maps its corner (to the left or above it for the turning orientations).
    const QPoint mapped = WhereGeometryPuts(state, state.GetBitmap(), c.cell, c.marker);
    const int reach = static_cast<int>(std::ceil(state.Geometry().zoom()));
    EXPECT_LE(std::abs(darkest.x() - mapped.x()), reach) << darkest.x() << " vs " << mapped.x();
    EXPECT_LE(std::abs(darkest.y() - mapped.y()), reach) << darkest.y() << " vs " << mapped.y();

    // Around the displayed picture the cell shows the background.
    const CDisplayBitmap& bitmap = state.GetBitmap();
    const QPoint topLeft = CCellRenderer::CentringOffset(bitmap, c.cell);
    const QRect shown = QRect(topLeft, QSize(bitmap.displayedWidth, bitmap.displayedHeight)) & picture.rect();
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (!shown.contains(x, y)) {
                ASSERT_EQ(picture.pixel(x, y), kWhite) << x << "," << y;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Geometry, BitmapPlacement,
    testing::Values(
        // Fitted at zoom 2: the marker's 2 x 2 block at (6, 2) below 8 rows of background.
        PlacementCase{"zoom_two_fitted", {16, 16}, {3, 1}, {32, 48}, 1.0, {}, 0, QRect(6, 10, 2, 2)},
        // Zoomed in twice in a 32 x 32 cell: the viewport shrinks about the centre to 16 x 16
        // (8 .. 24), so the sample at (20, 12) lands at ((20 - 8) 2, (12 - 8) 2).
        PlacementCase{"zoom_two_in_the_cell", {32, 32}, {20, 12}, {32, 32}, 2.0, {}, 0, QRect(23, 7, 3, 3)},
        // Panned left and down at zoom 2: only the geometry says where.
        PlacementCase{"panned", {32, 32}, {20, 12}, {32, 32}, 2.0, {-9, 5}, 0, {}},
        // Zoomed out: the picture is larger than the data part, whose rest is background.
        PlacementCase{"zoomed_out", {16, 16}, {3, 1}, {64, 64}, 0.25, {}, 0, QRect(24, 24, 16, 16)},
        // Rotated 90 degrees clockwise, 24 x 12 fitted at zoom 2 into 48 x 48: the picture is
        // 24 wide, 12 from the left; the sample at (2, 1) goes to (23 - 2, 4) + (12, 0).
        PlacementCase{"rotated_clockwise", {24, 12}, {2, 1}, {48, 48}, 1.0, {}, 1, QRect(32, 4, 2, 2)},
        // Mirrored: the sample at (2, 1) goes to the right edge.
        PlacementCase{"mirrored", {16, 16}, {2, 1}, {16, 16}, 1.0, {}, 4, QRect(13, 1, 1, 1)}),
    [](const testing::TestParamInfo<PlacementCase>& param) { return std::string(param.param.name); });

TEST(CellRenderer, FillsTheCellWithTheGreyOfTheFirstTableEntry) {
    CStateKeeper keeper;
    CImageState& state = keeper.Build(MarkerImage(8, 8, {0, 0}), false);
    ASSERT_TRUE(state.SetWindow(0, 100, false)); // entry 0 sits mid-window
    state.FitToCell(8, 8);
    state.ZoomBy(0.5, 8, 8); // viewport grows beyond the image
    const int grey = state.lut().table()[0];
    ASSERT_GT(grey, 64);
    ASSERT_LT(grey, 192);
    CCellRenderer renderer;
    const QImage picture = renderer.RenderCell(&state, {40, 20});
    EXPECT_EQ(picture.pixel(0, 0), qRgb(grey, grey, grey));
    EXPECT_EQ(picture.pixel(39, 19), qRgb(grey, grey, grey));
    EXPECT_EQ(picture.pixel(20, 10), qRgb(255, 255, 255)); // the image body is above the window
}

TEST(CellRenderer, ACellWithoutAnImageIsBlackAndTheActiveFrameIsDrawnLast) {
    CCellRenderer renderer;
    QImage picture(10, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QPainter painter(&picture);
    renderer.DrawCell(painter, picture.rect(), nullptr, CellFrame::Focused);
    painter.end();
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 10; ++x) {
            const bool border = x == 0 || y == 0 || x == 9 || y == 7;
            ASSERT_EQ(picture.pixel(x, y), border ? qRgb(255, 255, 0) : qRgb(0, 0, 0)) << x << "," << y;
        }
    }

    QImage unfocused(10, 8, QImage::Format_RGB32);
    QPainter second(&unfocused);
    renderer.DrawCell(second, unfocused.rect(), nullptr, CellFrame::Unfocused);
    second.end();
    EXPECT_EQ(unfocused.pixel(0, 4), qRgb(192, 192, 192));
    EXPECT_EQ(unfocused.pixel(5, 4), qRgb(0, 0, 0));
}

TEST(CellRenderer, DrawsTheBitmapAtDevicePixels) {
    CStateKeeper keeper;
    CImageState& state = keeper.Build(MarkerImage(16, 16, {3, 1}));
    CCellRenderer renderer;
    const QSize logical(16, 24);
    ASSERT_EQ(CCellRenderer::DeviceCellSize(logical, 2.0), QSize(32, 48));
    state.FitToCell(32, 48);
    const QImage atTwo = renderer.RenderCell(&state, logical, 2.0);
    const QImage atOne = renderer.RenderCell(&state, {32, 48}, 1.0);
    ASSERT_EQ(atTwo.size(), QSize(32, 48));
    EXPECT_EQ(atTwo.devicePixelRatio(), 2.0);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 32; ++x) {
            ASSERT_EQ(atTwo.pixel(x, y), atOne.pixel(x, y)) << x << "," << y;
        }
    }
}

// Annotations that clip the bitmap to the left half of the cell and draw a line with
// the pen they are given.
class CLeftHalfAnnotations final : public CCellAnnotations {
public:
    std::optional<QPainterPath> ClipPath(const CCellContext& context) const override {
        QPainterPath path;
        path.addRect(QRectF(context.deviceCell.left(), context.deviceCell.top(),
                            context.deviceCell.width() / 2, context.deviceCell.height()));
        return path;
    }
    void DrawAnnotations(QPainter& painter, const CCellContext& context) override {
        ++calls;
        cell = context.cell;
        pen = painter.pen().color();
        painter.drawLine(0, 2, 3, 2);
    }
    int calls = 0;
    QRect cell;
    QColor pen;
};

TEST(CellRenderer, ClipsTheBitmapAndDrawsTheAnnotationsOverIt) {
    CStateKeeper keeper;
    CImageState& state = keeper.Build(MarkerImage(16, 16, {12, 8}));
    state.FitToCell(16, 16);
    CLeftHalfAnnotations annotations;
    CCellRenderer renderer;
    renderer.SetAnnotations(&annotations);
    const QImage picture = renderer.RenderCell(&state, {16, 16});
    EXPECT_EQ(annotations.calls, 1);
    EXPECT_EQ(annotations.cell, QRect(0, 0, 16, 16));
    EXPECT_EQ(annotations.pen, QColor(255, 255, 0));
    EXPECT_EQ(picture.pixel(1, 2), qRgb(255, 255, 0));
    EXPECT_NEAR(qGray(picture.pixel(4, 10)), 128, 2); // the image body inside the clip
    EXPECT_EQ(picture.pixel(12, 8), kWhite);          // the marker is outside the clip: background
    EXPECT_EQ(picture.pixel(8, 10), kWhite);
}

} // namespace
