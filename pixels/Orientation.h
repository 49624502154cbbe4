#pragma once
// The eight orientations of a displayed picture. Codes: 0 as stored, 1 rotated 90
// degrees clockwise, 2 rotated 180, 3 rotated 90 counter-clockwise, 4 mirrored left to
// right, 5 transposed, 6 flipped top to bottom, 7 transposed the other way.
// The forward mapping takes a point of the zoomed viewport (w x h) to the displayed
// picture, which is h wide and w high for the odd (transposing) codes.

#include <algorithm>
#include <cstdint>
#include <limits>

#include "pixels/Rect.h"

namespace orientation {

inline constexpr int kAsStored = 0;
inline constexpr int kRotateRight = 1;
inline constexpr int kRotate180 = 2;
inline constexpr int kRotateLeft = 3;
inline constexpr int kMirror = 4;
inline constexpr int kTranspose = 5;
inline constexpr int kFlip = 6;
inline constexpr int kAntiTranspose = 7;

inline bool IsValid(int code) {
    return code >= 0 && code <= 7;
}
inline bool SwapsSides(int code) {
    return code % 2 != 0;
}

// An affine map with integer coefficients: (x, y) -> (xx x + xy y + x0, yx x + yy y + y0).
struct CAffine {
    int xx = 1, xy = 0, x0 = 0;
    int yx = 0, yy = 1, y0 = 0;
    // In 64 bits, saturated: the offsets are the picture's size, which may be as large as
    // an int can count, and a point far outside it then maps beyond that.
    CPoint Apply(CPoint p) const {
        const auto saturated = [](std::int64_t v) {
            return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                             std::numeric_limits<int>::max()));
        };
        const std::int64_t x = std::int64_t{xx} * p.x + std::int64_t{xy} * p.y + x0;
        const std::int64_t y = std::int64_t{yx} * p.x + std::int64_t{yy} * p.y + y0;
        return {saturated(x), saturated(y)};
    }
    bool operator==(const CAffine&) const = default;
};

CAffine Forward(int code, int w, int h);
// The exact inverse of Forward(code, w, h): a displayed point back to the zoomed viewport.
CAffine Inverse(int code, int w, int h);

inline CPoint ToDisplay(int code, CPoint p, int w, int h) {
    return Forward(code, w, h).Apply(p);
}
inline CPoint FromDisplay(int code, CPoint p, int w, int h) {
    return Inverse(code, w, h).Apply(p);
}

// The code of the picture that results from applying `operation` to a picture shown
// with `current`. The operation acts on the picture as displayed: mirroring a picture
// rotated to code 1 gives code 5.
int Compose(int current, int operation);

// Mirror (4) and flip (6) exchanged, everything else kept.
inline int SwapMirrorFlip(int code) {
    return code == kMirror ? kFlip : code == kFlip ? kMirror : code;
}

} // namespace orientation
