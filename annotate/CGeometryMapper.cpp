#include "annotate/CGeometryMapper.h"

#include "display/Orientation.h"

CPoint CGeometryMapper::CentringOffset(const CRect& cell, int displayedWidth, int displayedHeight) {
    return {(cell.left + cell.right) / 2 - displayedWidth / 2,
            (cell.top + cell.bottom) / 2 - displayedHeight / 2};
}

void CGeometryMapper::MmToPixel(std::span<CMapEntry> entries) const {
    const auto& spacing = m_geometry.pixelSpacing();
    const CRect& viewport = m_geometry.viewport();
    const double zoom = m_geometry.zoom();
    const CDisplayRecord& display = m_geometry.DisplayRecord();
    for (CMapEntry& entry : entries) {
        const double x = std::floor(entry.mm.x / spacing[0] + 0.5);
        const double y = std::floor(entry.mm.y / spacing[1] + 0.5);
        const CPoint zoomed{RoundToScreen((x - viewport.left) * zoom),
                            RoundToScreen((y - viewport.top) * zoom)};
        const CPoint shown =
            orientation::ToDisplay(display.orientation, zoomed, display.displayWidth, display.displayHeight);
        entry.screen = {shown.x + m_centring.x, shown.y + m_centring.y};
    }
}

void CGeometryMapper::PixelToMm(std::span<CMapEntry> entries) const {
    const auto& spacing = m_geometry.pixelSpacing();
    const CRect& viewport = m_geometry.viewport();
    const double zoom = m_geometry.zoom();
    const CDisplayRecord& display = m_geometry.DisplayRecord();
    for (CMapEntry& entry : entries) {
        const CPoint shown{entry.screen.x - m_centring.x, entry.screen.y - m_centring.y};
        const CPoint zoomed =
            orientation::FromDisplay(display.orientation, shown, display.displayWidth, display.displayHeight);
        const double x = std::floor(zoomed.x / zoom + 0.5) + viewport.left;
        const double y = std::floor(zoomed.y / zoom + 0.5) + viewport.top;
        entry.mm = {x * spacing[0], y * spacing[1]};
    }
}
