/*
 * Holds the constant tables of an image cell's keys, drawing keys, mouse actions and mouse-mode
 * help, and the lookups over them. Each lookup is a linear search in table order that returns the
 * first match, or a fallback when nothing matches. The accessors hand out spans or pointers into
 * these static tables, which stay valid for the whole run of the program.
 */
#include "display/widgets/ViewKeys.h"

#include <array>

namespace {

// A key with no modifiers. Because FindViewKey compares modifiers exactly, such an entry matches
// only a key pressed without Shift, Ctrl or Alt (the keypad aside).
constexpr QKeyCombination Plain(Qt::Key key) {
    return QKeyCombination(key);
}

// A number key selects the window preset of the same number. The browse field keeps its default.
constexpr CViewKey Digit(Qt::Key key, int preset) {
    return {Plain(key), ViewKeyAction::Preset, "the window of that number in the image's Window list",
            BrowseOp::Right, preset};
}

// Order matters twice. The help lists entries in this order, and FindViewKey returns the first
// entry equal to the key, so only the earlier of two equal combinations could ever be reached.
const CViewKey kViewKeys[] = {
    {Plain(Qt::Key_Right), ViewKeyAction::Browse, "next image", BrowseOp::Right},
    {Plain(Qt::Key_Left), ViewKeyAction::Browse, "previous image", BrowseOp::Left},
    {Plain(Qt::Key_Down), ViewKeyAction::Browse, "next row of cells", BrowseOp::Down},
    {Plain(Qt::Key_Up), ViewKeyAction::Browse, "previous row of cells", BrowseOp::Up},
    {Plain(Qt::Key_PageDown), ViewKeyAction::Browse, "next page of cells", BrowseOp::PageDown},
    {Plain(Qt::Key_PageUp), ViewKeyAction::Browse, "previous page of cells", BrowseOp::PageUp},
    {Plain(Qt::Key_Home), ViewKeyAction::Browse, "first image", BrowseOp::Home},
    {Plain(Qt::Key_End), ViewKeyAction::Browse, "last image", BrowseOp::End},
    Digit(Qt::Key_1, 1),
    Digit(Qt::Key_2, 2),
    Digit(Qt::Key_3, 3),
    Digit(Qt::Key_4, 4),
    Digit(Qt::Key_5, 5),
    Digit(Qt::Key_6, 6),
    Digit(Qt::Key_7, 7),
    Digit(Qt::Key_8, 8),
    Digit(Qt::Key_9, 9),
    {Plain(Qt::Key_0), ViewKeyAction::Preset, "back to the image's own first window", BrowseOp::Right, 0},
    {Plain(Qt::Key_I), ViewKeyAction::Invert, "invert the grey levels of the series"},
    {Plain(Qt::Key_Space), ViewKeyAction::Cine,
     "play the series in the cell from its image on, looping; again: stop"},
    {Plain(Qt::Key_Plus), ViewKeyAction::CineFaster, "while playing: one image per second faster"},
    {QKeyCombination(Qt::ShiftModifier, Qt::Key_Plus), ViewKeyAction::CineFaster,
     "while playing: one image per second faster", BrowseOp::Right, 0, false},
    {Plain(Qt::Key_Equal), ViewKeyAction::CineFaster, "while playing: one image per second faster"},
    {Plain(Qt::Key_Minus), ViewKeyAction::CineSlower, "while playing: one image per second slower"},
    {Plain(Qt::Key_F), ViewKeyAction::Fit, "fit the image to its cell"},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_1), ViewKeyAction::ActualPixels,
     "one image pixel to one screen pixel"},
};

// Return and Enter are both listed, so the main keyboard and the keypad give the same TrackKey.
constexpr CTrackingKey kTrackingKeys[] = {
    {Qt::Key_Escape, TrackKey::Escape, "cancel the drawing; in a text note's box: discard the note"},
    {Qt::Key_Delete, TrackKey::Delete, "cancel the drawing"},
    {Qt::Key_Return, TrackKey::Enter, "in a text note's box: a new line"},
    {Qt::Key_Enter, TrackKey::Enter, "in a text note's box: a new line"},
};

