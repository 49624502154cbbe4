// Fuzzes the saved display state "Zoom" of an image: the text is parsed, its archive
// form round-trips, and the geometry built from it is fitted, zoomed, panned, turned,
// copied and rendered, as a series window would do with it. The image and the cells are
// small (the same loops draw large ones, only longer), so that a campaign tries many texts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pixels/BuildBitmap.h"
#include "pixels/CDisplayGeometry.h"
#include "pixels/CZoomPersistentData.h"
#include "pixels/Resample.h"

namespace {

constexpr int kColumns = 32;
constexpr int kRows = 24;

const CImageData& Source() {
    static const CImageData source = [] {
        CImageData image;
        image.Resize(kColumns, kRows, 4096);
        for (std::size_t i = 0; i < image.data().size(); ++i)
            image.data()[i] = static_cast<std::uint16_t>(i * 37 % 5000);
        return image;
    }();
    return source;
}

// The zoomed viewport is drawn whole, so a two-pixel viewport at the largest zoom makes
// millions of pixels; the loops are the same at any size, so such a run does everything
// but draw, and a campaign tries many texts instead of many pixels.
constexpr double kMaxZoomedPixels = 48.0 * 48.0;

void Render(const CDisplayGeometry& geometry, CubicWeightCache& weights) {
    const CRect& view = geometry.viewport();
    const double zoomedWidth = (static_cast<double>(view.right) - view.left) * geometry.zoom();
    const double zoomedHeight = (static_cast<double>(view.bottom) - view.top) * geometry.zoom();
    if (zoomedWidth * zoomedHeight > kMaxZoomedPixels)
        return;
    CImageData zoomed;
    const CPoint offset = ResampleRegion(Source(), zoomed, geometry.viewport(), geometry.zoom(), weights);
    CDisplayBitmap bitmap;
    static const CLut lut(4096);
    BuildBitmap(zoomed, offset, geometry.DisplayRecord(), lut, {}, bitmap);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    CZoomPersistentData parsed = CZoomPersistentData::Parse(text, kColumns, kRows);
    CByteArchive stored;
    parsed.Serialize(stored);
    CByteArchive loading(stored.Bytes());
    CZoomPersistentData loaded;
    loaded.Serialize(loading);
    CByteArchive again;
    loaded.Serialize(again);
    if (again.Bytes() != stored.Bytes())
        std::abort();

    CubicWeightCache weights([] { return std::int64_t{1}; });
    CDisplayGeometry geometry(kColumns, kRows, {0.7, 1.3}, text);
    const int cells[][2] = {{40, 30}, {10, 66}, {7, 3}};
    for (const auto& cell : cells) {
        geometry.FitToCell(cell[0], cell[1]);
        Render(geometry, weights);
    }
    for (int step = 0; step < 4; ++step) {
        if (const auto factor = MouseZoomFactor(step % 2 ? -6 : 6, geometry.zoom(), 40, 30))
            geometry.ZoomBy(*factor, 40, 30);
        geometry.Pan(step % 2 ? -7 : 9, step - 1, 40, 30);
        geometry.ApplyOrientation(step + 1, false);
        Render(geometry, weights);
    }
    const CPoint screen = geometry.ImageToScreen({10.0, 20.0});
    (void)geometry.ScreenToImage(screen);

    CDisplayGeometry other(kColumns / 2, kRows + 3, {1.4, 1.4}, text);
    other.CopyGeometryFrom(geometry);
    Render(other, weights);
    geometry.ResetViewport();
    geometry.ResetOrientation();
    geometry.FitToCell(45, 37);
    Render(geometry, weights);
    return 0;
}
