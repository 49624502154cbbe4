#pragma once
// A free-hand outline, the base of the free-hand statistics region: vertices in
// millimetres, the last a copy of the first once the outline is closed.

#include <vector>

#include "annotate/CTrackObject.h"

class CTrackPolyLine : public CTrackObject {
    PIXRA_DECLARE_SERIAL()

public:
    CTrackPolyLine() = default;
    explicit CTrackPolyLine(std::vector<CDoublePoint> vertices) : m_vertices(std::move(vertices)) {}

    std::unique_ptr<CTrackObject> Clone() const override { return std::make_unique<CTrackPolyLine>(*this); }
    void BeginTrack(CPoint press, bool isNew, const CTrackContext& context) override;
    TrackStatus TrackEvent(const CTrackEvent& event, const CTrackContext& context) override;
    bool EndTrack(bool finished, const CTrackContext& context) override;
    void UpdateScreen(const CCoordinateMapper& mapper) override;
    void Draw(const CDrawContext& context) override;
    bool HitTest(CPoint point) const override;
    void Offset(CDoublePoint delta) override;
    void Store(CArchive& ar) const override;
    void Load(CArchive& ar) override;

    const std::vector<CDoublePoint>& vertices() const { return m_vertices; }
    const std::vector<CPoint>& screenPoints() const { return m_screen; }

protected:
    std::vector<CDoublePoint> m_vertices;
    std::vector<CPoint> m_screen;
    // The handle rectangles stored with the outline; kept for the stored form only.
    std::vector<CRect> m_handles;

private:
    void ToModel(const CCoordinateMapper& mapper);

    int m_grabbed = -1; // vertex being dragged, or -1 for the whole outline
    CPoint m_last;
    CPoint m_mouse;
};
