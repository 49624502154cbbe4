/*
 * Adds the cell's centring offset after the display geometry maps millimetres to the screen, and
 * removes it before mapping back. CentringOffset uses integer halves; for example, a cell from 0
 * to 101 with a displayed width of 50 gives 50 - 25 = 25.
 */
#include "annotate/CGeometryMapper.h"

CPoint CGeometryMapper::CentringOffset(const CRect& cell, int displayedWidth, int displayedHeight) {
    return {(cell.left + cell.right) / 2 - displayedWidth / 2,
            (cell.top + cell.bottom) / 2 - displayedHeight / 2};
}

void CGeometryMapper::MmToPixel(std::span<CMapEntry> entries) const {
    for (CMapEntry& entry : entries) {
        const CPoint shown = m_geometry.ImageToScreen(entry.mm);
        entry.screen = {shown.x + m_centring.x, shown.y + m_centring.y};
    }
}

void CGeometryMapper::PixelToMm(std::span<CMapEntry> entries) const {
    for (CMapEntry& entry : entries)
        entry.mm = m_geometry.ScreenToImage({entry.screen.x - m_centring.x, entry.screen.y - m_centring.y});
}
