#pragma once
// The rounding used by all the display geometry and by every conversion between image
// and screen points: floor(v + 0.5), so that points left of or above the image round
// the same way as the others instead of creeping toward zero.

#include <algorithm>
#include <cmath>
#include <limits>

// Saturates instead of overflowing, so that a degenerate zoom can never turn into
// undefined behaviour.
inline int Rnd(double v) {
    const double r = std::floor(v + 0.5);
    if (std::isnan(r))
        return 0;
    if (r >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (r <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(r);
}

// Screen coordinates stay within +-2^24 before they become integers, so that no
// stored coordinate, however far off, overflows the arithmetic done on them.
inline constexpr double kScreenLimit = 16777216.0;

// Rnd clamped to the screen limit.
inline int RoundToScreen(double v) {
    constexpr int kLimit = static_cast<int>(kScreenLimit);
    return std::clamp(Rnd(v), -kLimit, kLimit);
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
