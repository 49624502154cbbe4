#pragma once
// An active tracking, as the view sees it: it hands every mouse and key event to
// Feed until the answer is no longer Tracking. Commands that could change the image,
// its state or the cell under the tracker call Cancel first, as Escape would. The
// tracker draws what it tracks that is not yet in a manager (a new object, a band).

#include "annotate/TrackTypes.h"

class CTrackObject;

class CTracker {
public:
    virtual ~CTracker() = default;
    virtual TrackStatus Feed(const CTrackEvent& event) = 0;
    virtual void Cancel() = 0;
    virtual void Draw(const CDrawContext& context) const = 0;
    // The measurement or statistics region being tracked, while the tracking goes on;
    // none for a clip, and none once it ended (its manager may have removed it).
    virtual CTrackObject* Object() const { return nullptr; }
    TrackStatus Status() const { return m_status; }
    // After the end: whether the tracking produced or changed something.
    bool Succeeded() const { return m_succeeded; }

protected:
    TrackStatus m_status = TrackStatus::Tracking;
    bool m_succeeded = false;
};
