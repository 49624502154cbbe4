// Linked series and reference lines across the series windows.
#include <QMdiArea>
#include <QScopedValueRollback>
#include <QSettings>

#include "app/CChildFrame.h"
#include "app/CMainFrame.h"

void CMainFrame::SetLinkSeries(bool on) {
    m_linkSeries = on;
    QSettings().setValue(QLatin1String(kLinkSeriesKey), on);
    FollowActiveImage();
    m_router->UpdateActions();
}

void CMainFrame::SetReferenceLines(bool on) {
    m_referenceLines = on;
    FollowActiveImage();
    m_router->UpdateActions();
}

void CMainFrame::FollowActiveImage() {
    // A window that follows reports its own change back: it is not the active one.
    if (m_closing || m_following || !m_mdiArea)
        return;
    const QScopedValueRollback following(m_following, true);
    CChildFrame* active = ActiveSeriesWindow();
    const std::optional<CLinkedPlane> where = active ? active->ActiveLinkedPlane() : std::nullopt;
    const bool lines = m_linkSeries || m_referenceLines;
    for (QMdiSubWindow* window : SeriesWindows()) {
        auto* frame = qobject_cast<CChildFrame*>(window);
        if (!frame)
            continue;
        if (frame == active || !where) {
            frame->SetReferencePlane(std::nullopt);
            continue;
        }
        if (m_linkSeries)
            if (const auto nearest = NearestLinkedImage(*where, frame->LinkedPlanes()))
                frame->ShowLinkedImage(*nearest);
        const auto shown = frame->ActiveLinkedPlane();
        const bool sameFrame = shown && SameFrameOfReference(*where, *shown);
        frame->SetReferencePlane(lines && sameFrame ? std::optional<CImagePlane>(where->plane)
                                                    : std::nullopt);
    }
    // Following never takes the activation away from the window the user browses.
    if (active && m_mdiArea->activeSubWindow() != active)
        m_mdiArea->setActiveSubWindow(active);
}
