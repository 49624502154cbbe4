#pragma once
// The clip of one image: at most one clip object, stored as "Clip".

#include <memory>
#include <vector>

#include "annotate/CClipObject.h"
#include "annotate/CTracker.h"

class CClipManager final : public CObject {
    PIXRA_DECLARE_SERIAL()

public:
    CClipManager() = default;
    ~CClipManager() override;
    CClipManager(const CClipManager&) = delete;
    CClipManager& operator=(const CClipManager&) = delete;

    // Tracks a new clip from a press; when it succeeds it replaces the old clip,
    // otherwise the old clip stays.
    std::unique_ptr<CTracker> TrackNewClip(CPoint press, std::unique_ptr<CClipObject> newClip,
                                           const CTrackContext& context);
    // The clip region in cell coordinates, or none when the image is not clipped
    // (no clip, or a clip with nothing inside: an empty stored clip never hides the image).
    std::optional<QPainterPath> ClipRegion(const CCoordinateMapper& mapper) const;
    // Limits the painter to the clip region, when there is one; a brush first fills
    // the part of `client` outside the region.
    void ApplyClip(QPainter& painter, const CCoordinateMapper& mapper, const QRect& client,
                   const QBrush* brush = nullptr) const;
    void RemoveAll() { m_clip.reset(); }
    void SetClip(std::unique_ptr<CClipObject> clip) { m_clip = std::move(clip); }
    const CClipObject* clip() const { return m_clip.get(); }

    // One object reference, or the "no object" tag.
    void Store(CArchive& ar) const override;
    void Load(CArchive& ar) override;

private:
    class CClipTracker;

    std::unique_ptr<CClipObject> m_clip;
    // Trackers of new clips: the manager ends them when it goes, so that none hands
    // its clip to a freed manager.
    std::vector<CClipTracker*> m_trackers; // not owned; they tell when they go
};
