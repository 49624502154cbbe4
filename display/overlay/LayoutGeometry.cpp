/*
 * Places overlay boxes by percentage anchors in 64-bit integers and tests two placements for
 * overlap. Clamp turns every result back into an int within ±kMaxCoordinate.
 */
#include "display/overlay/LayoutGeometry.h"

#include <algorithm>

namespace overlaygeometry {

int Clamp(std::int64_t value) {
    return static_cast<int>(std::clamp(value, -kMaxCoordinate, kMaxCoordinate));
}

// Anchors are applied in index order, so Width and Height (indices 0 and 1) set the size before
// any right, bottom or centre anchor subtracts it. A later anchor on the same axis overrides an
// earlier one. Example: a 120-wide box in a 400-wide cell gets x = 400 - 120 = 280 with TRX=100,
// and x = 200 - 60 = 140 with CTX=50.
CBoxPlacement Anchor(const std::array<std::optional<int>, kAnchorNames.size()>& anchors,
                     std::int64_t cellWidth, std::int64_t cellHeight, std::int64_t w, std::int64_t h) {
    std::int64_t x = 0;
    std::int64_t y = 0;
    auto at = [](std::int64_t size, int percent) { return size * percent / 100; };
    for (std::size_t i = 0; i < anchors.size(); ++i) {
        if (!anchors[i])
            continue;
        const int v = *anchors[i];
        switch (i) {
        case 0:
            w = at(cellWidth, v);
            break; // Width
        case 1:
            h = at(cellHeight, v);
            break; // Height
        case 2:
        case 4:
        case 14:
            x = at(cellWidth, v);
            break; // TLX BLX CLX
        case 6:
        case 8:
        case 16:
            x = at(cellWidth, v) - w;
            break; // TRX BRX CRX
        case 10:
        case 12:
            x = at(cellWidth, v) - w / 2;
            break; // CTX CBX
        case 3:
        case 7:
        case 11:
            y = at(cellHeight, v);
            break; // TLY TRY CTY
        case 5:
        case 9:
        case 13:
            y = at(cellHeight, v) - h;
            break; // BLY BRY CBY
        case 15:
        case 17:
            y = at(cellHeight, v) - h / 2;
            break; // CLY CRY
        default:
            break;
        }
    }
    return CBoxPlacement{Clamp(x), Clamp(y), Clamp(w), Clamp(h), 0};
}

bool Overlap(const CBoxPlacement& a, const CBoxPlacement& b) {
    if (a.width <= 0 || a.height <= 0 || b.width <= 0 || b.height <= 0)
        return false;
    // The far edges are summed in 64 bits, so x plus width cannot overflow.
    const std::int64_t ax2 = std::int64_t{a.x} + a.width, ay2 = std::int64_t{a.y} + a.height;
    const std::int64_t bx2 = std::int64_t{b.x} + b.width, by2 = std::int64_t{b.y} + b.height;
    return a.x < bx2 && b.x < ax2 && a.y < by2 && b.y < ay2;
}

} // namespace overlaygeometry
