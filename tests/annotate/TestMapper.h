#pragma once
// A mapper of known zoom, pixel spacing and offset, as an image view at orientation 0
// converts: screen points scaled to millimetres without snapping, millimetres to the
// nearest screen pixel.

#include "annotate/CCoordinateMapper.h"
#include "annotate/TrackTypes.h"

namespace annotatetest {

class CTestMapper final : public CCoordinateMapper {
public:
    CTestMapper(double zoom, double spacing, CPoint offset = {})
        : m_zoom(zoom), m_spacing(spacing), m_offset(offset) {}
    void MmToPixel(std::span<CMapEntry> entries) const override {
        for (CMapEntry& e : entries)
            e.screen = {RoundToScreen(e.mm.x / m_spacing * m_zoom) + m_offset.x,
                        RoundToScreen(e.mm.y / m_spacing * m_zoom) + m_offset.y};
    }
    void PixelToMm(std::span<CMapEntry> entries) const override {
        for (CMapEntry& e : entries)
            e.mm = {(e.screen.x - m_offset.x) / m_zoom * m_spacing,
                    (e.screen.y - m_offset.y) / m_zoom * m_spacing};
    }
    double Zoom() const override { return m_zoom; }

private:
    double m_zoom;
    double m_spacing;
    CPoint m_offset;
};

inline QFont AnnotationFont() {
    QFont font("DejaVu Sans");
    font.setPixelSize(12);
    return font;
}

} // namespace annotatetest
