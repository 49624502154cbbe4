#pragma once
// A mapper of known zoom, pixel spacing and offset, as an image view at orientation 0
// would convert: millimetres to the nearest image pixel, then zoomed and shifted.

#include <cmath>

#include "annotate/CCoordinateMapper.h"
#include "annotate/TrackTypes.h"

namespace annotatetest {

class CTestMapper final : public CCoordinateMapper {
public:
    CTestMapper(double zoom, double spacing, CPoint offset = {})
        : m_zoom(zoom), m_spacing(spacing), m_offset(offset) {}
    void MmToPixel(std::span<CMapEntry> entries) const override {
        for (CMapEntry& e : entries)
            e.screen = {RoundToScreen(std::floor(e.mm.x / m_spacing + 0.5) * m_zoom) + m_offset.x,
                        RoundToScreen(std::floor(e.mm.y / m_spacing + 0.5) * m_zoom) + m_offset.y};
    }
    void PixelToMm(std::span<CMapEntry> entries) const override {
        for (CMapEntry& e : entries)
            e.mm = {std::floor((e.screen.x - m_offset.x) / m_zoom + 0.5) * m_spacing,
                    std::floor((e.screen.y - m_offset.y) / m_zoom + 0.5) * m_spacing};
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
