/*
 * Converts between the image's millimetres and cell-logical screen points by wrapping a
 * device-pixel geometry mapper and applying the cell offset and pixel ratio.
 */
#include "display/render/CCellMapper.h"

// A ratio of zero or below falls back to 1, keeping every division defined.
CCellMapper::CCellMapper(const CDisplayGeometry& geometry, QPoint cellTopLeft, QPoint centring,
                         double devicePixelRatio)
    : m_device(geometry, CPoint{centring.x(), centring.y()}), m_cell{cellTopLeft.x(), cellTopLeft.y()},
      m_ratio(devicePixelRatio > 0.0 ? devicePixelRatio : 1.0) {}

void CCellMapper::MmToPixel(std::span<CMapEntry> entries) const {
    m_device.MmToPixel(entries);
    for (CMapEntry& entry : entries) {
        // At ratio 2, device point (100, 40) in a cell at (10, 5) becomes (60, 25).
        entry.screen = {m_cell.x + RoundToScreen(entry.screen.x / m_ratio),
                        m_cell.y + RoundToScreen(entry.screen.y / m_ratio)};
    }
}

// Reverses MmToPixel: logical points become device points before the device mapper reads them.
void CCellMapper::PixelToMm(std::span<CMapEntry> entries) const {
    for (CMapEntry& entry : entries) {
        entry.screen = {RoundToScreen((entry.screen.x - m_cell.x) * m_ratio),
                        RoundToScreen((entry.screen.y - m_cell.y) * m_ratio)};
    }
    m_device.PixelToMm(entries);
}
