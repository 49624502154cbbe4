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
// `put` writes the pixel of one buffer index.
template <class Put>
void MapRow(std::ptrdiff_t index, std::ptrdiff_t step, int count, std::uint8_t* out, Put put) {
    for (int x = 0; x < count; ++x, index += step, out += 3)
        put(index, out);
}

// The transposing orientations walk the buffer down its columns. Rows of the data part
// are taken in bands, each column of a band reading neighbouring samples, so that every
// cache line of the buffer is fetched once instead of once per row.
constexpr int kBand = 16;

template <class Put>
void MapBand(std::ptrdiff_t start, std::ptrdiff_t stepAcross, std::ptrdiff_t stepDown, int count, int rows,
             std::array<std::uint8_t*, kBand>& out, Put put) {
    for (int x = 0; x < count; ++x, start += stepAcross) {
        std::ptrdiff_t index = start;
        for (int r = 0; r < rows; ++r, index += stepDown)
            put(index, out[static_cast<std::size_t>(r)] + 3 * x);
    }
}

template <class Put>
void MapAll(std::ptrdiff_t start, std::ptrdiff_t stepAcross, std::ptrdiff_t stepDown, int width, int height,
            CDib& dib, Put put) {
    if (stepAcross == 1 || stepAcross == -1) {
        for (int y = 0; y < height; ++y)
            MapRow(start + y * stepDown, stepAcross, width, dib.PictureRow(y), put);
        return;
    }
    std::array<std::uint8_t*, kBand> rows{};
    for (int y = 0; y < height; y += kBand) {
        const int band = std::min(kBand, height - y);
        for (int r = 0; r < band; ++r)
            rows[static_cast<std::size_t>(r)] = dib.PictureRow(y + r);
        MapBand(start + y * stepDown, stepAcross, stepDown, width, band, rows, put);
    }
}

// Grey pixels from one buffer through `map`.
template <class Map> auto GreyPut(const std::uint16_t* samples, Map map) {
    return [=](std::ptrdiff_t index, std::uint8_t* pixel) {
        const std::uint8_t grey = map(samples[index]);
        pixel[0] = grey;
        pixel[1] = grey;
        pixel[2] = grey;
    };
}

// Colour pixels from three buffers, each channel through `map` (the bitmap is blue,
// green, red).
template <class Map> auto ColourPut(const std::array<const std::uint16_t*, 3>& planes, Map map) {
    return [=](std::ptrdiff_t index, std::uint8_t* pixel) {
        pixel[0] = map(planes[2][index]);
        pixel[1] = map(planes[1][index]);
        pixel[2] = map(planes[0][index]);
    };
}

// Where the data part lies and how the buffer is walked to fill it.
struct CWalk {
    std::ptrdiff_t start = 0;
    std::ptrdiff_t stepAcross = 0;
    std::ptrdiff_t stepDown = 0;
    int width = 0;
    int height = 0;
};

// Sizes `out` for a buffer of the given size; false when there is nothing to draw.
bool Prepare(int bufferWidth, int bufferHeight, CPoint drawOffset, const CDisplayRecord& display,
             const CLut& lut, CDisplayBitmap& out, CWalk& walk) {
    out.displayedWidth = display.DisplayedWidth();
    out.displayedHeight = display.DisplayedHeight();
    const auto table = lut.table();
    const std::uint8_t background = table.empty() ? 0 : table[0];
    out.background = {background, background, background};

    if (bufferWidth == 0 || bufferHeight == 0 || table.empty()) {
        out.dataTopLeft = {0, 0};
        out.dib.Create(0, 0);
        return false;
    }
    const int code = display.orientation;
    const int w = display.displayWidth;
    const int h = display.displayHeight;
    const CPoint a = orientation::ToDisplay(code, drawOffset, w, h);
    const CPoint b =
        orientation::ToDisplay(code, {drawOffset.x + bufferWidth - 1, drawOffset.y + bufferHeight - 1}, w, h);
    out.dataTopLeft = {std::min(a.x, b.x), std::min(a.y, b.y)};
    walk.width = std::abs(a.x - b.x) + 1;
    walk.height = std::abs(a.y - b.y) + 1;
    out.dib.Create(walk.width, walk.height);

    // The inverse orientation is affine, so walking the data part row by row walks the
    // buffer by fixed steps: one per pixel across, one per row down.
    const orientation::CAffine inverse = orientation::Inverse(code, w, h);
    const CPoint origin = inverse.Apply(out.dataTopLeft);
    const std::ptrdiff_t stride = bufferWidth;
    walk.start = (origin.y - drawOffset.y) * stride + (origin.x - drawOffset.x);
    walk.stepAcross = inverse.xx + inverse.yx * stride;
    walk.stepDown = inverse.xy + inverse.yy * stride;
    return true;
}

// Runs `make(map)` with the table's map of a stored word for the sample format.
template <class Make> void WithMap(const CLut& lut, CSampleFormat format, Make make) {
    const auto table = lut.table();
    const std::uint8_t* lookup = table.data();
    const int last = static_cast<int>(table.size()) - 1;
    if (format.isSigned) {
        const int half = lut.entryCount() / 2;
        make([=](std::uint16_t s) { return lookup[std::clamp(format.Decode(s) + half, 0, last)]; });
    } else {
        make([=](std::uint16_t s) { return lookup[std::min(static_cast<int>(s), last)]; });
    }
}

} // namespace

void BuildBitmap(const CImageData& zoomed, CPoint drawOffset, const CDisplayRecord& display, const CLut& lut,
                 CSampleFormat format, CDisplayBitmap& out) {
    CWalk walk;
    if (!Prepare(zoomed.width(), zoomed.height(), drawOffset, display, lut, out, walk))
        return;
    const std::uint16_t* samples = zoomed.data().data();
    WithMap(lut, format, [&](auto map) {
        MapAll(walk.start, walk.stepAcross, walk.stepDown, walk.width, walk.height, out.dib,
               GreyPut(samples, map));
    });
}

void BuildColourBitmap(const std::array<const CImageData*, 3>& zoomed, CPoint drawOffset,
                       const CDisplayRecord& display, const CLut& lut, CSampleFormat format,
                       CDisplayBitmap& out) {
    const int width = zoomed[0]->width();
    const int height = zoomed[0]->height();
    CWalk walk;
    const bool same = std::all_of(zoomed.begin(), zoomed.end(), [&](const CImageData* p) {
        return p->width() == width && p->height() == height;
    });
    if (!Prepare(same ? width : 0, same ? height : 0, drawOffset, display, lut, out, walk))
        return;
    const std::array<const std::uint16_t*, 3> planes{zoomed[0]->data().data(), zoomed[1]->data().data(),
                                                     zoomed[2]->data().data()};
    WithMap(lut, format, [&](auto map) {
        MapAll(walk.start, walk.stepAcross, walk.stepDown, walk.width, walk.height, out.dib,
               ColourPut(planes, map));
    });
}
