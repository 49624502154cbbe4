#pragma once
// The Scout bar: a docking bar titled "Scout" that holds the scout views of the active
// series window in a grid without bars, one row of four cells when docked at the top or
// bottom of the main window, one column of four when docked at the left or right. It
// docks on any side but neither floats nor closes (the series windows and the Scout Bar
// command show and hide it).

#include <QDockWidget>

class CGridSplitter;
class QMainWindow;

class CScoutControlBar final : public QDockWidget {
    Q_OBJECT
public:
    static constexpr int kHorizontalHeight = 200;
    static constexpr int kVerticalWidth = 120;
    static constexpr int kSlots = 4;

    explicit CScoutControlBar(QMainWindow* mainWindow);

    // The pane container the series windows put their scout views into.
    CGridSplitter* Grid() const { return m_grid; }
    // Docked at the top or the bottom (or not docked yet): the slots run in a row.
    bool IsHorizontal() const;
    // The size the bar asks for: the main window's client width by 200 when horizontal,
    // 120 by the client height when vertical.
    QSize CalcFixedLayout(bool horizontal) const;
    QSize sizeHint() const override;

private:
    void OnDockLocationChanged(Qt::DockWidgetArea area);

    QMainWindow* m_mainWindow;
    CGridSplitter* m_grid = nullptr;
};
