#pragma once
// Clip regions: a rectangle, an ellipse or circle, or a free-hand outline, kept in
// millimetres and turned into a region of the cell at every paint. Tracking a new
// clip is event-driven like the measurements: BeginClip on the press, ClipEvent for
// every event until it is no longer Tracking, then EndClip.

#include <QPainterPath>
#include <vector>

#include "annotate/TrackTypes.h"
#include "annotate/archive/CObject.h"

class CClipObject : public CObject {
    PIXRA_DECLARE_SERIAL()

public:
    virtual void BeginClip(CPoint press, const CTrackContext& context) = 0;
    virtual TrackStatus ClipEvent(const CTrackEvent& event) = 0;
    // True when the clip was drawn and is acceptable; its model points are then set.
    virtual bool EndClip(bool finished, const CTrackContext& context) = 0;
    // What is drawn while tracking: the band or the outline so far.
    virtual void DrawTracking(QPainter& painter) const = 0;
    // The region in cell coordinates; empty when there is nothing to clip to.
    virtual QPainterPath ClipPath(const CCoordinateMapper& mapper) const = 0;

    void Store(CArchive&) const override {}
    void Load(CArchive&) override {}
};

class CClipRect : public CClipObject {
    PIXRA_DECLARE_SERIAL()

public:
    static constexpr int kMinSide = 21;

    CClipRect() = default;
    explicit CClipRect(CDoubleRect corners) : m_corners(corners) {}

    void BeginClip(CPoint press, const CTrackContext& context) override;
    TrackStatus ClipEvent(const CTrackEvent& event) override;
    bool EndClip(bool finished, const CTrackContext& context) override;
    void DrawTracking(QPainter& painter) const override;
    QPainterPath ClipPath(const CCoordinateMapper& mapper) const override;
    void Store(CArchive& ar) const override;
    void Load(CArchive& ar) override;

    const CDoubleRect& corners() const { return m_corners; }

protected:
    // The region of the converted corners; the rectangle is normalised first, so a
    // rotated view neither shrinks nor moves it. `first` and `second` are the corners
    // as converted, in stored order.
    virtual QPainterPath RegionOf(CPoint first, CPoint second) const;
    virtual void DrawBand(QPainter& painter, const CRect& band) const;

    CDoubleRect m_corners;
    CPoint m_anchor;
    CPoint m_mouse;
};

class CClipOval final : public CClipRect {
    PIXRA_DECLARE_SERIAL()

public:
    CClipOval() = default;
    CClipOval(CDoubleRect corners, bool circular) : CClipRect(corners), m_circular(circular) {}

    void Store(CArchive& ar) const override;
    void Load(CArchive& ar) override;
    bool circular() const { return m_circular; }
    void SetCircular(bool circular) { m_circular = circular; }

protected:
    // A circle is the square from the first corner toward the second with the larger
    // extent as side; otherwise the ellipse in the normalised rectangle.
    QPainterPath RegionOf(CPoint first, CPoint second) const override;
    void DrawBand(QPainter& painter, const CRect& band) const override;

private:
    bool m_circular = false;
};

class CClipManual final : public CClipObject {
    PIXRA_DECLARE_SERIAL()

public:
    CClipManual() = default;
    explicit CClipManual(std::vector<CDoublePoint> vertices) : m_vertices(std::move(vertices)) {}

    void BeginClip(CPoint press, const CTrackContext& context) override;
    TrackStatus ClipEvent(const CTrackEvent& event) override;
    bool EndClip(bool finished, const CTrackContext& context) override;
    void DrawTracking(QPainter& painter) const override;
    QPainterPath ClipPath(const CCoordinateMapper& mapper) const override;
    void Store(CArchive& ar) const override;
    void Load(CArchive& ar) override;

    const std::vector<CDoublePoint>& vertices() const { return m_vertices; }
    const std::vector<CPoint>& trackedPoints() const { return m_screen; }

private:
    std::vector<CDoublePoint> m_vertices;
    std::vector<CPoint> m_screen;
    CPoint m_mouse;
};
