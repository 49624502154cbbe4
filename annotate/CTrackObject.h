#pragma once
// The base of every measurement and statistics region. Objects keep their geometry in
// millimetres and their screen points for the cell that last drew or tracked them.
// Tracking is event-driven: BeginTrack on the press, then TrackEvent for every event
// the view receives until it answers Finished or Cancelled, then EndTrack, whose
// result decides whether a new object is kept. While tracking, the screen points are
// authoritative and drawing does not reconvert them.

#include <memory>
#include <optional>
#include <span>

#include "annotate/TrackTypes.h"
#include "annotate/archive/CObject.h"

class QPainter;

class CTrackObject : public CObject {
    PIXRA_DECLARE_SERIAL()

public:
    // A copy of the same class; the base has none.
    virtual std::unique_ptr<CTrackObject> Clone() const { return nullptr; }

    // Starts following the mouse from a press; `isNew` while the object is created.
    virtual void BeginTrack(CPoint press, bool isNew, const CTrackContext& context);
    virtual TrackStatus TrackEvent(const CTrackEvent& event, const CTrackContext& context);
    // Ends the tracking: `finished` false for a cancel. On success the screen points
    // become model points and the object is selected; the answer is the success.
    virtual bool EndTrack(bool finished, const CTrackContext& context);

    // Recomputes the screen points from the model points (not while tracking, when
    // the screen points are authoritative). Drawing and the manager's hit test call it.
    virtual void UpdateScreen(const CCoordinateMapper& mapper);
    virtual void Draw(const CDrawContext& context);
    virtual bool HitTest(CPoint point) const;
    virtual void SetSelected(bool selected) { m_selected = selected; }
    virtual bool IsSelected() const { return m_selected; }
    // Adds `delta` to every model point.
    virtual void Offset(CDoublePoint delta);
    // Statistics regions are the only objects that can be duplicated.
    virtual bool IsStatistical() const { return false; }

    bool IsTracking() const { return m_tracking; }
    bool IsNew() const { return m_isNew; }

    void Store(CArchive& ar) const override;
    void Load(CArchive& ar) override;

    // Handles are 6 x 6 squares around a point; a press hits one within 3 more pixels.
    static CRect HandleRect(CPoint centre) {
        return {centre.x - 3, centre.y - 3, centre.x + 3, centre.y + 3};
    }
    static bool HitsHandle(CPoint centre, CPoint point);
    static void DrawHandle(QPainter& painter, CPoint centre);
    // The line rule of the distances: within 4 pixels of a vertical or horizontal line,
    // otherwise less than 5 pixels from the line's y at the point's x (or x at y).
    static bool NearSegment(CPoint a, CPoint b, CPoint point);
    // Text drawn with its top-left corner at the point, with a dark halo.
    static void DrawTextAt(QPainter& painter, CPoint topLeft, const QString& text);

protected:
    // The events every object treats alike: a cancel, and a lost capture, which
    // cancels a creation and finishes an edit.
    std::optional<TrackStatus> CommonTrackEvent(const CTrackEvent& event) const;
    // For objects drawn with one drag: the common events, then the left button's
    // release finishes and anything but a move keeps tracking. None for a move.
    std::optional<TrackStatus> DragTrackEvent(const CTrackEvent& event) const;

    bool m_selected = false;
    bool m_tracking = false;
    bool m_isNew = false;
};
