#pragma once
// The mouse wheel over an image cell, without the widget: turns of the wheel added up
// into notches (a notch is 120 units; smooth wheels and touch pads send smaller steps)
// and what the notches do. Without a modifier a notch browses one image, with Shift one
// page, with Control it zooms by 10 % about the pointer. Turning the wheel towards the
// user goes forward through the series (the next image, the next page) and zooms out.

#include "display/CViewInteraction.h"

enum class WheelAction { None, Browse, Page, Zoom };

struct CWheelOutcome {
    WheelAction action = WheelAction::None;
    // Whole notches: positive towards the user (forward, zoom out), negative away.
    int notches = 0;
    bool operator==(const CWheelOutcome&) const = default;
};

// What the wheel does with a modifier held, in order of precedence (Control before Shift);
// the help lists the same table.
struct CWheelBinding {
    unsigned modifier; // a ViewModifier flag; kNoModifier matches any turn
    WheelAction action;
    const char* mouse;
    const char* does;
};
inline constexpr CWheelBinding kWheelBindings[] = {
    {kControlModifier, WheelAction::Zoom, "Ctrl+wheel",
     "zoom 10 % a notch about the pointer (away from you: in), for every image"},
    {kShiftModifier, WheelAction::Page, "Shift+wheel", "next page of cells (towards you), previous (away)"},
    {kNoModifier, WheelAction::Browse, "wheel", "next image (a notch towards you), previous image (away)"},
};

class CWheelModel final {
public:
    static constexpr int kNotch = 120;
    static constexpr double kZoomPerNotch = 1.1;

    // One wheel event: `angleDelta` as the toolkit reports it (positive away from the
    // user), `modifiers` the ViewModifier flags held. A change of modifier starts the
    // sum anew, so that a half notch of browsing never completes a zoom.
    CWheelOutcome Turn(int angleDelta, unsigned modifiers);

    // The zoom factor of `notches` (as answered for Zoom): away from the user zooms in.
    static double ZoomFactor(int notches);

private:
    WheelAction m_summing = WheelAction::None;
    int m_remainder = 0;
};
