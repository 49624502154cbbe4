#pragma once
// The keys and mouse actions of an image cell, in one table each: the view dispatches
// its keys from these tables and Help > Keyboard and Mouse lists them, so that what the
// help says and what the keys do cannot part.

#include <QKeyCombination>

#include <optional>
#include <span>

#include "annotate/TrackTypes.h"
#include "display/CBrowseModel.h"
#include "display/CMouseModeModel.h"

// What a key of an image cell does.
enum class ViewKeyAction {
    Browse,       // the series window browses by `browse`
    Preset,       // the window `preset` of the image's window list (0: its own first window)
    Invert,       // toggles the inversion of the series
    Fit,          // fits the image to its cell
    ActualPixels, // one image pixel to one screen pixel
    Cine,         // plays the series from the cell's image, or stops
    CineFaster,   // while playing, one image per second faster
    CineSlower,   // while playing, one image per second slower
};

struct CViewKey {
    QKeyCombination key;
    ViewKeyAction action;
    const char* does;
    BrowseOp browse = BrowseOp::Right;
    int preset = 0;
    // False for a second key of an action that the help does not show again (Shift with
    // "+", which some keyboards need to type it).
    bool listed = true;
};

// A key while a measurement, statistic region or clip is being drawn: the drawing takes
// every key, and these mean something to it.
struct CTrackingKey {
    Qt::Key key;
    TrackKey trackKey;
    const char* does;
};

// A mouse action of an image cell.
struct CViewMouseAction {
    const char* mouse;
    const char* does;
};

// Every key of an image cell, in the order the help lists them.
std::span<const CViewKey> ViewKeys();
// The binding of a key (the keypad's keys count as the others); none for a key the cell
// leaves to its window.
const CViewKey* FindViewKey(QKeyCombination key);
// The browsing operation of a key without modifiers; none for other keys.
std::optional<BrowseOp> BrowseOpOfKey(int key);

std::span<const CTrackingKey> TrackingKeys();
// The drawing's meaning of a key; TrackKey::Other for the keys it gives no meaning.
TrackKey TrackKeyOf(int key);

// The mouse actions of a cell that hold in every mode.
std::span<const CViewMouseAction> ViewMouseActions();
// A mouse mode as the help names it, and what the left button does in it.
struct CMouseModeHelp {
    MouseMode mode;
    const char* tool;
    const char* does;
};
// None for MouseMode::None.
const CMouseModeHelp* FindMouseModeHelp(MouseMode mode);
