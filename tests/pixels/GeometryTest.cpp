/*
 * Tests CDisplayGeometry, which keeps an image's viewport rectangle in image pixels, its zoom,
 * orientation code, pixel spacing and last cell size, together with the free functions
 * AdjustViewport, MouseZoomFactor and MouseZoomDragFactor. A new geometry has its refit pending
 * until FitToCell sets zoom and viewport for a cell. Zooms, pans and orientation changes then act
 * on that state, and each returns a CGeometryChange whose viewport and orientation flags say what
 * changed. Saved zoom text given at construction decides the first fit, and pixel spacing links
 * image pixels to millimetres for screen mapping and for copying geometry between images.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "pixels/CDisplayGeometry.h"
#include "pixels/Orientation.h"

namespace {

// An image of columns × rows with 1 mm square pixels and no saved zoom text, unless the caller
// gives them.
CDisplayGeometry Geometry(int columns, int rows, std::string zoomText = {},
                          std::array<double, 2> spacing = {1, 1}) {
    return CDisplayGeometry(columns, rows, spacing, std::move(zoomText));
}

// The fit uses the shorter cell side: 400 / 256 = 1.5625, which makes a 400 × 400 picture in a
// 512-wide cell, (512 − 400) / 2 = 56 pixels from each edge.
TEST(Geometry, SquareImageFitsTheShorterSideOfAWideCell) {
    CDisplayGeometry g = Geometry(256, 256);
    EXPECT_TRUE(g.refitPending());
    EXPECT_TRUE(g.FitToCell(512, 400).viewport);
    EXPECT_EQ(g.viewport(), (CRect{0, 0, 256, 256}));
    EXPECT_DOUBLE_EQ(g.zoom(), 400.0 / 256.0);
    EXPECT_EQ(g.DisplayRecord().DisplayedWidth(), 400);
    EXPECT_EQ(g.DisplayRecord().DisplayedHeight(), 400);
    EXPECT_EQ(512 / 2 - g.DisplayRecord().DisplayedWidth() / 2, 56); // background left and right
    EXPECT_FALSE(g.refitPending());
    EXPECT_EQ(g.lastCellWidth(), 512);
    EXPECT_EQ(g.lastCellHeight(), 400);
}

// Doubling the cell doubles the zoom to 3.125 while the viewport stays the whole image.
TEST(Geometry, ResizingTheCellScalesTheZoomAndKeepsTheViewport) {
    CDisplayGeometry g = Geometry(256, 256);
    g.FitToCell(512, 400);
    EXPECT_TRUE(g.FitToCell(1024, 800).viewport);
    EXPECT_DOUBLE_EQ(g.zoom(), 2 * 400.0 / 256.0);
    EXPECT_EQ(g.viewport(), (CRect{0, 0, 256, 256}));
    EXPECT_EQ(g.lastCellWidth(), 1024);
    // The same shorter side changes nothing.
    EXPECT_FALSE(g.FitToCell(900, 800).Any());
}

// Before any fit the zoom is 1. The 255 columns start at column 1, which makes the displayed width
// 254, an even number.
TEST(Geometry, OddWidthStartsOneColumnNarrowerShiftedByOne) {
    const CDisplayGeometry g = Geometry(255, 200);
    EXPECT_EQ(g.viewport(), (CRect{1, 0, 255, 200}));
    EXPECT_DOUBLE_EQ(g.zoom(), 1.0);
    EXPECT_EQ(g.DisplayRecord().displayWidth, 254);
}

struct SavedCase {
    const char* name;
    const char* text;
    int cellWidth, cellHeight;
    CRect viewport;
    double zoom;
    int orientation;
};

TEST(Geometry, FitsFromTheSavedZoomText) {
    const SavedCase cases[] = {
        {"half the cell, rotated 180", "1 0 0 256 256 0.5 0.5 2", 512, 512, {0, 0, 256, 256}, 1.0, 2},
        {"no text: whole image", "", 512, 512, {0, 0, 256, 256}, 2.0, 0},
        {"fillX 0 fits as without text but keeps rect and orientation",
         "1 10 20 120 110 0 0.5 3",
         512,
         512,
         {20, 10, 120, 110},
         5.12,
         3},
        {"negative fill", "1 0 0 256 256 -0.5 0.5 0", 512, 512, {0, 0, 256, 256}, 2.0, 0},
        {"infinite fill", "1 0 0 256 256 inf 0.5 0", 512, 512, {0, 0, 256, 256}, 2.0, 0},
        {"not-a-number fill", "1 0 0 256 256 nan 0.5 0", 512, 512, {0, 0, 256, 256}, 2.0, 0},
        {"zero-width rectangle is replaced, orientation kept",
         "1 0 0 0 256 0.5 0.5 1",
         512,
         512,
         {0, 0, 256, 256},
         2.0,
         1},
        {"negative-height rectangle", "1 256 0 256 0 0.5 0.5 0", 512, 512, {0, 0, 256, 256}, 2.0, 0},
        {"orientation out of range counts as none",
         "1 0 0 256 256 0.5 0.5 9",
         512,
         512,
         {0, 0, 256, 256},
         1.0,
         0},
        {"rectangle far outside any image",
         "1 0 -2000000000 2000000000 256 0.5 0.5 0",
         512,
         512,
         {0, 0, 256, 256},
         2.0,
         0},
        // Growing to cover the cell works on the unrotated sides.
        {"rotated rectangle swaps its sides for the fit",
         "1 0 0 128 64 1 1 1",
         256,
         256,
         {-32, -32, 160, 96},
         2.0,
         1},
        {"short text keeps the defaults it does not reach", "1 64", 512, 512, {-32, 32, 288, 288}, 2.0, 0},
    };
    // Each case makes a 256 × 256 image with its text and fits it once. E.g. the fillX 0 row fits
    // its 100 × 100 rectangle to the 512 cell, 512 / 100 = 5.12, and a fill of 0.5 fits 256 pixels
    // to half of 512, giving zoom 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDisplayGeometry g = Geometry(256, 256, c.text);
        g.FitToCell(c.cellWidth, c.cellHeight);
        EXPECT_EQ(g.viewport(), c.viewport);
        EXPECT_NEAR(g.zoom(), c.zoom, 1e-12);
        EXPECT_EQ(g.orientation(), c.orientation);
    }
}

TEST(Geometry, ResetRestoresTheSavedViewportAndRefits) {
    CDisplayGeometry g = Geometry(256, 256, "1 0 0 256 256 0.5 0.5 2");
    g.FitToCell(512, 512);
    g.ZoomBy(3.0, 512, 512);
    g.ApplyOrientation(orientation::kRotateRight, false);
    // ResetViewport brings back the saved zoom of 1 at once and marks a refit pending.
    EXPECT_TRUE(g.ResetViewport().viewport);
    EXPECT_TRUE(g.refitPending());
    EXPECT_DOUBLE_EQ(g.zoom(), 1.0);
    EXPECT_EQ(g.orientation(), 3); // the orientation has its own reset
    EXPECT_TRUE(g.ResetOrientation().orientation);
    EXPECT_EQ(g.orientation(), 2);
    // The refit at the same cell keeps zoom 1 and the whole 256 × 256 viewport.
    g.FitToCell(512, 512);
    EXPECT_DOUBLE_EQ(g.zoom(), 1.0);
    EXPECT_EQ(g.viewport(), (CRect{0, 0, 256, 256}));
}

struct AdjustCase {
    const char* name;
    CRect viewport;
    double zoom;
    int cellWidth, cellHeight;
    CRect expected;
};

// On a 100 × 100 image a rectangle past the image's edges shrinks one pixel per side each step
// until it touches an edge. E.g. {-5, -3, 120, 112} takes three steps until its top reaches 0. A
// narrow rectangle grows until it covers the cell, e.g. 20 × 20 at zoom 2 grows to 50 × 50 = 100
// screen pixels. The far-off one grows to 1000 × 1000 about its centre, 5005.
TEST(AdjustViewport, BringsTheViewportToTheCell) {
    const AdjustCase cases[] = {
        {"larger than the image shrinks until it touches",
         {-5, -3, 120, 112},
         1.0,
         1000,
         1000,
         {-2, 0, 117, 109}},
        {"larger and touching on one side stays", {0, -3, 120, 110}, 1.0, 1000, 1000, {0, -3, 120, 110}},
        {"overflowing the cell both ways shrinks", {0, 0, 100, 100}, 2.2, 200, 200, {4, 4, 96, 96}},
        {"overflowing one way only stays", {0, 0, 100, 100}, 2.2, 200, 300, {0, 0, 100, 100}},
        {"narrow grows until it covers the cell", {40, 40, 60, 60}, 2.0, 100, 100, {25, 25, 75, 75}},
        {"narrow grows no further than the image", {20, 20, 80, 80}, 1.0, 1000, 1000, {0, 0, 100, 100}},
        {"a cell of no size changes nothing", {40, 40, 60, 60}, 2.0, 0, 0, {40, 40, 60, 60}},
        {"far-off rectangle grows only until it covers the cell",
         {5000, 5000, 5010, 5010},
         1.0,
         1000,
         1000,
         {4505, 4505, 5505, 5505}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AdjustViewport(100, 100, c.viewport, c.zoom, c.cellWidth, c.cellHeight), c.expected);
    }
}

// The fit gives zoom 2, and ×1.1 makes 2.2. The viewport then shrinks about its centre to 234 ×
// 234, and 234 × 2.2 = 514.8 still covers the 512 cell. Dividing by 1.1 grows it back to the whole
// image.
TEST(Geometry, ZoomingInShrinksTheViewportAndOutGrowsItBack) {
    CDisplayGeometry g = Geometry(256, 256);
    g.FitToCell(512, 512);
    EXPECT_TRUE(g.ZoomBy(1.1, 512, 512).viewport);
    EXPECT_DOUBLE_EQ(g.zoom(), 2.2);
    EXPECT_EQ(g.viewport(), (CRect{11, 11, 245, 245}));
    EXPECT_TRUE(g.ZoomBy(1 / 1.1, 512, 512).viewport);
    EXPECT_EQ(g.viewport(), (CRect{0, 0, 256, 256}));
    EXPECT_FALSE(g.ZoomBy(1.0, 512, 512).Any());
    EXPECT_FALSE(g.ZoomBy(0.0, 512, 512).Any()); // no zoom of 0
}

// A vertical move of more than 5 pixels gives one step, ×1.1 for positive moves and ÷1.1 for
// negative ones. A move within ±5 gives no factor.
TEST(MouseZoom, NeedsMoreThanFivePixels) {
    EXPECT_FALSE(MouseZoomFactor(5, 1.0, 300, 300));
    EXPECT_FALSE(MouseZoomFactor(-5, 1.0, 300, 300));
    EXPECT_DOUBLE_EQ(*MouseZoomFactor(6, 1.0, 300, 300), 1.1);
    EXPECT_DOUBLE_EQ(*MouseZoomFactor(-6, 1.0, 300, 300), 0.9090909090909091);
}

struct MouseZoomCase {
    const char* name;
    int cellWidth, cellHeight;
    int dy;
    double lowest, highest; // where the zoom ends
};

// The upper limit depends on the cell, e.g. a 150-wide cell stops near 10.1 and a 300 cell near
// 96.4. Zooming out stops once the zoom falls below 0.1.
TEST(MouseZoom, StopsAtTheLimitsOfTheCell) {
    const MouseZoomCase cases[] = {
        {"small cell zooms in to just past 10.1", 150, 300, 6, 10.1, 10.1 * 1.1},
        {"large cell zooms in to just past 96.4", 300, 300, 6, 96.4, 96.4 * 1.1},
        {"zooming out stops below 0.1", 300, 300, -6, 0.1 / 1.1, 0.1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDisplayGeometry g = Geometry(64, 64);
        int steps = 0;
        // Steps are applied until MouseZoomFactor returns no factor, and the count of 200 ends a
        // loop that would not stop.
        while (const auto factor = MouseZoomFactor(c.dy, g.zoom(), c.cellWidth, c.cellHeight)) {
            ASSERT_TRUE(g.ZoomBy(*factor, c.cellWidth, c.cellHeight).viewport);
            ASSERT_LT(++steps, 200);
        }
        EXPECT_GT(g.zoom(), c.lowest);
        EXPECT_LE(g.zoom(), c.highest);
    }
}

struct PanCase {
    const char* name;
    int imageSide; // fitted to a 512 x 512 cell: zoom 512 / side
    int dx;
    int shift; // image pixels the picture moves right
};

// Screen moves divide by the zoom and round to the nearest image pixel, halves rounding up. At
// zoom 2 a 1-pixel move is 0.5, so right gives 1 and left gives −0.5 → 0. At zoom 4, 5 pixels is
// 1.25 → 1, and −7 is −1.75 → −2.
TEST(Geometry, PanMovesByTheNearestWholeImagePixel) {
    const PanCase cases[] = {
        {"one pixel at zoom 1", 512, 1, 1},
        {"one pixel left at zoom 1", 512, -1, -1},
        {"half an image pixel right rounds up", 256, 1, 1},
        {"half an image pixel left rounds up to nothing", 256, -1, 0},
        {"a quarter of an image pixel does nothing", 128, 1, 0},
        {"one and a quarter image pixels", 128, 5, 1},
        {"one and three quarters left", 128, -7, -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDisplayGeometry g = Geometry(c.imageSide, c.imageSide);
        g.FitToCell(512, 512);
        const CRect before = g.viewport();
        EXPECT_EQ(g.Pan(c.dx, 0, 512, 512).viewport, c.shift != 0);
        EXPECT_EQ(g.viewport(), before.Offset(-c.shift, 0)); // the picture follows the pointer
    }
}

// Each PanFrom measures from the start record, not from the previous call, so rounding does not
// add up over 20 moves. The pressed point ends within half a zoomed pixel of the release, and a
// zero offset restores the start exactly.
TEST(Geometry, APanFromThePressEndsWhereThePointerEnds) {
    CDisplayGeometry g = Geometry(256, 256);
    g.FitToCell(400, 400);
    const CViewportRecord start = g.ViewportRecord();
    const CPoint press{50, 60};
    const CDoublePoint pressed = g.ScreenToImage(press);
    // Moves of 7 pixels each, measured from the press, then back to it.
    for (int i = 1; i <= 20; ++i)
        g.PanFrom(start, 7 * i, -3 * i, 400, 400);
    const CPoint release{press.x + 140, press.y - 60};
    const CPoint under = g.ImageToScreen(pressed);
    EXPECT_NEAR(under.x, release.x, g.zoom() / 2 + 0.5);
    EXPECT_NEAR(under.y, release.y, g.zoom() / 2 + 0.5);
    EXPECT_TRUE(g.PanFrom(start, 0, 0, 400, 400).viewport);
    EXPECT_EQ(g.ViewportRecord(), start);
}

struct ZoomDragCase {
    const char* name;
    int dy;
    double startZoom;
    double factor;
};

// One step for each whole six pixels from the press: 60 gives 10 steps (1.1^10) and −17 gives 2
// steps down. Steps stop once the zoom passes a limit. From 90 one step reaches 99, past the
// 300-cell upper limit. From 0.12 two steps reach about 0.099, below 0.1.
TEST(MouseZoom, ADragTakesAStepForEverySixPixelsFromThePress) {
    const ZoomDragCase cases[] = {
        {"five pixels", 5, 1.0, 1.0},
        {"six pixels", 6, 1.0, 1.1},
        {"sixty pixels up", 60, 1.0, std::pow(1.1, 10)},
        {"seventeen pixels down", -17, 1.0, std::pow(0.9090909090909091, 2)},
        {"stops once past the upper limit", 60, 90.0, 1.1},
        {"stops once below the lower limit", -60, 0.12, std::pow(0.9090909090909091, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(MouseZoomDragFactor(c.dy, c.startZoom, 300, 300), c.factor, 1e-12);
    }
}

// After a right rotation, a 4-pixel downward move shifts the viewport 4 image columns left. After
// a further 180 turn, a 4-pixel rightward move shifts it 4 rows up.
TEST(Geometry, PanFollowsThePointerInARotatedPicture) {
    CDisplayGeometry g = Geometry(512, 512);
    g.FitToCell(512, 512);
    g.ApplyOrientation(orientation::kRotateRight, false);
    // Down on the screen is along the image rows after a clockwise rotation.
    EXPECT_TRUE(g.Pan(0, 4, 512, 512).viewport);
    EXPECT_EQ(g.viewport(), (CRect{-4, 0, 508, 512}));
    g.ApplyOrientation(orientation::kRotate180, false); // now code 3
    EXPECT_TRUE(g.Pan(4, 0, 512, 512).viewport);
    EXPECT_EQ(g.viewport(), (CRect{-4, -4, 508, 508}));
}

// A saved viewport wider than any screen makes a picture as large as an int can count:
// a pan of it still moves by the pointer's way, in every orientation.
TEST(Geometry, PanOfAPictureAsLargeAsAnIntCanCount) {
    for (int code = 0; code < 8; ++code) {
        SCOPED_TRACE(code);
        CDisplayGeometry g = Geometry(32, 24, "100 0 6 7483648 4 777777777 21441");
        g.ApplyOrientation(code, true);
        g.FitToCell(7, 3);
        const CRect before = g.viewport();
        // A pan and its reverse must bring the viewport back exactly for each of the eight
        // orientation codes, despite the huge picture.
        g.Pan(-7, -7, 7, 3);
        g.Pan(7, 7, 7, 3);
        EXPECT_EQ(g.viewport(), before);
    }
    // A point far above such a picture, flipped top to bottom, lies far below it on the
    // screen: as far as an int goes, not wrapped round to above.
    CDisplayGeometry g = Geometry(32, 24, "1 1474100 0 6 7483648 648 4748341006 10");
    g.ApplyOrientation(orientation::kFlip, true);
    g.FitToCell(7, 3);
    EXPECT_EQ(g.ImageToScreen({10.0, -1e12}).y, std::numeric_limits<int>::max());
}

TEST(Geometry, PanOfASmallPictureGrowsTheViewportAroundIt) {
    CDisplayGeometry g = Geometry(256, 256);
    g.FitToCell(512, 512);
    // The fit gives zoom 2, and ×0.25 leaves the picture at 128 screen pixels. A 4-pixel pan is
    // then 8 image pixels, and the expected rectangle reaches outside the image.
    g.ZoomBy(0.25, 512, 512); // zoom 0.5: a 128-pixel picture in the cell
    EXPECT_TRUE(g.Pan(4, 0, 512, 512).viewport);
    EXPECT_EQ(g.viewport(), (CRect{-16, -8, 256, 264}));
}

// Rotating a 64 × 32 image right swaps the displayed sides to 32 × 64 and reports only an
// orientation change. Setting code 1 again, the code it already has, reports nothing.
TEST(Geometry, OrientationCommandsMarkOnlyTheBitmap) {
    CDisplayGeometry g = Geometry(64, 32);
    const CGeometryChange change = g.ApplyOrientation(orientation::kRotateRight, false);
    EXPECT_TRUE(change.orientation);
    EXPECT_FALSE(change.viewport);
    EXPECT_EQ(g.DisplayRecord().DisplayedWidth(), 32);
    EXPECT_EQ(g.DisplayRecord().DisplayedHeight(), 64);
    EXPECT_FALSE(g.ApplyOrientation(1, true).Any());
    EXPECT_TRUE(g.ApplyOrientation(orientation::kAsStored, true).orientation);
    EXPECT_EQ(g.orientation(), 0);
}

struct SquareCase {
    CRect rect;
    CRect expected;
};

// The short side grows to match the long one, split about the middle. E.g. 10 × 4 grows by 6,
// three above and three below, while 10 × 5 grows by 5, two above and three below. A reversed
// rectangle is put in order first.
TEST(Geometry, SetViewportMakesTheRectangleSquare) {
    const SquareCase cases[] = {
        {{0, 0, 10, 4}, {0, -3, 10, 7}}, {{0, 0, 10, 5}, {0, -2, 10, 8}},  {{0, 0, 4, 10}, {-3, 0, 7, 10}},
        {{0, 0, 5, 10}, {-2, 0, 8, 10}}, {{10, 10, 0, 0}, {0, 0, 10, 10}},
    };
    for (const auto& c : cases) {
        CDisplayGeometry g = Geometry(64, 64);
        g.SetViewport(c.rect, 2.0);
        EXPECT_EQ(g.viewport(), c.expected);
        EXPECT_DOUBLE_EQ(g.zoom(), 2.0);
        EXPECT_EQ(g.DisplayRecord().displayWidth, 2 * c.expected.Width());
    }
}

// Copying the fitted state also clears the pending refit, and a second copy from the same source
// reports no change.
TEST(Geometry, CopyTakesViewportZoomOrientationAndCellSize) {
    CDisplayGeometry source = Geometry(256, 256);
    source.FitToCell(512, 512);
    source.ZoomBy(2.0, 512, 512);
    source.ApplyOrientation(orientation::kRotateRight, false);
    CDisplayGeometry target = Geometry(256, 256);
    const CGeometryChange change = target.CopyGeometryFrom(source);
    EXPECT_TRUE(change.viewport);
    EXPECT_TRUE(change.orientation);
    EXPECT_EQ(target.viewport(), source.viewport());
    EXPECT_DOUBLE_EQ(target.zoom(), source.zoom());
    EXPECT_EQ(target.orientation(), 1);
    EXPECT_EQ(target.lastCellWidth(), 512);
    EXPECT_FALSE(target.refitPending());
    EXPECT_FALSE(target.CopyGeometryFrom(source).Any());
}

// The source zoom is 2 × 2 = 4 over 1 mm pixels. The target's 2 mm pixels need zoom 8 for the same
// screen size per millimetre, and the viewport halves rounded down: 63 → 31 and 193 → 96.
TEST(Geometry, CopyRescalesToAnotherPixelSpacing) {
    CDisplayGeometry source = Geometry(256, 256, {}, {1.0, 1.0});
    source.FitToCell(512, 512);
    source.ZoomBy(2.0, 512, 512);
    ASSERT_EQ(source.viewport(), (CRect{63, 63, 193, 193}));
    CDisplayGeometry target = Geometry(128, 128, {}, {2.0, 2.0});
    target.CopyGeometryFrom(source);
    // Half the pixels at twice the size: the same field of view on the screen.
    EXPECT_DOUBLE_EQ(target.zoom(), 8.0);
    EXPECT_EQ(target.viewport(), (CRect{31, 31, 96, 96}));
    EXPECT_EQ(target.DisplayRecord().displayWidth, source.DisplayRecord().displayWidth);
}

// The copy keeps the mirror as seen on the screen. On a target rotated a quarter turn that mirror
// is stored as kFlip, and on an unrotated target it stays kMirror.
TEST(Geometry, CopiedMirrorBecomesFlipOnATransposedImage) {
    CDisplayGeometry source = Geometry(64, 64);
    source.ApplyOrientation(orientation::kMirror, true);
    CDisplayGeometry rotated = Geometry(64, 64);
    rotated.ApplyOrientation(orientation::kRotateRight, true);
    rotated.CopyGeometryFrom(source);
    EXPECT_EQ(rotated.orientation(), orientation::kFlip);
    CDisplayGeometry plain = Geometry(64, 64);
    plain.CopyGeometryFrom(source);
    EXPECT_EQ(plain.orientation(), orientation::kMirror);
}

// Pixel (30, 40) is (15, 32) mm at spacing 0.5 × 0.8. From viewport corner (10, 20) at zoom 2 it
// lands at (40, 40) unrotated, and orientation::ToDisplay places it for each code in the 200 × 200
// display.
TEST(Geometry, MapsMillimetresToTheScreenAndBackInEveryOrientation) {
    for (int code = 0; code < 8; ++code) {
        SCOPED_TRACE(code);
        CDisplayGeometry g = Geometry(200, 200, {}, {0.5, 0.8});
        g.SetViewport({10, 20, 110, 120}, 2.0);
        g.ApplyOrientation(code, true);
        const CDoublePoint mm{30 * 0.5, 40 * 0.8};
        const CPoint screen = g.ImageToScreen(mm);
        EXPECT_EQ(screen, orientation::ToDisplay(code, {40, 40}, 200, 200));
        const CDoublePoint back = g.ScreenToImage(screen);
        EXPECT_DOUBLE_EQ(back.x, mm.x);
        EXPECT_DOUBLE_EQ(back.y, mm.y);
    }
}

// The round trip must return each screen point unchanged, including negative ones, at zooms that
// do not divide evenly.
TEST(Geometry, AScreenPointComesBackFromTheImageUnchanged) {
    const double zooms[] = {0.37, 1.5625, 3.3, 10.5};
    const CPoint points[] = {{0, 0}, {5, 7}, {-13, 4}, {-1, -1}, {399, 123}, {37, -250}};
    for (const double zoom : zooms) {
        for (int code = 0; code < 8; ++code) {
            CDisplayGeometry g = Geometry(200, 200, {}, {0.5, 0.8});
            g.SetViewport({10, 20, 110, 120}, zoom);
            g.ApplyOrientation(code, true);
            for (const CPoint p : points) {
                SCOPED_TRACE(testing::Message()
                             << "zoom " << zoom << " code " << code << " point " << p.x << "," << p.y);
                EXPECT_EQ(g.ImageToScreen(g.ScreenToImage(p)), p);
            }
        }
    }
}

TEST(Geometry, ScreenPointsBecomeMillimetresWithoutSnappingToPixels) {
    // Two 300-pixel lines at right angles from one point, 3 mm pixels at zoom 10.5:
    // both are 300 / 10.5 pixels of 3 mm long, whatever pixel they start in.
    CDisplayGeometry g = Geometry(256, 256, {}, {3.0, 3.0});
    g.SetViewport({0, 0, 256, 256}, 10.5);
    // corner.x must be 100 / 10.5 pixels × 3 mm exactly, not rounded to a pixel edge.
    const CDoublePoint corner = g.ScreenToImage({100, 110});
    const CDoublePoint right = g.ScreenToImage({400, 110});
    const CDoublePoint down = g.ScreenToImage({100, 410});
    const double expected = 300 / 10.5 * 3.0;
    EXPECT_NEAR(right.x - corner.x, expected, 1e-9);
    EXPECT_NEAR(down.y - corner.y, expected, 1e-9);
    EXPECT_DOUBLE_EQ(corner.x, 100 / 10.5 * 3.0);
}

// Zero and negative spacings are each replaced by 1.
TEST(Geometry, UnusableSpacingCountsAsOneMillimetre) {
    const CDisplayGeometry g = Geometry(10, 10, {}, {0.0, -2.0});
    EXPECT_EQ(g.pixelSpacing(), (std::array<double, 2>{1.0, 1.0}));
}

} // namespace
