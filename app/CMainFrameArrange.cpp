// The series windows of the main window: adding them, their automatic arrangement side
// by side in the order they were opened, Cascade, and following the active one (menus,
// Scout bar, loading progress).
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QTimer>

#include "app/CChildFrame.h"
#include "app/CMainFrame.h"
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
    });
    if (auto* child = qobject_cast<CChildFrame*>(frame))
        connect(child, &CChildFrame::loadProgress, this, [this, child](int done, int total, bool loading) {
            if (ActiveSeriesWindow() == child)
                OnLoadProgress(done, total, loading);
        });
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

void CMainFrame::Arrange() {
    if (m_arranging || !m_mdiArea)
        return;
    const QList<QMdiSubWindow*> windows = SeriesWindows();
    if (windows.isEmpty())
        return;
    QList<QMdiSubWindow*> tiled;
    int minimisedHeight = 0;
    for (QMdiSubWindow* window : windows) {
        if (window->isMaximized())
            return; // a maximised window keeps the whole area until it is restored
        if (window->isMinimized())
            minimisedHeight = std::max(minimisedHeight, window->height());
        else if (window->isVisible())
            tiled << window;
    }
    if (tiled.isEmpty())
        return;
    m_arranging = true;
    QRect area = m_mdiArea->viewport()->rect();
    area.setHeight(std::max(1, area.height() - minimisedHeight));
    const int width = std::max(1, area.width() / static_cast<int>(tiled.size()));
    for (int i = 0; i < tiled.size(); ++i)
        tiled[i]->setGeometry(area.left() + i * width, area.top(), width, area.height());
    m_arranging = false;
}

void CMainFrame::Cascade() {
    m_autoArrange = false;
    m_mdiArea->cascadeSubWindows();
    m_router->UpdateActions();
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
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
