#pragma once
// The rounding used by all the display geometry: v + 0.5 truncated toward zero.

#include <cmath>
#include <limits>

// Saturates instead of overflowing, so that a degenerate zoom can never turn into
// undefined behaviour; in the range of real images it is exactly trunc(v + 0.5).
inline int Rnd(double v) {
    const double shifted = v + 0.5;
    if (std::isnan(shifted))
        return 0;
    if (shifted >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (shifted <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(shifted);
}

// Truncation toward zero into an int, saturating like Rnd.
inline int TruncToInt(double v) {
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}
