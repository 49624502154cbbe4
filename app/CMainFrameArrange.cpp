// The series windows of the main window: adding them, their automatic arrangement side
// by side in the order they were opened, Cascade, and following the active one (menus,
// Scout bar, loading progress).
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QStyle>
#include <QTimer>

#include "app/CChildFrame.h"
#include "app/CMainFrame.h"
#include "dcm/LargeBuffers.h"
#include "display/CPixraDoc.h"

void CMainFrame::AddSeriesWindow(QMdiSubWindow* frame) {
    m_mdiArea->addSubWindow(frame);
    frame->installEventFilter(this);
    connect(frame, &QObject::destroyed, this, [this] {
        if (m_closing)
            return;
        UpdateMenuBar();
        RecalcLayout();
        m_router->UpdateActions();
        QTimer::singleShot(kTrimDelayMs, this, [] { dcm::TrimLargeBuffers(); });
    });
    if (auto* child = qobject_cast<CChildFrame*>(frame)) {
        connect(child, &CChildFrame::loadProgress, this, [this, child](int done, int total, bool loading) {
            if (ActiveSeriesWindow() == child)
                OnLoadProgress(done, total, loading);
        });
        // Linked windows follow the active one only: a window that follows reports too.
        connect(child, &CChildFrame::activeViewChanged, this, [this, child] {
            if (ActiveSeriesWindow() == child)
                FollowActiveImage();
        });
    }
    if (m_autoArrange) {
        // Out of sight until the arrangement places it, so that it does not flash.
        m_arranging = true;
        frame->setGeometry(-200, -200, 0, 0);
        m_arranging = false;
        QTimer::singleShot(kArrangeDelayMs, this, [this] { RecalcLayout(); });
    }
    UpdateMenuBar();
}

QList<QMdiSubWindow*> CMainFrame::SeriesWindows() const {
    return m_mdiArea ? m_mdiArea->subWindowList(QMdiArea::CreationOrder) : QList<QMdiSubWindow*>();
}

CChildFrame* CMainFrame::ActiveSeriesWindow() const {
    return m_mdiArea ? qobject_cast<CChildFrame*>(m_mdiArea->activeSubWindow()) : nullptr;
}

void CMainFrame::SetAutoArrange(bool on) {
    m_autoArrange = on;
    if (on)
        Arrange();
    m_router->UpdateActions();
}

void CMainFrame::RecalcLayout() {
    if (m_autoArrange)
        Arrange();
}

std::vector<QRect> CMainFrame::CascadeGeometry(QRect area, int count, int step) {
    step = std::max(step, 1);
    // Each window keeps two thirds of the area at least, so that its image stays in sight;
    // fewer windows get more, down to the last offset reaching the area's far corner.
    const int width =
        std::min(area.width(), std::max((2 * area.width() + 2) / 3, area.width() - (count - 1) * step));
    const int height =
        std::min(area.height(), std::max((2 * area.height() + 2) / 3, area.height() - (count - 1) * step));
    // When more windows come than offsets fit, the cascade starts again at the top left.
    const int offsets =
        std::max(1, std::min((area.width() - width) / step, (area.height() - height) / step) + 1);
    std::vector<QRect> places;
    for (int i = 0; i < count; ++i) {
        const int offset = (i % offsets) * step;
        places.emplace_back(area.left() + offset, area.top() + offset, width, height);
    }
    return places;
}

QList<QMdiSubWindow*> CMainFrame::RestoredWindows(QRect& area, bool& anyMaximised) const {
    QList<QMdiSubWindow*> restored;
    int minimisedHeight = 0;
    anyMaximised = false;
    for (QMdiSubWindow* window : SeriesWindows()) {
        anyMaximised = anyMaximised || window->isMaximized();
        if (window->isMinimized())
            minimisedHeight = std::max(minimisedHeight, window->height());
        else if (window->isVisible())
            restored << window;
    }
    // The row of minimised windows stays free.
    area = m_mdiArea->viewport()->rect();
    area.setHeight(std::max(1, area.height() - minimisedHeight));
    return restored;
}

