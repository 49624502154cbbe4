#include "pixels/Orientation.h"

#include <array>

namespace orientation {

namespace {
// The linear part of each code, acting on coordinates centred in the picture:
// {xx, xy, yx, yy}.
constexpr std::array<std::array<int, 4>, 8> kLinear = {{
    {1, 0, 0, 1},   // 0 (x, y)
    {0, -1, 1, 0},  // 1 (h-1-y, x)
    {-1, 0, 0, -1}, // 2 (w-1-x, h-1-y)
    {0, 1, -1, 0},  // 3 (y, w-1-x)
    {-1, 0, 0, 1},  // 4 (w-1-x, y)
    {0, 1, 1, 0},   // 5 (y, x)
    {1, 0, 0, -1},  // 6 (x, h-1-y)
    {0, -1, -1, 0}, // 7 (h-1-y, w-1-x)
}};

int CodeOf(const std::array<int, 4>& m) {
    for (int code = 0; code < 8; ++code)
        if (kLinear[static_cast<std::size_t>(code)] == m)
            return code;
    return 0;
}
} // namespace

CAffine Forward(int code, int w, int h) {
    switch (code) {
    case 1:
        return {0, -1, h - 1, 1, 0, 0};
    case 2:
        return {-1, 0, w - 1, 0, -1, h - 1};
    case 3:
        return {0, 1, 0, -1, 0, w - 1};
    case 4:
        return {-1, 0, w - 1, 0, 1, 0};
    case 5:
        return {0, 1, 0, 1, 0, 0};
    case 6:
        return {1, 0, 0, 0, -1, h - 1};
    case 7:
        return {0, -1, h - 1, -1, 0, w - 1};
    default:
        return {};
    }
}

CAffine Inverse(int code, int w, int h) {
    switch (code) {
    case 1:
        return {0, 1, 0, -1, 0, h - 1}; // (X, Y) -> (Y, h-1-X)
    case 2:
        return {-1, 0, w - 1, 0, -1, h - 1}; // its own inverse
    case 3:
        return {0, -1, w - 1, 1, 0, 0}; // (X, Y) -> (w-1-Y, X)
    case 4:
        return {-1, 0, w - 1, 0, 1, 0};
    case 5:
        return {0, 1, 0, 1, 0, 0};
    case 6:
        return {1, 0, 0, 0, -1, h - 1};
    case 7:
        return {0, -1, w - 1, -1, 0, h - 1}; // (X, Y) -> (w-1-Y, h-1-X)
    default:
        return {};
    }
}

int Compose(int current, int operation) {
    if (!IsValid(current) || !IsValid(operation))
        return IsValid(current) ? current : 0;
    // The operation acts after the current orientation: its matrix on the left.
    const auto& a = kLinear[static_cast<std::size_t>(operation)];
    const auto& b = kLinear[static_cast<std::size_t>(current)];
    return CodeOf({a[0] * b[0] + a[1] * b[2], a[0] * b[1] + a[1] * b[3], a[2] * b[0] + a[3] * b[2],
                   a[2] * b[1] + a[3] * b[3]});
}

} // namespace orientation
