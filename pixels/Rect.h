#pragma once
// Integer points and rectangles of the display geometry. Rectangles are (left, top,
// right, bottom) with right and bottom exclusive, and are kept as given (not
// normalised) unless asked.

#include <algorithm>

struct CPoint {
    int x = 0;
    int y = 0;
    bool operator==(const CPoint&) const = default;
};

struct CRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }

    CRect Normalised() const {
        return {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    }
    // Grows (d > 0) or shrinks (d < 0) by d pixels on every side.
    CRect Inflated(int d) const { return {left - d, top - d, right + d, bottom + d}; }
    CRect Offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }

    bool operator==(const CRect&) const = default;
};
