#pragma once
// An arrow: a fixed-size glyph pointing at its tip, aimed in steps of 45 degrees the
// way the mouse moved. The stored tail only gives the direction.

#include <array>

#include "annotate/CTrackObject.h"

class CTrackArrow : public CTrackObject {
    PIXRA_DECLARE_SERIAL()

public:
    CTrackArrow() = default;
    CTrackArrow(CDoublePoint tip, CDoublePoint tail) : m_tip(tip), m_tail(tail) {}

    std::unique_ptr<CTrackObject> Clone() const override { return std::make_unique<CTrackArrow>(*this); }
    void BeginTrack(CPoint press, bool isNew, const CTrackContext& context) override;
    TrackStatus TrackEvent(const CTrackEvent& event, const CTrackContext& context) override;
    bool EndTrack(bool finished, const CTrackContext& context) override;
    void UpdateScreen(const CCoordinateMapper& mapper) override;
    void Draw(const CDrawContext& context) override;
    bool HitTest(CPoint point) const override;
    void Offset(CDoublePoint delta) override;
    void Store(CArchive& ar) const override;
    void Load(CArchive& ar) override;

    // The direction of a movement: up 0, left 90, down 180, right -90, the diagonals
    // between; a sideways jitter of one pixel does not tilt it, no movement keeps `current`.
    static int DirectionOf(CPoint from, CPoint to, int current);
    // The seven glyph points for a tip and a direction.
    static std::array<CPoint, 7> Glyph(CPoint tip, int direction);

    CDoublePoint tip() const { return m_tip; }
    CDoublePoint tail() const { return m_tail; }
    CPoint screenTip() const { return m_screenTip; }
    int direction() const { return m_direction; }

private:
    // The centre of the hit square: 6 pixels from the tip along the shaft.
    CPoint HitCentre() const;

    CDoublePoint m_tip;
    CDoublePoint m_tail;
    CPoint m_screenTip;
    int m_direction = 0;
    CPoint m_grabOffset;
    int m_moves = 0;
};
