#pragma once
// How annotation objects reach the screen: a view converts arrays of entries between
// millimetres of the image plane and cell pixels, in place. Objects never know the
// view behind it.

#include <cmath>
#include <span>

#include "display/CDoublePoint.h"
#include "display/Rect.h"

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

// Screen coordinates stay within +-2^24 before they become integers, so that no
// stored coordinate, however far off, overflows the arithmetic done on them.
inline constexpr double kScreenLimit = 16777216.0;

// floor(v + 0.5), clamped to the screen limit: points left of or above the image
// round the same way as the others instead of creeping toward zero.
inline int RoundToScreen(double v) {
    if (std::isnan(v))
        return 0;
    const double r = std::floor(v + 0.5);
    return static_cast<int>(r < -kScreenLimit ? -kScreenLimit : (r > kScreenLimit ? kScreenLimit : r));
}
