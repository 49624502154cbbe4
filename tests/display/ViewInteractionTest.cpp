// The image cell's drags without a widget: window/level, zoom and pan, the buttons and
// the mouse mode they follow, and what each release asks the cell to pass on.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

#include "display/CImageState.h"
#include "display/CMouseModeModel.h"
#include "display/CViewInteraction.h"
#include "tests/support/DisplayFixtures.h"
#include "tests/support/CRecordingUiServices.h"

// Failures show the outcome, not its bytes.
void PrintTo(const CViewInteraction::CReleaseOutcome& outcome, std::ostream* os) {
    *os << "{handled " << outcome.handled << ", propagation " << static_cast<int>(outcome.propagation)
        << ", centre " << outcome.centreDelta << ", width " << outcome.widthDelta << "}";
}

namespace {

using Press = CViewInteraction::PressAction;
using Move = CViewInteraction::MoveAction;
using Outcome = CViewInteraction::CReleaseOutcome;
using Propagation = CViewInteraction::Propagation;

class ViewInteraction : public testing::Test {
protected:
    // A square image of `size` pixels with the window 1000 / 500, fitted to `cell`.
    CImageState& Build(int size, const CDragCell& cell) {
        authoring::ImageParams params;
        params.rows = params.columns = size;
        params.windowCenter = 1000;
        params.windowWidth = 500;
        m_images.push_back(displaytest::Load(authoring::MakeImageDataSet(params)));
        m_states.push_back(std::make_unique<CImageState>(*m_images.back(), m_ui, m_weights));
        (void)m_states.back()->FitToCell(cell.width, cell.height);
        return *m_states.back();
    }

