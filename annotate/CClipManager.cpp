/*
 * Holds the one clip of an image and runs the tracking of a clip that would replace it.
 * TrackNewClip wraps the new clip object in a CClipTracker, which registers itself in the
 * manager's tracker list, feeds each event to the clip and, when the clip succeeds, hands it to
 * SetClip. The manager's destructor orphans every tracker still registered, so a tracker that
 * outlives its manager ends as cancelled and never reaches it. ClipRegion and ApplyClip turn the
 * clip, kept in millimetres, into a painter path at each paint.
 */
#include "annotate/CClipManager.h"

#include <QPainter>

#include "annotate/archive/CArchive.h"

class CClipManager::CClipTracker final : public CTracker {
public:
    CClipTracker(CClipManager& manager, std::unique_ptr<CClipObject> clip, CPoint press,
                 const CTrackContext& context)
        : m_manager(&manager), m_clip(std::move(clip)), m_context(context) {
        // Registering lets the manager's destructor orphan this tracker; the destructor below
        // removes it from the list again.
        m_manager->m_trackers.push_back(this);
        m_clip->BeginClip(press, m_context);
    }
    ~CClipTracker() override {
        // An orphaned tracker has no manager and so no list to leave.
        if (m_manager)
            std::erase(m_manager->m_trackers, this);
    }

    TrackStatus Feed(const CTrackEvent& event) override {
        if (m_status != TrackStatus::Tracking)
            return m_status;
        const TrackStatus status = m_clip->ClipEvent(event);
        // The first status other than Tracking ends the clip once; any later event just returns
        // the stored status.
        if (status != TrackStatus::Tracking)
            End(status);
        return m_status;
    }
    void Cancel() override {
        if (m_status == TrackStatus::Tracking)
            End(TrackStatus::Cancelled);
    }
    void Draw(const CDrawContext& context) const override {
        if (m_clip && m_status == TrackStatus::Tracking)
            m_clip->DrawTracking(context.painter);
    }
    // The manager goes: the tracking ends as cancelled.
    void Orphan() {
        if (m_status == TrackStatus::Tracking)
            m_status = TrackStatus::Cancelled;
        m_succeeded = false;
        m_clip.reset();
        m_manager = nullptr;
    }

private:
    void End(TrackStatus status) {
        m_status = status;
        // EndClip is called even on a cancel, with finished false, so the clip object decides
        // success; a clip that fails is dropped and the old clip stays.
        m_succeeded = m_clip->EndClip(status == TrackStatus::Finished, m_context);
        if (m_succeeded)
            m_manager->SetClip(std::move(m_clip));
        m_clip.reset();
    }

    CClipManager* m_manager;
    std::unique_ptr<CClipObject> m_clip;
    CTrackContext m_context;
};

CClipManager::~CClipManager() {
    for (CClipTracker* tracker : m_trackers)
        tracker->Orphan();
}

std::unique_ptr<CTracker> CClipManager::TrackNewClip(CPoint press, std::unique_ptr<CClipObject> newClip,
                                                     const CTrackContext& context) {
    if (!newClip)
        return nullptr;
    return std::make_unique<CClipTracker>(*this, std::move(newClip), press, context);
}

std::optional<QPainterPath> CClipManager::ClipRegion(const CCoordinateMapper& mapper) const {
    if (!m_clip)
        return std::nullopt;
    QPainterPath path = m_clip->ClipPath(mapper);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

void CClipManager::ApplyClip(QPainter& painter, const CCoordinateMapper& mapper, const QRect& client,
                             const QBrush* brush) const {
    const auto region = ClipRegion(mapper);
    if (!region)
        return;
    // The brush covers the client area minus the region, for example the part outside an ellipse,
    // before the clip path limits any later drawing to the region.
    if (brush != nullptr) {
        QPainterPath outside;
        outside.addRect(client);
        painter.fillPath(outside.subtracted(*region), *brush);
    }
    painter.setClipPath(*region);
}

void CClipManager::Store(CArchive& ar) const {
    ar.WriteObject(m_clip.get());
}

void CClipManager::Load(CArchive& ar) {
    m_clip.reset();
    m_clip = ar.ReadNewObjectOf<CClipObject>();
}
