#pragma once
// Rectangle shapes, the bases of the rectangular and elliptic statistics regions:
// two corners in millimetres, drawn as a rectangle, an ellipse, or (tracked as a
// square) a circle.

#include <array>

#include "annotate/CTrackObject.h"

class CTrackRect : public CTrackObject {
    PIXRA_DECLARE_SERIAL()

public:
    CTrackRect() = default;
    explicit CTrackRect(CDoubleRect corners) : m_corners(corners) {}

    std::unique_ptr<CTrackObject> Clone() const override { return std::make_unique<CTrackRect>(*this); }
    void BeginTrack(CPoint press, bool isNew, const CTrackContext& context) override;
    TrackStatus TrackEvent(const CTrackEvent& event, const CTrackContext& context) override;
    bool EndTrack(bool finished, const CTrackContext& context) override;
    void UpdateScreen(const CCoordinateMapper& mapper) override;
    void Draw(const CDrawContext& context) override;
    bool HitTest(CPoint point) const override;
    void Offset(CDoublePoint delta) override;
    void Store(CArchive& ar) const override;
    void Load(CArchive& ar) override;

    virtual void DrawShape(QPainter& painter, const CRect& rect) const;
    // Circles keep a square while tracked.
    virtual bool IsSquare() const { return false; }

    const CDoubleRect& corners() const { return m_corners; }
    // The normalised screen rectangle (right and bottom inclusive corners).
    const CRect& screenRect() const { return m_screen; }

protected:
    std::array<CPoint, 4> Corners() const;
    void ToModel(const CCoordinateMapper& mapper);

    CDoubleRect m_corners;
    // While tracking: the corner that stays and the one that moves.
    CPoint m_fixed;
    CPoint m_moving;
    CRect m_screen;
    enum class Grab { Corner, Whole };
    Grab m_grab = Grab::Corner;
    CPoint m_last;

private:
    void SetFromCorners();
};

class CTrackOval : public CTrackRect {
    PIXRA_DECLARE_SERIAL()

public:
    using CTrackRect::CTrackRect;
    std::unique_ptr<CTrackObject> Clone() const override { return std::make_unique<CTrackOval>(*this); }
    void DrawShape(QPainter& painter, const CRect& rect) const override;
};

class CTrackCircle : public CTrackOval {
    PIXRA_DECLARE_SERIAL()

public:
    using CTrackOval::CTrackOval;
    std::unique_ptr<CTrackObject> Clone() const override { return std::make_unique<CTrackCircle>(*this); }
    bool IsSquare() const override { return true; }
};
