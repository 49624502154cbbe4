#pragma once
// The coordinate mapper of an image shown in a cell: millimetres to image pixels (by
// the pixel spacing), through the viewport, zoom and orientation of the display
// geometry, plus the offset that centres the displayed picture in the cell.

#include "annotate/CCoordinateMapper.h"
#include "pixels/CDisplayGeometry.h"

class CGeometryMapper final : public CCoordinateMapper {
public:
    // `centring` is where the displayed picture's top-left corner lies in the cell:
    // ((cell left + cell right) / 2 - displayed width / 2, likewise for y). The
    // geometry must outlive the mapper.
    CGeometryMapper(const CDisplayGeometry& geometry, CPoint centring)
        : m_geometry(geometry), m_centring(centring) {}

    // The centring offset of a picture of the given displayed size in a cell.
    static CPoint CentringOffset(const CRect& cell, int displayedWidth, int displayedHeight);

    void MmToPixel(std::span<CMapEntry> entries) const override;
    void PixelToMm(std::span<CMapEntry> entries) const override;
    double Zoom() const override { return m_geometry.zoom(); }

private:
    const CDisplayGeometry& m_geometry;
    CPoint m_centring;
};
