#pragma once
// A distance: a line labelled with its length in millimetres.

#include "annotate/CTrackObject.h"

class CTrackLine : public CTrackObject {
    PIXRA_DECLARE_SERIAL()

public:
    CTrackLine() = default;
    CTrackLine(CDoublePoint start, CDoublePoint end) : m_start(start), m_end(end) {}

    std::unique_ptr<CTrackObject> Clone() const override { return std::make_unique<CTrackLine>(*this); }
    void BeginTrack(CPoint press, bool isNew, const CTrackContext& context) override;
    TrackStatus TrackEvent(const CTrackEvent& event, const CTrackContext& context) override;
    bool EndTrack(bool finished, const CTrackContext& context) override;
    void UpdateScreen(const CCoordinateMapper& mapper) override;
    void Draw(const CDrawContext& context) override;
    bool HitTest(CPoint point) const override;
    void Offset(CDoublePoint delta) override;
    void Store(CArchive& ar) const override;
    void Load(CArchive& ar) override;

    // The length of the model line and its label ("15.00 mm").
    double Length() const;
    std::string LabelText() const;
    // Draws the label with its top-left 20 pixels right of the anchor.
    void DrawLabel(QPainter& painter, CPoint anchor) const;

    CDoublePoint start() const { return m_start; }
    CDoublePoint end() const { return m_end; }
    CPoint screenStart() const { return m_screenStart; }
    CPoint screenEnd() const { return m_screenEnd; }

private:
    enum class Grab { None, Start, End, Whole };
    void ToModel(const CCoordinateMapper& mapper);

    CDoublePoint m_start;
    CDoublePoint m_end;
    CPoint m_screenStart;
    CPoint m_screenEnd;
    Grab m_grab = Grab::None;
    // The label hangs from the start after the start handle was last grabbed.
    bool m_anchorAtStart = false;
    CPoint m_last;
};
