#pragma once
// What an image view asks of the series window around it. The series window
// implements it; a view without one (drawn for a picture, or in a test) browses
// nothing and routes no commands.

class CCommandRouter;
class CPixraView;

class CPixraViewFrame {
public:
    virtual ~CPixraViewFrame() = default;
    // A browsing key (Page Up, Page Down, End, Home, the arrows) pressed in `view`.
    // The window browses with it; the view handles it no further. The view may be
    // deleted (later) by what the key does.
    virtual void HandleBrowseKey(CPixraView& view, int key) = 0;
    // A press in `view` makes it the active cell.
    virtual void ActivateView(CPixraView& view) = 0;
    // Whether `view` sits in the top-left cell of the grid.
    virtual bool IsTopLeftView(const CPixraView& view) const = 0;
    // The application's router, or none.
    virtual CCommandRouter* Router() const = 0;
    // The state shown by a view changed: commands may change their state.
    virtual void ViewStateChanged() = 0;
    // A double click without a tool in `view`: its image alone in the window, or the
    // layout before that back. The view may be deleted (later) by it.
    virtual void ToggleSingleCell(CPixraView& view) { (void)view; }
};
