/*
 * A dock bar whose grid of kSlots scout cells follows the side it is docked on. The main window's
 * dockLocationChanged signal reaches OnDockLocationChanged, which re-lays the grid and resizes the
 * dock. The main window's dock area also decides the size the bar asks for, through IsHorizontal
 * and CalcFixedLayout.
 */
#include "display/widgets/CScoutControlBar.h"

#include <QMainWindow>

#include "display/widgets/CGridSplitter.h"

namespace {

bool IsSideArea(Qt::DockWidgetArea area) {
    return area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
}

} // namespace

CScoutControlBar::CScoutControlBar(QMainWindow* mainWindow)
    : QDockWidget(QStringLiteral("Scout"), mainWindow), m_mainWindow(mainWindow) {
    setObjectName(QStringLiteral("ScoutBar"));
    // Movable is the only feature, so the user can neither close nor float the bar.
    setFeatures(QDockWidget::DockWidgetMovable);
    setAllowedAreas(Qt::AllDockWidgetAreas);
    m_grid = new CGridSplitter(this, 1, kSlots, 0, 3);
    setWidget(m_grid);
    connect(this, &QDockWidget::dockLocationChanged, this, &CScoutControlBar::OnDockLocationChanged);
}

bool CScoutControlBar::IsHorizontal() const {
    if (m_mainWindow == nullptr)
        return true;
    // dockWidgetArea takes a non-const pointer. A bar not yet docked gets NoDockWidgetArea, which
    // counts as horizontal here.
    const Qt::DockWidgetArea area = m_mainWindow->dockWidgetArea(const_cast<CScoutControlBar*>(this));
    return !IsSideArea(area);
}

QSize CScoutControlBar::CalcFixedLayout(bool horizontal) const {
    const QWidget* client = m_mainWindow != nullptr ? m_mainWindow : parentWidget();
    const QSize area = client != nullptr ? client->size() : QSize(kVerticalWidth, kHorizontalHeight);
    return horizontal ? QSize(area.width(), kHorizontalHeight) : QSize(kVerticalWidth, area.height());
}

QSize CScoutControlBar::sizeHint() const {
    return CalcFixedLayout(IsHorizontal());
}

void CScoutControlBar::OnDockLocationChanged(Qt::DockWidgetArea area) {
    const bool side = IsSideArea(area);
    // Left or right gives kSlots rows of one cell; top or bottom gives one row of kSlots cells, as
    // the constructor starts.
    if (side)
        m_grid->SetLayout(kSlots, 1, CGridSplitter::kRowMajor, true, false);
    else
        m_grid->SetLayout(1, kSlots, CGridSplitter::kRowMajor, true, false);
    m_grid->RecalcLayout();
    // The bar starts at its own size on each side; the user may drag it from there.
    if (m_mainWindow != nullptr && area != Qt::NoDockWidgetArea) {
        const QSize fixed = CalcFixedLayout(!side);
        // A side dock is sized by its width (120), a top or bottom dock by its height (200); the
        // orientation argument tells resizeDocks which.
        m_mainWindow->resizeDocks({this}, {side ? fixed.width() : fixed.height()},
                                  side ? Qt::Horizontal : Qt::Vertical);
    }
}
