#pragma once
// The mapper of an image drawn in a cell, at the painter's (logical) coordinates. The
// state is fitted to the cell in device pixels, while annotations and the mouse work in
// logical pixels: screen points are the device points divided by the device pixel
// ratio, placed at the cell's top-left. At a ratio of 1 the two are the same.

#include <QPoint>

#include "annotate/CGeometryMapper.h"

class CCellMapper final : public CCoordinateMapper {
public:
    // `centring` is the displayed picture's top-left relative to the cell, in device
    // pixels. The geometry must outlive the mapper.
    CCellMapper(const CDisplayGeometry& geometry, QPoint cellTopLeft, QPoint centring,
                double devicePixelRatio);

    void MmToPixel(std::span<CMapEntry> entries) const override;
    void PixelToMm(std::span<CMapEntry> entries) const override;
    double Zoom() const override { return m_device.Zoom() / m_ratio; }

private:
    CGeometryMapper m_device;
    CPoint m_cell;
    double m_ratio;
};
