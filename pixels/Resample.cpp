#include "pixels/Resample.h"

#include <algorithm>
#include <array>

#include "pixels/Rounding.h"

int ClassifyRegion(CRect& rect, int width, int height, CRect& clipped) {
    rect = rect.Normalised();
    const CRect extent{0, 0, width, height};
    if (rect == extent) {
        clipped = rect;
        return 0;
    }
    if (rect.left <= 0 && rect.top <= 0 && rect.right >= width && rect.bottom >= height) {
        clipped = extent;
        return -1;
    }
    if (rect.left >= 0 && rect.top >= 0 && rect.right <= width && rect.bottom <= height) {
        clipped = rect;
        return 1;
    }
    const CRect inside{std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, width),
                       std::min(rect.bottom, height)};
    if (!inside.IsEmpty()) {
        clipped = inside;
        return 2;
    }
    clipped = {};
    return 3;
}

CPoint ResampleRegion(const CImageData& source, CImageData& destination, CRect rect, double zoom,
                      CubicWeightCache& weights, CSampleFormat format) {
    CRect q;
    const int code = ClassifyRegion(rect, source.width(), source.height(), q);
    // An empty region shows no image either, and would divide by zero below.
    if (code == 3 || rect.IsEmpty() || q.IsEmpty()) {
        destination.Resize(1, 1, source.maxValue());
        destination.Fill(0);
        return {0, 0};
    }
    const int fullW = Rnd(rect.Width() * zoom);
    const int fullH = Rnd(rect.Height() * zoom);
    const int clipW = Rnd(q.Width() * zoom);
    const int clipH = Rnd(q.Height() * zoom);
    const int offsetX = Rnd(static_cast<double>(q.left - rect.left) / rect.Width() * fullW);
    const int offsetY = Rnd(static_cast<double>(q.top - rect.top) / rect.Height() * fullH);

    CRect zoomed{offsetX, offsetY, offsetX + clipW, offsetY + clipH};
    CRect placed;
    ClassifyRegion(zoomed, fullW, fullH, placed);
    destination.Resize(placed.Width(), placed.Height(), source.maxValue());
    ResampleCubic(source, destination, q, weights, format);
    return {offsetX, offsetY};
}

