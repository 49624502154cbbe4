#pragma once
// An angle: two arms from a vertex, labelled in whole degrees. Created by three
// clicks: first arm end, vertex, second arm end.

#include <array>

#include "annotate/CTrackObject.h"

class CTrackAngle : public CTrackObject {
    PIXRA_DECLARE_SERIAL()

public:
    CTrackAngle() = default;
    CTrackAngle(CDoublePoint first, CDoublePoint vertex, CDoublePoint second)
        : m_points{first, vertex, second} {}

    std::unique_ptr<CTrackObject> Clone() const override { return std::make_unique<CTrackAngle>(*this); }
    void BeginTrack(CPoint press, bool isNew, const CTrackContext& context) override;
    TrackStatus TrackEvent(const CTrackEvent& event, const CTrackContext& context) override;
    bool EndTrack(bool finished, const CTrackContext& context) override;
    void UpdateScreen(const CCoordinateMapper& mapper) override;
    void Draw(const CDrawContext& context) override;
    bool HitTest(CPoint point) const override;
    void Offset(CDoublePoint delta) override;
    void Store(CArchive& ar) const override;
    void Load(CArchive& ar) override;

    // The unsigned angle between the arms in whole degrees (0 to 180); an arm of
    // zero length gives 0.
    int Degrees() const;
    // "90 °" with the degree sign.
    QString LabelText() const;

    const std::array<CDoublePoint, 3>& points() const { return m_points; }
    const std::array<CPoint, 3>& screenPoints() const { return m_screen; }

private:
    // Creation steps: the first button still down, the first arm following the mouse,
    // waiting for the release after the vertex, the second arm following the mouse.
    enum class Step { FirstDown, FirstArm, VertexDown, SecondArm, Editing };
    void ToModel(const CCoordinateMapper& mapper);

    std::array<CDoublePoint, 3> m_points{};
    std::array<CPoint, 3> m_screen{};
    Step m_step = Step::Editing;
    int m_grabbed = -1; // the point moved alone, or -1 for the whole angle
    int m_created = 1;  // points placed so far while creating
    CPoint m_last;
};
