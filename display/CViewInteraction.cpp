/*
 * Holds the drag state of one image cell, and the cell calls it press, moves, then release. Press
 * picks a window/level or geometry drag from the button and the current mouse mode, and records
 * which button holds the mouse. Each Move recomputes the image from the values saved at the press,
 * not from the previous move. Release frees the button and reports what to pass on to the other
 * images. The saved window centre and width serve two purposes: they are the base of a drag and
 * the base of the next reported difference, so EndLutDrag measures them and then moves them
 * forward.
 */
#include "display/CViewInteraction.h"

#include "display/CImageState.h"
#include "pixels/Rounding.h"

// Reads the window straight from the image's LUT, so a later EndLutDrag measures only changes made
// after this call.
void CViewInteraction::TakeWindowFrom(const CImageState& state) {
    m_startCentre = state.lut().centre();
    m_startWidth = state.lut().width();
}

void CViewInteraction::StartLutDrag(CPoint point, const CImageState& state) {
    m_start = point;
    TakeWindowFrom(state);
}

void CViewInteraction::StartGeometryDrag(CPoint point, const CImageState* state) {
    m_start = point;
    m_startState = state;
    if (state)
        m_startView = state->Geometry().ViewportRecord();
}

// With no image the release still counts as handled, with nothing to pass on. For example, a start
// of centre 40 and width 400 that ends at centre 30 and width 450 gives centreDelta 10 and
// widthDelta 50. The base then becomes 30 and 450.
CViewInteraction::CReleaseOutcome CViewInteraction::EndLutDrag(const CImageState* state) {
    CReleaseOutcome outcome{true};
    if (!state)
        return outcome;
    const int centre = state->lut().centre();
    const int width = state->lut().width();
    outcome.propagation = Propagation::LutDelta;
    outcome.centreDelta = m_startCentre - centre;
    outcome.widthDelta = width - m_startWidth;
    m_startCentre = centre;
    m_startWidth = width;
    return outcome;
}

CViewInteraction::PressAction CViewInteraction::Press(CPoint point, ViewButton button,
                                                      const CImageState* state) {
    // A held button blocks every later press, so a second press cannot overwrite the mode saved by
    // a running middle drag.
    if (!state || m_captured != ViewButton::None)
        return PressAction::Consumed;
    if (button == ViewButton::Middle) {
        // The middle button adjusts the window in any mode.
        m_savedMode = m_modes.Get();
        m_modes.Set(MouseMode::Lut);
        StartLutDrag(point, *state);
        m_captured = ViewButton::Middle;
        return PressAction::Drag;
    }
    // Right and any other button fall through to the widget untouched.
    if (button != ViewButton::Left)
        return PressAction::Pass;
    switch (m_modes.Get()) {
    case MouseMode::Zoom:
    case MouseMode::Pan:
        StartGeometryDrag(point, state);
        m_captured = ViewButton::Left;
        return PressAction::Drag;
    case MouseMode::Lut:
        StartLutDrag(point, *state);
        m_captured = ViewButton::Left;
        return PressAction::Drag;
    default:
        // Measurements, statistics, clips, and in mode 0 the objects already there.
        return PressAction::Track;
    }
}

CViewInteraction::MoveAction CViewInteraction::Move(CPoint point, CImageState* state, const CDragCell& cell) {
    if (m_captured == ViewButton::None || !state)
        return MoveAction::Pass;
    bool changed = false;
    switch (m_modes.Get()) {
    // The centre moves against the vertical motion and the width grows with the horizontal one.
    // Moving 10 up from the press (point.y - m_start.y = -10) raises the centre by 10, and moving
    // 20 right widens the window by 20.
    case MouseMode::Lut:
        // This image only; the others follow on release.
        changed = state->SetWindow(m_startCentre - (point.y - m_start.y),
                                   m_startWidth + (point.x - m_start.x), false);
        break;
    case MouseMode::Zoom:
    case MouseMode::Pan:
        // A middle drag never saved a geometry start, so it does nothing here even if the mode was
        // switched to zoom or pan during it.
        if (m_captured != ViewButton::Left)
            break;
        // Restarting makes the current point and the new image's viewport the base, so the drag
        // goes on without a jump.
        if (state != m_startState)
            StartGeometryDrag(point, state); // the cell shows another image since the press
        if (m_modes.Get() == MouseMode::Zoom) {
            // The factor comes from the upward distance since the press and the zoom found at the
            // press, so it depends only on the total motion.
            const double factor =
                MouseZoomDragFactor(m_start.y - point.y, m_startView.zoom, cell.width, cell.height);
            changed = state->ZoomFrom(m_startView, factor, cell.width, cell.height);
        } else {
            // The pointer moves in logical pixels and the pan needs device pixels. For example, 7
            // logical pixels at pixelRatio 1.5 is 10.5, which Rnd turns into 11.
            changed = state->PanFrom(m_startView, Rnd((point.x - m_start.x) * cell.pixelRatio),
                                     Rnd((point.y - m_start.y) * cell.pixelRatio), cell.width, cell.height);
        }
        break;
    default:
        break;
    }
    // A held button in a mode that does not drag yields Unchanged, so the widget does not take the
    // event back.
    return changed ? MoveAction::Changed : MoveAction::Unchanged;
}

CViewInteraction::CReleaseOutcome CViewInteraction::Release(ViewButton button, CImageState* state) {
    // A release of any button other than the held one returns a default outcome with handled
    // false.
    if (button != m_captured || m_captured == ViewButton::None)
        return {};
    // The capture is cleared before every return below, so no path leaves the mouse held.
    m_captured = ViewButton::None;
    if (button == ViewButton::Middle) {
        // A mode chosen during the drag stays.
        if (m_modes.Get() != MouseMode::Lut)
            return {true};
        const CReleaseOutcome outcome = EndLutDrag(state);
        m_modes.Set(m_savedMode);
        return outcome;
    }
    if (!state)
        return {true};
    switch (m_modes.Get()) {
    case MouseMode::Lut:
        return EndLutDrag(state);
    case MouseMode::Zoom:
    case MouseMode::Pan:
        // Geometry passes on the whole zoom and pan, not a difference.
        return {true, Propagation::Geometry};
    default:
        return {true};
    }
}

CViewInteraction::DoubleClickAction CViewInteraction::DoubleClick(ViewButton button, unsigned modifiers) {
    if (button != ViewButton::Left)
        return DoubleClickAction::Pass;
    // The mode is cleared whatever the modifiers are. Control only adds the overlay reload to the
    // answer.
    m_modes.Set(MouseMode::None);
    return (modifiers & kControlModifier) != 0 ? DoubleClickAction::ReloadOverlay
                                               : DoubleClickAction::ModeCleared;
}
