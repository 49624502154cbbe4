#pragma once
// The mouse drags of one image cell, without the widget: window/level, zoom and pan.
// The cell turns its mouse events into these calls and does what the answers ask
// (repaint, pass a change on to the other images, start a tracking); the drag state
// and the arithmetic of each drag live here.
//
// A left press drags by the application's mouse mode; the middle button adjusts the
// window in any mode, switching the mode to window/level until it is released; other
// buttons are not ours. While a button holds the mouse no other press starts anything.
// Window/level changes the shown image only while the mouse moves; the release passes
// the difference on. Zoom and pan work from the press: the point and the viewport it
// found, so a drag ends the same however many moves the mouse sends.

#include "display/CMouseModeModel.h"
#include "pixels/CDisplayGeometry.h"
#include "pixels/Rect.h"

class CImageState;

enum class ViewButton { None, Left, Right, Middle };

// Modifier keys held with a mouse event, as flags.
enum ViewModifier : unsigned {
    kNoModifier = 0,
    kControlModifier = 1,
    kShiftModifier = 2,
};

// The cell a drag works in: its size in device pixels and the device pixels to one
// logical pixel (the pointer moves in logical pixels, the geometry counts device ones).
struct CDragCell {
    int width = 0;
    int height = 0;
    double pixelRatio = 1.0;
};

class CViewInteraction {
public:
    enum class PressAction {
        Pass,     // not a press of ours: the widget handles it
        Consumed, // nothing happens (no image shown, or a button already holds the mouse)
        Drag,     // a drag started and holds the mouse
        Track,    // the mode tracks objects: the view starts a tracking at the point
    };
    enum class MoveAction {
        Pass,      // no drag, or no image: the widget handles it
        Unchanged, // the drag went on without changing the image
        Changed,   // the shown image changed: repaint now
    };
    // What a release asks of the view after a drag.
    enum class Propagation {
        None,
        LutDelta, // the window's difference to every other image
        Geometry, // the shown image's zoom and pan to every other image
    };
    struct CReleaseOutcome {
        bool handled = false; // false: not the button of a drag, the widget handles it
        Propagation propagation = Propagation::None;
        // For LutDelta: the centre's drop and the width's growth since the last pass.
        int centreDelta = 0;
        int widthDelta = 0;
        bool operator==(const CReleaseOutcome&) const = default;
    };
    enum class DoubleClickAction {
        Pass,          // not the left button
        ModeCleared,   // the mouse mode went back to none
        ReloadOverlay, // that, and (with Control) the overlay is read again
    };

    explicit CViewInteraction(CMouseModeModel& modes) : m_modes(modes) {}

    // `state` is the image the cell shows, or null when it shows none.
    PressAction Press(CPoint point, ViewButton button, const CImageState* state);
    MoveAction Move(CPoint point, CImageState* state, const CDragCell& cell);
    CReleaseOutcome Release(ViewButton button, CImageState* state);
    DoubleClickAction DoubleClick(ViewButton button, unsigned modifiers);

    // The next window difference counts from this image's window (a new image shown,
    // its window reset).
    void TakeWindowFrom(const CImageState& state);

    // The button that holds the mouse for a drag, or none.
    ViewButton Captured() const { return m_captured; }

private:
    void StartLutDrag(CPoint point, const CImageState& state);
    void StartGeometryDrag(CPoint point, const CImageState* state);
    CReleaseOutcome EndLutDrag(const CImageState* state);

    CMouseModeModel& m_modes;
    // The press point of a drag; zoom and pan also keep the image and its geometry
    // at the press (the image is only compared, never reached through the pointer).
    CPoint m_start;
    const CImageState* m_startState = nullptr;
    CViewportRecord m_startView;
    // The mode a middle-button drag replaced, back on release.
    MouseMode m_savedMode = MouseMode::None;
    // The window last passed on; the next difference counts from it.
    int m_startCentre = 0;
    int m_startWidth = 0;
    ViewButton m_captured = ViewButton::None;
};
