#pragma once
// The measurements and statistics regions of one image: an owned list in creation
// order, drawn oldest first, hit-tested newest first, stored as "SuperImposedData".

#include <memory>
#include <vector>

#include "annotate/CTrackObject.h"
#include "annotate/CTracker.h"

class CTrackManager final : public CObject {
    PIXRA_DECLARE_SERIAL()

public:
    CTrackManager() = default;
    ~CTrackManager() override;
    CTrackManager(const CTrackManager&) = delete;
    CTrackManager& operator=(const CTrackManager&) = delete;

    // The newest object under the point becomes the only selected one (every other is
    // deselected); none when nothing is hit. Screen points are refreshed first.
    CTrackObject* HitTestSelect(CPoint point, const CCoordinateMapper& mapper);
    // A press: an object under it is tracked (and `newObject` dropped), otherwise
    // `newObject` is, and is appended if its tracking succeeds. With no object to make
    // (no measurement mode) and nothing hit, there is nothing to track: null.
    std::unique_ptr<CTracker> TrackNew(CPoint press, std::unique_ptr<CTrackObject> newObject,
                                       const CTrackContext& context);
    void DrawAll(const CDrawContext& context);

    // The oldest selected object, or null.
    CTrackObject* GetSelected() const;
    void DeleteSelected();
    void MakeSelectedCurrent();
    // A selected copy of the current statistics region, 2 mm right and down; false
    // when there is no such region.
    bool DuplicateCurrent();
    void RemoveAll();
    void Append(std::unique_ptr<CTrackObject> object);

    const std::vector<std::unique_ptr<CTrackObject>>& objects() const { return m_objects; }
    const CTrackObject* current() const { return m_current; }

    // The manager's own archive form: a DWORD count, then the object references.
    void Store(CArchive& ar) const override;
    // Removes every object, then appends each as it is read; on an archive error the
    // objects read before it stay.
    void Load(CArchive& ar) override;

private:
    class CObjectTracker;
    // An object that goes ends the trackers that follow it first, and the manager
    // ends them all when it goes, so that no tracker reaches what was freed.
    void EndTrackersOf(const CTrackObject* object);

    std::vector<std::unique_ptr<CTrackObject>> m_objects;
    CTrackObject* m_current = nullptr;       // not owned
    std::vector<CObjectTracker*> m_trackers; // not owned; they tell when they go
};