// These entries are text for the help only; no lookup here maps a mouse event to them.
constexpr CViewMouseAction kMouseActions[] = {
    {"middle button drag", "window/level, whatever the tool"},
    {"right click", "the cell's menu (tools, Window list); while drawing: cancel the drawing"},
    {"double click", "without a tool: this image alone (again: the cells as before); with a tool: no tool"},
    {"Ctrl+double click", "no tool, and the text overlay read again"},
};

// A mode that is not listed, MouseMode::None among them, gets a null pointer from
// FindMouseModeHelp.
constexpr CMouseModeHelp kModeHelp[] = {
    {MouseMode::Lut, "Window/level", "drag: brightness (up and down) and contrast (left and right)"},
    {MouseMode::Zoom, "Zoom", "drag up and down: zoom"},
    {MouseMode::Pan, "Pan", "drag: move the image"},
    {MouseMode::Angle, "Measure > Angle", "three clicks: one arm's end, the vertex, the other arm's end"},
    {MouseMode::Distance, "Measure > Distance", "drag from one end to the other: a distance in millimetres"},
    {MouseMode::Text, "Measure > Text", "click: a box for a note; type, then click outside it"},
    {MouseMode::Arrow, "Measure > Arrow", "drag from the tail to the head: an arrow"},
    {MouseMode::ClipRectangle, "Clip > Rectangular", "drag: show only this rectangle"},
    {MouseMode::ClipCircle, "Clip > Circular", "drag: show only this circle"},
    {MouseMode::ClipManual, "Clip > Manual",
     "a click for each corner, a double click to end: show only this outline"},
    {MouseMode::StatisticRectangle, "Statistic > Rectangular",
     "drag: average and standard deviation inside a rectangle"},
    {MouseMode::StatisticOval, "Statistic > Oval", "drag: average and standard deviation inside an oval"},
    {MouseMode::StatisticManual, "Statistic > Manual",
     "a click for each corner, a double click to end: average and standard deviation inside"},
};

} // namespace

std::span<const CViewKey> ViewKeys() {
    return kViewKeys;
}

const CViewKey* FindViewKey(QKeyCombination key) {
    // The keypad modifier is cleared before comparing, so keypad 5 matches Qt::Key_5 (preset 5)
    // and keypad plus matches the Key_Plus row. Every other modifier must match exactly: Ctrl+1
    // finds ActualPixels, while Ctrl+Alt+F finds nothing.
    const QKeyCombination wanted(key.keyboardModifiers() & ~Qt::KeypadModifier, key.key());
    for (const CViewKey& binding : kViewKeys)
        if (binding.key == wanted)
            return &binding;
    return nullptr;
}

std::optional<BrowseOp> BrowseOpOfKey(int key) {
    // The combination is built without modifiers, so only Plain rows can match. Bindings that are
    // not Browse, such as the digits or F, answer none.
    const CViewKey* binding = FindViewKey(QKeyCombination(static_cast<Qt::Key>(key)));
    if (binding == nullptr || binding->action != ViewKeyAction::Browse)
        return std::nullopt;
    return binding->browse;
}

std::span<const CTrackingKey> TrackingKeys() {
    return kTrackingKeys;
}

// This is a linear search over the four rows. Any key not among them gives TrackKey::Other.
TrackKey TrackKeyOf(int key) {
    for (const CTrackingKey& binding : kTrackingKeys)
        if (binding.key == key)
            return binding.trackKey;
    return TrackKey::Other;
}

std::span<const CViewMouseAction> ViewMouseActions() {
    return kMouseActions;
}

// This returns the first entry for the mode, pointing into the static table.
const CMouseModeHelp* FindMouseModeHelp(MouseMode mode) {
    for (const CMouseModeHelp& help : kModeHelp)
        if (help.mode == mode)
            return &help;
    return nullptr;
}