namespace {

// The source samples one output reads: four taps, or a single sample (index[1]).
struct Taps {
    std::array<int, 4> index{};
    bool single = false;
};

// Tap positions for base sample f of a source of n samples. The first and last
// samples are repeated where the kernel reaches past the ends; a source of one or
// two samples has fewer samples than the kernel spans, so indices are kept inside.
Taps ResolveTaps(int f, int n, const CubicTap& tap) {
    Taps taps;
    if (f <= 0) {
        taps.index = {0, 0, 1, 2};
    } else if (f == n - 2) {
        taps.index = {n - 3, n - 2, n - 1, n - 1};
    } else if (f >= n - 1) {
        taps.index = {n - 1, n - 1, n - 1, n - 1};
        taps.single = true;
        return taps;
    } else {
        taps.index = {f - 1, f, f + 1, f + 2};
    }
    for (int& i : taps.index)
        i = std::clamp(i, 0, n - 1);
    taps.single = tap.direct;
    return taps;
}

// The weighted sum of four taps, written as the second tap plus the weighted
// differences to it (the weights sum to one): in single precision a flat area would
// otherwise drift below its value and lose a unit to the truncation.
inline float Weighted(const CubicTap& tap, float p0, float p1, float p2, float p3) {
    return p1 + tap.weight[0] * (p0 - p1) + tap.weight[2] * (p2 - p1) + tap.weight[3] * (p3 - p1);
}

// Clamps to the format's range and truncates toward zero; the range lies within int.
inline float ClampTrunc(float v, float lo, float hi) {
    return static_cast<float>(static_cast<int>(std::clamp(v, lo, hi)));
}

void HorizontalPass(const CImageData& source, const CRect& q, int outWidth, float step, float lo, float hi,
                    CSampleFormat format, CubicWeightCache& weights, float* intermediate, float* decoded) {
    const std::vector<CubicTap>& table = weights.Get(step, outWidth);
    const int n = source.width();
    const int start = q.left;
    for (int r = 0; r < q.Height(); ++r) {
        const std::span<const std::uint16_t> row = source.Row(q.top + r);
        if (format.isSigned) {
            for (int c = 0; c < n; ++c)
                decoded[c] = static_cast<float>(format.Decode(row[static_cast<std::size_t>(c)]));
        } else {
            for (int c = 0; c < n; ++c)
                decoded[c] = static_cast<float>(row[static_cast<std::size_t>(c)]);
        }
        float* out = intermediate + static_cast<std::size_t>(r) * static_cast<std::size_t>(outWidth);
        for (int i = 0; i < outWidth; ++i) {
            const CubicTap& tap = table[static_cast<std::size_t>(i)];
            const int f = start + tap.offset;
            float v;
            if (f >= 1 && f <= n - 3) {
                const float* p = decoded + f - 1;
                v = tap.direct ? p[1] : Weighted(tap, p[0], p[1], p[2], p[3]);
            } else {
                const Taps taps = ResolveTaps(f, n, tap);
                const auto& k = taps.index;
                v = taps.single ? decoded[k[1]]
                                : Weighted(tap, decoded[k[0]], decoded[k[1]], decoded[k[2]], decoded[k[3]]);
            }
            out[i] = ClampTrunc(v, lo, hi);
        }
    }
}

void VerticalPass(const float* intermediate, int rows, CImageData& destination, float step, float lo,
                  float hi, CubicWeightCache& weights) {
    const int width = destination.width();
    const std::vector<CubicTap>& table = weights.Get(step, destination.height());
    auto rowOf = [&](int i) {
        return intermediate + static_cast<std::size_t>(i) * static_cast<std::size_t>(width);
    };
    for (int j = 0; j < destination.height(); ++j) {
        const CubicTap& tap = table[static_cast<std::size_t>(j)];
        const Taps taps = ResolveTaps(tap.offset, rows, tap);
        std::uint16_t* out = destination.Row(j).data();
        if (taps.single) {
            const float* in = rowOf(taps.index[1]);
            for (int x = 0; x < width; ++x)
                out[x] = static_cast<std::uint16_t>(static_cast<int>(std::clamp(in[x], lo, hi)));
            continue;
        }
        const float* r0 = rowOf(taps.index[0]);
        const float* r1 = rowOf(taps.index[1]);
        const float* r2 = rowOf(taps.index[2]);
        const float* r3 = rowOf(taps.index[3]);
        const float w0 = tap.weight[0], w2 = tap.weight[2], w3 = tap.weight[3];
        for (int x = 0; x < width; ++x) {
            const float v = r1[x] + w0 * (r0[x] - r1[x]) + w2 * (r2[x] - r1[x]) + w3 * (r3[x] - r1[x]);
            // Negative signed values wrap into the 16-bit word as two's complement.
            out[x] = static_cast<std::uint16_t>(static_cast<int>(std::clamp(v, lo, hi)));
        }
    }
}

} // namespace

void ResampleCubic(const CImageData& source, CImageData& destination, const CRect& q,
                   CubicWeightCache& weights, CSampleFormat format) {
    if (q.Width() == source.width() && q.Height() == source.height() &&
        source.width() == destination.width() && source.height() == destination.height()) {
        destination.CopyFrom(source);
        return;
    }
    if (destination.IsEmpty())
        return;
    const CRect region{std::max(q.left, 0), std::max(q.top, 0), std::min(q.right, source.width()),
                       std::min(q.bottom, source.height())};
    if (region.IsEmpty()) {
        destination.Fill(0);
        return;
    }
    const int outWidth = destination.width();
    const int outHeight = destination.height();
    const float stepX =
        outWidth < 2 ? 0.0f : static_cast<float>(region.Width() - 1) / static_cast<float>(outWidth - 1);
    const float stepY =
        outHeight < 2 ? 0.0f : static_cast<float>(region.Height() - 1) / static_cast<float>(outHeight - 1);
    const float lo = static_cast<float>(format.Low(source.maxValue()));
    const float hi = static_cast<float>(format.High(source.maxValue()));

    const std::size_t intermediateSize =
        static_cast<std::size_t>(region.Height()) * static_cast<std::size_t>(outWidth);
    std::vector<float>& scratch =
        weights.Scratch(intermediateSize + static_cast<std::size_t>(source.width()));
    float* intermediate = scratch.data();
    float* decoded = scratch.data() + intermediateSize;

    // The two passes fetch their tables one after the other: a fetch may reuse the
    // entry of the table fetched before it.
    HorizontalPass(source, region, outWidth, stepX, lo, hi, format, weights, intermediate, decoded);
    VerticalPass(intermediate, region.Height(), destination, stepY, lo, hi, weights);
}
