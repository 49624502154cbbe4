#pragma once
// The cursors of the mouse modes: window/level (152), zoom (153), pan (150) and clip
// (155) from the resources, the cross for measurements and statistics, the arrow for
// none.

#include <QCursor>

enum class MouseMode : int;

QCursor CursorForMode(MouseMode mode);
