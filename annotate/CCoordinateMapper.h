#pragma once
// How annotation objects reach the screen: a view converts arrays of entries between
// millimetres of the image plane and cell pixels, in place. Objects never know the
// view behind it.

#include <span>

#include "pixels/CDoublePoint.h"
#include "pixels/Rect.h"
#include "pixels/Rounding.h"

struct CMapEntry {
    CPoint screen;
    CDoublePoint mm;
};

class CCoordinateMapper {
public:
    virtual ~CCoordinateMapper() = default;
    // Fills every entry's screen point from its millimetres.
    virtual void MmToPixel(std::span<CMapEntry> entries) const = 0;
    // Fills every entry's millimetres from its screen point.
    virtual void PixelToMm(std::span<CMapEntry> entries) const = 0;
    // Screen pixels per image pixel.
    virtual double Zoom() const = 0;
};
