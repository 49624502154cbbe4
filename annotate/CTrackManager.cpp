/*
 * Owns the annotation objects and runs each press-drag-release on one of them through
 * CObjectTracker. TrackNew hit-tests the list and returns a tracker that feeds mouse events to the
 * object until its TrackEvent stops tracking. The tracker then calls EndTrack and, for a new
 * object, appends it on success. Each tracker registers in m_trackers, so removing an object or
 * the manager orphans its trackers first; trackers unregister when destroyed.
 */
#include "annotate/CTrackManager.h"

#include <algorithm>

#include "annotate/archive/CArchive.h"

// Follows one object; a new one is handed to the manager only when it succeeds.
class CTrackManager::CObjectTracker final : public CTracker {
public:
    CObjectTracker(CTrackManager& manager, CTrackObject& object, std::unique_ptr<CTrackObject> owned,
                   CPoint press, const CTrackContext& context)
        : m_manager(&manager), m_object(&object), m_owned(std::move(owned)), m_context(context) {
        // Registered before BeginTrack, so the manager can reach it for its whole life; a non-null
        // `owned` is what marks the object as new.
        m_manager->m_trackers.push_back(this);
        m_object->BeginTrack(press, m_owned != nullptr, m_context);
    }
    ~CObjectTracker() override {
        // A tracker dropped mid-drag still lets the object end its tracking as cancelled.
        if (m_status == TrackStatus::Tracking)
            CObjectTracker::Cancel();
        if (m_manager)
            std::erase(m_manager->m_trackers, this);
    }

    TrackStatus Feed(const CTrackEvent& event) override {
        if (m_status != TrackStatus::Tracking)
            return m_status;
        const TrackStatus status = m_object->TrackEvent(event, m_context);
        if (status != TrackStatus::Tracking)
            End(status);
        return m_status;
    }
    void Cancel() override {
        if (m_status == TrackStatus::Tracking)
            End(TrackStatus::Cancelled);
    }
    void Draw(const CDrawContext& context) const override {
        // Only a new object needs drawing here, since DrawAll draws the listed ones; after End the
        // new object is either in the list or freed.
        if (m_owned && m_status == TrackStatus::Tracking)
            m_owned->Draw(context);
    }
    CTrackObject* Object() const override { return m_status == TrackStatus::Tracking ? m_object : nullptr; }
    bool Follows(const CTrackObject* object) const { return object == nullptr || object == m_object; }
    // The object or the manager goes: the tracking ends as cancelled, touching neither.
    void Orphan() {
        if (m_status == TrackStatus::Tracking)
            m_status = TrackStatus::Cancelled;
        // Unlike End, this never calls EndTrack or appends, because the object or the manager is
        // about to go.
        m_succeeded = false;
        m_object = nullptr;
        m_owned.reset();
        m_manager = nullptr;
    }

private:
    void End(TrackStatus status) {
        m_status = status;
        m_succeeded = m_object->EndTrack(status == TrackStatus::Finished, m_context);
        // A new object is appended only when EndTrack succeeds; otherwise the reset below frees
        // it.
        if (m_owned && m_succeeded)
            m_manager->Append(std::move(m_owned));
        m_owned.reset();
    }

    CTrackManager* m_manager;
    CTrackObject* m_object;
    std::unique_ptr<CTrackObject> m_owned;
    CTrackContext m_context;
};

CTrackManager::~CTrackManager() {
    EndTrackersOf(nullptr);
}

void CTrackManager::EndTrackersOf(const CTrackObject* object) {
    // Orphaned trackers are erased here, and their own destructors then find no manager and leave
    // the list alone.
    std::erase_if(m_trackers, [object](CObjectTracker* tracker) {
        if (!tracker->Follows(object))
            return false;
        tracker->Orphan();
        return true;
    });
}

CTrackObject* CTrackManager::HitTestSelect(CPoint point, const CCoordinateMapper& mapper) {
    CTrackObject* hit = nullptr;
    // Walks newest first and keeps refreshing screen points past the hit, so every object is
    // current before the selection is set.
    for (auto it = m_objects.rbegin(); it != m_objects.rend(); ++it) {
        (*it)->UpdateScreen(mapper);
        if (hit == nullptr && (*it)->HitTest(point))
            hit = it->get();
    }
    for (const auto& object : m_objects)
        object->SetSelected(object.get() == hit);
    return hit;
}

std::unique_ptr<CTracker> CTrackManager::TrackNew(CPoint press, std::unique_ptr<CTrackObject> newObject,
                                                  const CTrackContext& context) {
    // An existing object under the press wins over creating one, and `newObject` is destroyed on
    // return.
    if (CTrackObject* hit = HitTestSelect(press, context.mapper))
        return std::make_unique<CObjectTracker>(*this, *hit, nullptr, press, context);
    if (!newObject)
        return nullptr;
    CTrackObject& object = *newObject;
    return std::make_unique<CObjectTracker>(*this, object, std::move(newObject), press, context);
}

void CTrackManager::DrawAll(const CDrawContext& context) {
    for (const auto& object : m_objects)
        object->Draw(context);
}

CTrackObject* CTrackManager::GetSelected() const {
    for (const auto& object : m_objects)
        if (object->IsSelected())
            return object.get();
    return nullptr;
}

void CTrackManager::DeleteSelected() {
    // Cleared before the erase, so m_current never points at a freed object.
    if (m_current != nullptr && m_current->IsSelected())
        m_current = nullptr;
    std::erase_if(m_objects, [this](const auto& object) {
        if (!object->IsSelected())
            return false;
        // The object's trackers are orphaned while it still exists, before the erase frees it.
        EndTrackersOf(object.get());
        return true;
    });
}

void CTrackManager::MakeSelectedCurrent() {
    if (CTrackObject* selected = GetSelected())
        m_current = selected;
}

bool CTrackManager::DuplicateCurrent() {
    if (m_current == nullptr || !m_current->IsStatistical())
        return false;
    std::unique_ptr<CTrackObject> copy = m_current->Clone();
    if (!copy)
        return false;
    for (const auto& object : m_objects)
        object->SetSelected(false);
    copy->SetSelected(true);
    copy->Offset({2.0, 2.0});
    Append(std::move(copy));
    return true;
}

void CTrackManager::RemoveAll() {
    m_current = nullptr;
    for (const auto& object : m_objects)
        EndTrackersOf(object.get());
    m_objects.clear();
}

void CTrackManager::Append(std::unique_ptr<CTrackObject> object) {
    m_objects.push_back(std::move(object));
}

void CTrackManager::Store(CArchive& ar) const {
    ar.Bytes().WriteU32(static_cast<std::uint32_t>(m_objects.size()));
    for (const auto& object : m_objects)
        ar.WriteObject(object.get());
}

void CTrackManager::Load(CArchive& ar) {
    RemoveAll();
    // Every reference takes at least its two-byte tag.
    const std::uint32_t count = ar.ReadCheckedU32(2);
    // A reference that reads back as null is skipped, so the list can end up shorter than the
    // count.
    for (std::uint32_t i = 0; i < count; ++i)
        if (auto object = ar.ReadNewObjectOf<CTrackObject>())
            Append(std::move(object));
}