    CMouseModeModel modes;
    CViewInteraction drag{modes};

private:
    CRecordingUiServices m_ui;
    CubicWeightCache m_weights;
    std::vector<std::unique_ptr<dcm::CDicomImage>> m_images;
    std::vector<std::unique_ptr<CImageState>> m_states;
};

constexpr CDragCell kCell{320, 320, 1.0};

// Window/level: up raises the centre, right widens the window, both counted from the
// press; the release passes on the centre's drop and the width's growth.
struct WindowCase {
    const char* name;
    MouseMode mode;
    ViewButton button;
    CPoint press;
    std::vector<CPoint> moves;
    int centre; // after the moves
    int width;
    Outcome release;
    MouseMode after; // the mode once released
};

const WindowCase kWindowCases[] = {
    {"left button in window/level mode",
     MouseMode::Lut,
     ViewButton::Left,
     {50, 50},
     {{60, 30}},
     1020,
     510,
     {true, Propagation::LutDelta, -20, 10},
     MouseMode::Lut},
    {"middle button in a measuring mode",
     MouseMode::Distance,
     ViewButton::Middle,
     {50, 50},
     {{50, 40}},
     1010,
     500,
     {true, Propagation::LutDelta, -10, 0},
     MouseMode::Distance},
    {"middle button in zoom mode",
     MouseMode::Zoom,
     ViewButton::Middle,
     {10, 10},
     {{0, 0}, {25, -5}},
     1015,
     515,
     {true, Propagation::LutDelta, -15, 15},
     MouseMode::Zoom},
    {"middle button in window/level mode",
     MouseMode::Lut,
     ViewButton::Middle,
     {10, 10},
     {{5, 20}},
     990,
     495,
     {true, Propagation::LutDelta, 10, -5},
     MouseMode::Lut},
    {"every move counts from the press",
     MouseMode::Lut,
     ViewButton::Left,
     {50, 50},
     {{70, 70}, {0, 0}, {45, 60}},
     990,
     495,
     {true, Propagation::LutDelta, 10, -5},
     MouseMode::Lut},
    // A width below one is refused: the image keeps the last window it took.
    {"a window the image refuses",
     MouseMode::Lut,
     ViewButton::Left,
     {50, 50},
     {{45, 50}, {-460, 50}},
     1000,
     495,
     {true, Propagation::LutDelta, 0, -5},
     MouseMode::Lut},
};

TEST_F(ViewInteraction, WindowDragsChangeTheShownImageAndPassTheDifferenceOnRelease) {
    for (const WindowCase& c : kWindowCases) {
        SCOPED_TRACE(c.name);
        CImageState& state = Build(16, kCell);
        modes.Set(c.mode);
        ASSERT_EQ(drag.Press(c.press, c.button, &state), Press::Drag);
        EXPECT_EQ(drag.Captured(), c.button);
        EXPECT_EQ(modes.Get(), MouseMode::Lut);
        for (const CPoint point : c.moves)
            (void)drag.Move(point, &state, kCell);
        EXPECT_EQ(state.lut().centre(), c.centre);
        EXPECT_EQ(state.lut().width(), c.width);
        EXPECT_EQ(drag.Release(c.button, &state), c.release);
        EXPECT_EQ(drag.Captured(), ViewButton::None);
        EXPECT_EQ(modes.Get(), c.after);
        // A move without a button held is not a drag.
        EXPECT_EQ(drag.Move({0, 0}, &state, kCell), Move::Pass);
        EXPECT_EQ(state.lut().centre(), c.centre);
    }
}

TEST_F(ViewInteraction, AWindowMoveAnswersWhetherTheImageChanged) {
    CImageState& state = Build(16, kCell);
    modes.Set(MouseMode::Lut);
    ASSERT_EQ(drag.Press({50, 50}, ViewButton::Left, &state), Press::Drag);
    EXPECT_EQ(drag.Move({50, 50}, &state, kCell), Move::Unchanged);
    EXPECT_EQ(drag.Move({51, 50}, &state, kCell), Move::Changed);
    EXPECT_EQ(drag.Move({51, 50}, &state, kCell), Move::Unchanged);
    EXPECT_EQ(drag.Move({-500, 50}, &state, kCell), Move::Unchanged); // refused
    EXPECT_EQ(drag.Move({51, 50}, nullptr, kCell), Move::Pass);       // the cell shows no image
}

// Zoom and pan work from the press and its viewport; the release passes the geometry on.
// Pan moves count device pixels: the logical move times the pixel ratio, rounded half up.
struct GeometryCase {
    const char* name;
    MouseMode mode;
    CDragCell cell;
    int imageSize;
    CPoint press;
    std::vector<CPoint> moves;
    int panX; // the pan from the press, device pixels
    int panY;
    double zoomFactor; // the zoom from the press
};

const GeometryCase kGeometryCases[] = {
    {"pan", MouseMode::Pan, {64, 64, 1.0}, 64, {40, 50}, {{43, 48}}, 3, -2, 1.0},
    {"pan, every move from the press",
     MouseMode::Pan,
     {64, 64, 1.0},
     64,
     {40, 50},
     {{0, 0}, {60, 10}, {43, 48}},
     3,
     -2,
     1.0},
    {"pan at two device pixels to one", MouseMode::Pan, {64, 64, 2.0}, 64, {40, 50}, {{43, 48}}, 6, -4, 1.0},
    {"pan rounds halves up", MouseMode::Pan, {64, 64, 1.5}, 64, {40, 50}, {{43, 47}}, 5, -4, 1.0},
    {"zoom in, ten pixels up", MouseMode::Zoom, {320, 320, 1.0}, 64, {50, 100}, {{50, 90}}, 0, 0, 1.1},
    {"zoom in, six pixels a step",
     MouseMode::Zoom,
     {320, 320, 1.0},
     64,
     {100, 200},
     {{100, 190}, {100, 140}},
     0,
     0,
     1.1 * 1.1 * 1.1 * 1.1 * 1.1 * 1.1 * 1.1 * 1.1 * 1.1 * 1.1},
    {"zoom out, down", MouseMode::Zoom, {320, 320, 1.0}, 64, {100, 100}, {{100, 112}}, 0, 0, 1 / 1.1 / 1.1},
    {"no zoom within five pixels", MouseMode::Zoom, {320, 320, 1.0}, 64, {100, 100}, {{100, 95}}, 0, 0, 1.0},
};

TEST_F(ViewInteraction, ZoomAndPanDragsWorkFromThePressAndPassTheGeometryOnRelease) {
    for (const GeometryCase& c : kGeometryCases) {
        SCOPED_TRACE(c.name);
        CImageState& state = Build(c.imageSize, c.cell);
        CImageState& expected = Build(c.imageSize, c.cell);
        const CViewportRecord pressed = state.Geometry().ViewportRecord();
        modes.Set(c.mode);
        ASSERT_EQ(drag.Press(c.press, ViewButton::Left, &state), Press::Drag);
        for (const CPoint point : c.moves)
            (void)drag.Move(point, &state, c.cell);
        if (c.mode == MouseMode::Pan) {
            (void)expected.PanFrom(pressed, c.panX, c.panY, c.cell.width, c.cell.height);
            EXPECT_EQ(state.Geometry().ViewportRecord(), expected.Geometry().ViewportRecord());
        } else {
            EXPECT_NEAR(state.Geometry().zoom(), pressed.zoom * c.zoomFactor, 1e-9);
        }
        EXPECT_EQ(state.lut().centre(), 1000);
        EXPECT_EQ(drag.Release(ViewButton::Left, &state), (Outcome{true, Propagation::Geometry}));
        EXPECT_EQ(modes.Get(), c.mode);
    }
}

TEST_F(ViewInteraction, APanOfHalfADevicePixelUpRoundsTowardsTheNextPixel) {
    // The rounding the pan row above relies on: -4.5 goes to -4, not -5.
    CImageState& a = Build(64, {64, 64, 1.0});
    CImageState& b = Build(64, {64, 64, 1.0});
    const CViewportRecord start = a.Geometry().ViewportRecord();
    (void)a.PanFrom(start, 5, -4, 64, 64);
    (void)b.PanFrom(start, 5, -5, 64, 64);
    EXPECT_NE(a.Geometry().ViewportRecord(), b.Geometry().ViewportRecord());
}

TEST_F(ViewInteraction, ADragGoesOnFromTheImageTheCellShowsNow) {
    CImageState& first = Build(64, {64, 64, 1.0});
    CImageState& second = Build(64, {64, 64, 1.0});
    CImageState& expected = Build(64, {64, 64, 1.0});
    (void)second.PanFrom(second.Geometry().ViewportRecord(), 10, 0, 64, 64);
    (void)expected.PanFrom(expected.Geometry().ViewportRecord(), 10, 0, 64, 64);
    const CViewportRecord untouched = first.Geometry().ViewportRecord();
    modes.Set(MouseMode::Pan);
    ASSERT_EQ(drag.Press({40, 50}, ViewButton::Left, &first), Press::Drag);
    // Another image in the cell: the drag starts again where the pointer is, on it.
    EXPECT_EQ(drag.Move({45, 50}, &second, {64, 64, 1.0}), Move::Unchanged);
    EXPECT_EQ(drag.Move({48, 53}, &second, {64, 64, 1.0}), Move::Changed);
    (void)expected.PanFrom(expected.Geometry().ViewportRecord(), 3, 3, 64, 64);
    EXPECT_EQ(second.Geometry().ViewportRecord(), expected.Geometry().ViewportRecord());
    EXPECT_EQ(first.Geometry().ViewportRecord(), untouched);
    EXPECT_EQ(drag.Release(ViewButton::Left, &second), (Outcome{true, Propagation::Geometry}));

    // A window drag counts from the window it was given last.
    CImageState& third = Build(16, kCell);
    ASSERT_TRUE(third.SetWindow(300, 200, false));
    modes.Set(MouseMode::Lut);
    ASSERT_EQ(drag.Press({50, 50}, ViewButton::Left, &first), Press::Drag);
    drag.TakeWindowFrom(third);
    (void)drag.Move({60, 40}, &third, kCell);
    EXPECT_EQ(third.lut().centre(), 310);
    EXPECT_EQ(third.lut().width(), 210);
    EXPECT_EQ(first.lut().centre(), 1000);
    EXPECT_EQ(drag.Release(ViewButton::Left, &third), (Outcome{true, Propagation::LutDelta, -10, 10}));
}

// Which press starts what, by mode and button.
struct PressCase {
    MouseMode mode;
    ViewButton button;
    Press action;
};

const PressCase kPressCases[] = {
    {MouseMode::Lut, ViewButton::Left, Press::Drag},
    {MouseMode::Zoom, ViewButton::Left, Press::Drag},
    {MouseMode::Pan, ViewButton::Left, Press::Drag},
    {MouseMode::None, ViewButton::Left, Press::Track}, // the objects already there
    {MouseMode::Distance, ViewButton::Left, Press::Track},
    {MouseMode::Text, ViewButton::Left, Press::Track},
    {MouseMode::ClipRectangle, ViewButton::Left, Press::Track},
    {MouseMode::StatisticManual, ViewButton::Left, Press::Track},
    {MouseMode::Lut, ViewButton::Right, Press::Pass}, // the context menu's
    {MouseMode::Zoom, ViewButton::Right, Press::Pass},
    {MouseMode::Distance, ViewButton::Right, Press::Pass},
    {MouseMode::Lut, ViewButton::None, Press::Pass},
    {MouseMode::Pan, ViewButton::Middle, Press::Drag},
    {MouseMode::None, ViewButton::Middle, Press::Drag},
};

TEST_F(ViewInteraction, PressesStartADragATrackingOrNothingByModeAndButton) {
    CImageState& state = Build(16, kCell);
    for (const PressCase& c : kPressCases) {
        SCOPED_TRACE(testing::Message()
                     << "mode " << static_cast<int>(c.mode) << " button " << static_cast<int>(c.button));
        modes.Set(c.mode);
        EXPECT_EQ(drag.Press({50, 50}, c.button, &state), c.action);
        const bool drags = c.action == Press::Drag;
        EXPECT_EQ(drag.Captured(), drags ? c.button : ViewButton::None);
        EXPECT_EQ(modes.Get(), c.button == ViewButton::Middle ? MouseMode::Lut : c.mode);
        EXPECT_EQ(drag.Release(c.button, &state).handled, drags);
        EXPECT_EQ(modes.Get(), c.mode);
    }
    // A cell that shows no image takes every press and starts nothing.
    modes.Set(MouseMode::Lut);
    EXPECT_EQ(drag.Press({50, 50}, ViewButton::Middle, nullptr), Press::Consumed);
    EXPECT_EQ(drag.Press({50, 50}, ViewButton::Right, nullptr), Press::Consumed);
    EXPECT_EQ(drag.Captured(), ViewButton::None);
}

TEST_F(ViewInteraction, WhileAButtonHoldsTheMouseOtherButtonsDoNothing) {
    CImageState& state = Build(16, kCell);
    modes.Set(MouseMode::Distance);
    ASSERT_EQ(drag.Press({50, 50}, ViewButton::Middle, &state), Press::Drag);
    EXPECT_EQ(drag.Press({20, 20}, ViewButton::Left, &state), Press::Consumed);
    EXPECT_EQ(drag.Press({20, 20}, ViewButton::Middle, &state), Press::Consumed); // the press point stays
    EXPECT_EQ(drag.Release(ViewButton::Left, &state), Outcome{});
    EXPECT_EQ(drag.Captured(), ViewButton::Middle);
    (void)drag.Move({50, 45}, &state, kCell);
    EXPECT_EQ(state.lut().centre(), 1005);
    EXPECT_EQ(drag.Release(ViewButton::Middle, &state), (Outcome{true, Propagation::LutDelta, -5, 0}));
    EXPECT_EQ(modes.Get(), MouseMode::Distance); // not the window/level mode the middle press saw
}

TEST_F(ViewInteraction, AModeChosenDuringAMiddleDragStays) {
    CImageState& state = Build(64, kCell);
    const CViewportRecord fitted = state.Geometry().ViewportRecord();
    // A zoom click first: the image is the one a geometry drag last started on.
    modes.Set(MouseMode::Zoom);
    ASSERT_EQ(drag.Press({50, 50}, ViewButton::Left, &state), Press::Drag);
    ASSERT_TRUE(drag.Release(ViewButton::Left, &state).handled);
    modes.Set(MouseMode::Distance);
    ASSERT_EQ(drag.Press({50, 50}, ViewButton::Middle, &state), Press::Drag);
    (void)drag.Move({50, 40}, &state, kCell);
    modes.Set(MouseMode::Zoom);
    // Zoom and pan are left-button drags: the middle button moves nothing now.
    EXPECT_EQ(drag.Move({50, 0}, &state, kCell), Move::Unchanged);
    EXPECT_EQ(state.Geometry().ViewportRecord(), fitted);
    // Nothing is passed on and the mode the press replaced does not come back.
    EXPECT_EQ(drag.Release(ViewButton::Middle, &state), (Outcome{true, Propagation::None}));
    EXPECT_EQ(modes.Get(), MouseMode::Zoom);
    EXPECT_EQ(state.lut().centre(), 1010);
}

TEST_F(ViewInteraction, AReleaseWithoutAnImageEndsTheDragAndPassesNothing) {
    CImageState& state = Build(16, kCell);
    for (const ViewButton button : {ViewButton::Left, ViewButton::Middle}) {
        modes.Set(MouseMode::Pan);
        ASSERT_EQ(drag.Press({50, 50}, button, &state), Press::Drag);
        EXPECT_EQ(drag.Release(button, nullptr), (Outcome{true, Propagation::None}));
        EXPECT_EQ(drag.Captured(), ViewButton::None);
        EXPECT_EQ(modes.Get(), MouseMode::Pan);
    }
}

TEST_F(ViewInteraction, ALeftDoubleClickEndsTheModeAndWithControlReloadsTheOverlay) {
    using Double = CViewInteraction::DoubleClickAction;
    modes.Set(MouseMode::Zoom);
    EXPECT_EQ(drag.DoubleClick(ViewButton::Right, kControlModifier), Double::Pass);
    EXPECT_EQ(drag.DoubleClick(ViewButton::Middle, kNoModifier), Double::Pass);
    EXPECT_EQ(modes.Get(), MouseMode::Zoom);
    EXPECT_EQ(drag.DoubleClick(ViewButton::Left, kNoModifier), Double::ModeCleared);
    EXPECT_EQ(modes.Get(), MouseMode::None);
    modes.Set(MouseMode::Angle);
    EXPECT_EQ(drag.DoubleClick(ViewButton::Left, kControlModifier), Double::ReloadOverlay);
    EXPECT_EQ(modes.Get(), MouseMode::None);
}

} // namespace
