#include "pixels/BuildBitmap.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>

#include "pixels/Orientation.h"

std::uint8_t GreyOf(const CLut& lut, CSampleFormat format, std::uint16_t sample) {
    const auto table = lut.table();
    if (table.empty())
        return 0;
    const int last = static_cast<int>(table.size()) - 1;
    const int index = format.isSigned ? std::clamp(format.Decode(sample) + lut.entryCount() / 2, 0, last)
                                      : std::min(static_cast<int>(sample), last);
    return table[static_cast<std::size_t>(index)];
}

namespace {

// One row of the data part: `count` pixels whose samples lie `step` apart in the buffer.
template <class Map>
void MapRow(const std::uint16_t* samples, std::ptrdiff_t index, std::ptrdiff_t step, int count,
            std::uint8_t* out, Map map) {
    for (int x = 0; x < count; ++x, index += step, out += 3) {
        const std::uint8_t grey = map(samples[index]);
        out[0] = grey;
        out[1] = grey;
        out[2] = grey;
    }
}

// The transposing orientations walk the buffer down its columns. Rows of the data part
// are taken in bands, each column of a band reading neighbouring samples, so that every
// cache line of the buffer is fetched once instead of once per row.
constexpr int kBand = 16;

template <class Map>
void MapBand(const std::uint16_t* samples, std::ptrdiff_t start, std::ptrdiff_t stepAcross,
             std::ptrdiff_t stepDown, int count, int rows, std::array<std::uint8_t*, kBand>& out, Map map) {
    for (int x = 0; x < count; ++x, start += stepAcross) {
        std::ptrdiff_t index = start;
        for (int r = 0; r < rows; ++r, index += stepDown) {
            const std::uint8_t grey = map(samples[index]);
            std::uint8_t* pixel = out[static_cast<std::size_t>(r)] + 3 * x;
            pixel[0] = grey;
            pixel[1] = grey;
            pixel[2] = grey;
        }
    }
}

template <class Map>
void MapAll(const std::uint16_t* samples, std::ptrdiff_t start, std::ptrdiff_t stepAcross,
            std::ptrdiff_t stepDown, int width, int height, CDib& dib, Map map) {
    if (stepAcross == 1 || stepAcross == -1) {
        for (int y = 0; y < height; ++y)
            MapRow(samples, start + y * stepDown, stepAcross, width, dib.PictureRow(y), map);
        return;
    }
    std::array<std::uint8_t*, kBand> rows{};
    for (int y = 0; y < height; y += kBand) {
        const int band = std::min(kBand, height - y);
        for (int r = 0; r < band; ++r)
            rows[static_cast<std::size_t>(r)] = dib.PictureRow(y + r);
        MapBand(samples, start + y * stepDown, stepAcross, stepDown, width, band, rows, map);
    }
}

} // namespace

void BuildBitmap(const CImageData& zoomed, CPoint drawOffset, const CDisplayRecord& display, const CLut& lut,
                 CSampleFormat format, CDisplayBitmap& out) {
    out.displayedWidth = display.DisplayedWidth();
    out.displayedHeight = display.DisplayedHeight();
    const auto table = lut.table();
    const std::uint8_t background = table.empty() ? 0 : table[0];
    out.background = {background, background, background};

    const int bufferWidth = zoomed.width();
    const int bufferHeight = zoomed.height();
    if (bufferWidth == 0 || bufferHeight == 0 || table.empty()) {
        out.dataTopLeft = {0, 0};
        out.dib.Create(0, 0);
        return;
    }
    const int code = display.orientation;
    const int w = display.displayWidth;
    const int h = display.displayHeight;
    const CPoint a = orientation::ToDisplay(code, drawOffset, w, h);
    const CPoint b =
        orientation::ToDisplay(code, {drawOffset.x + bufferWidth - 1, drawOffset.y + bufferHeight - 1}, w, h);
    out.dataTopLeft = {std::min(a.x, b.x), std::min(a.y, b.y)};
    const int dataWidth = std::abs(a.x - b.x) + 1;
    const int dataHeight = std::abs(a.y - b.y) + 1;
    out.dib.Create(dataWidth, dataHeight);

    // The inverse orientation is affine, so walking the data part row by row walks the
    // buffer by fixed steps: one per pixel across, one per row down.
    const orientation::CAffine inverse = orientation::Inverse(code, w, h);
    const CPoint origin = inverse.Apply(out.dataTopLeft);
    const std::ptrdiff_t stride = bufferWidth;
    const std::ptrdiff_t start = (origin.y - drawOffset.y) * stride + (origin.x - drawOffset.x);
    const std::ptrdiff_t stepAcross = inverse.xx + inverse.yx * stride;
    const std::ptrdiff_t stepDown = inverse.xy + inverse.yy * stride;
    const std::uint16_t* samples = zoomed.data().data();
    const std::uint8_t* lookup = table.data();
    const int last = static_cast<int>(table.size()) - 1;

    if (format.isSigned) {
        const int half = lut.entryCount() / 2;
        const auto map = [=](std::uint16_t s) {
            return lookup[std::clamp(format.Decode(s) + half, 0, last)];
        };
        MapAll(samples, start, stepAcross, stepDown, dataWidth, dataHeight, out.dib, map);
    } else {
        const auto map = [=](std::uint16_t s) { return lookup[std::min(static_cast<int>(s), last)]; };
        MapAll(samples, start, stepAcross, stepDown, dataWidth, dataHeight, out.dib, map);
    }
}