void CMainFrame::Arrange() {
    if (m_arranging || !m_mdiArea)
        return;
    QRect area;
    bool anyMaximised = false;
    const QList<QMdiSubWindow*> tiled = RestoredWindows(area, anyMaximised);
    // A maximised window keeps the whole area until it is restored.
    if (anyMaximised || tiled.isEmpty())
        return;
    m_arranging = true;
    const int width = std::max(1, area.width() / static_cast<int>(tiled.size()));
    for (int i = 0; i < tiled.size(); ++i)
        tiled[i]->setGeometry(area.left() + i * width, area.top(), width, area.height());
    m_arranging = false;
}

void CMainFrame::Cascade() {
    m_autoArrange = false;
    if (m_mdiArea && !m_arranging) {
        m_arranging = true;
        for (QMdiSubWindow* window : SeriesWindows())
            if (window->isMaximized())
                window->showNormal();
        QRect area;
        bool anyMaximised = false;
        QList<QMdiSubWindow*> windows = RestoredWindows(area, anyMaximised);
        // In the order they were opened, the active one last: it stays on top.
        if (QMdiSubWindow* active = m_mdiArea->activeSubWindow(); active && windows.removeOne(active))
            windows << active;
        if (!windows.isEmpty()) {
            const int step =
                windows.front()->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, windows.front());
            const std::vector<QRect> places = CascadeGeometry(area, static_cast<int>(windows.size()), step);
            for (int i = 0; i < windows.size(); ++i) {
                windows[i]->setGeometry(places[static_cast<std::size_t>(i)]);
                windows[i]->raise();
            }
        }
        m_arranging = false;
    }
    m_router->UpdateActions();
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    // The area the series windows share changed size (the main window, or a bar shown or
    // hidden): they are arranged in it again.
    if (m_mdiArea && watched == m_mdiArea->viewport()) {
        if (event->type() == QEvent::Resize && !m_closing)
            RecalcLayout();
        return QMainWindow::eventFilter(watched, event);
    }
    auto* frame = qobject_cast<QMdiSubWindow*>(watched);
    if (!frame || m_arranging)
        return QMainWindow::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // A press on the window's own frame or title bar (its contents are other widgets)
        // starts a move or resize by the user.
        m_userDragging = frame;
        break;
    case QEvent::MouseButtonRelease:
        m_userDragging = nullptr;
        break;
    case QEvent::Move:
    case QEvent::Resize:
        // Only the user's own move or resize stops the arrangement; the program's
        // moves (tiling, export) leave it on.
        if (m_autoArrange && m_userDragging == frame && !frame->isMinimized() && !frame->isMaximized()) {
            m_autoArrange = false;
            m_router->UpdateActions();
        }
        break;
    case QEvent::WindowStateChange:
        QTimer::singleShot(0, this, [this] { RecalcLayout(); });
        break;
    case QEvent::Show:
        // A new window takes its place as it appears, so that its first image is drawn
        // at once; the delayed arrangement follows as well.
        RecalcLayout();
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::OnSubWindowActivated(QMdiSubWindow* window) {
    if (m_closing)
        return;
    UpdateMenuBar();
    m_router->ApplyAccelerators(qobject_cast<CChildFrame*>(window) != nullptr);
    RecalcLayout();
    if (auto* child = qobject_cast<CChildFrame*>(window)) {
        const CLoadProgress progress = child->GetDocument().LoadProgress();
        OnLoadProgress(static_cast<int>(progress.done), static_cast<int>(progress.total),
                       child->GetDocument().IsLoading());
    } else {
        OnLoadProgress(0, 0, false);
    }
    FollowActiveImage();
    m_router->UpdateActions();
}

void CMainFrame::OnLoadProgress(int done, int total, bool loading) {
    const bool show = loading && total > 0 && done < total;
    m_progress->setVisible(show);
    m_progressText->setVisible(show);
    if (!show)
        return;
    m_progress->setRange(0, total);
    m_progress->setValue(done);
    m_progressText->setText(tr("Loading %1 of %2").arg(done).arg(total));
}
