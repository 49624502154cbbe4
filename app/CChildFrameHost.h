#pragma once
// What a series window asks of the main window: the command router, the user
// interface services, the mouse mode its views follow, the Scout bar (whether it
// exists and is shown, how it is docked, the pane grid that holds the scout views of
// the active series window) and the automatic arrangement of the series windows. The
// main window implements it; tests use a small one of their own.

#include <QWidget>

class CCommandRouter;
class CGridSplitter;
class CMouseModeModel;
class CPixraDoc;
class UiServices;

class CChildFrameHost {
public:
    virtual ~CChildFrameHost() = default;

    virtual CCommandRouter& Router() = 0;
    virtual UiServices& Ui() = 0;
    // The mouse mode every image view of every series window follows.
    virtual CMouseModeModel& MouseModes() = 0;

    // The Scout bar; the others are not called when HasScoutBar answers false.
    virtual bool HasScoutBar() const = 0;
    virtual bool IsScoutBarVisible() const = 0;
    virtual void SetScoutBarVisible(bool visible) = 0;
    // Docked at the top or the bottom of the main window (its slots run in a row).
    virtual bool IsScoutBarHorizontal() const = 0;
    // The bar's pane container, which holds the lent scout views.
    virtual CGridSplitter* ScoutGrid() = 0;

    // The main window lays itself out again (and arranges the series windows).
    virtual void RecalcLayout() = 0;
    virtual bool IsAutoArrange() const = 0;
    // The Cascade command (57650).
    virtual void Cascade() = 0;

    // A scout view for `slot` (0 to 3) of a series window showing `document`, as a
    // hidden child of `parent`.
    virtual QWidget* CreateScoutView(CPixraDoc& document, int slot, QWidget* parent);
};
