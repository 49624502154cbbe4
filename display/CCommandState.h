#pragma once
// What an update handler says about a command before a menu or tool bar shows it:
// the document answers it as the command router does, so it has no Qt in it.

struct CCommandState {
    bool enabled = false;
    bool checked = false;
    bool operator==(const CCommandState&) const = default;
};
