// Annotation costs on every paint and at every image load:
// - the paint of a statistics rectangle over 256 x 256 pixels (shape, fill, statistics
//   and labels), against a plain sum of the same pixels as the reference;
// - loading both stored values of an image (five measurements and a clip, from their
//   text form), against decoding the text alone.
// Figures without targets: only a run that failed (stored values that do not load) ends
// the benchmark with exit 1.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cstdlib>

#include "annotate/CClipManager.h"
#include "annotate/CStatisticalRect.h"
#include "annotate/CTrackAngle.h"
#include "annotate/CTrackArrow.h"
#include "annotate/CTrackLine.h"
#include "annotate/CTrackManager.h"
#include "annotate/CTrackText.h"
#include "annotate/archive/ArchiveText.h"
#include "bench/support/BenchmarkVerdicts.h"

namespace {

// Maps every coordinate straight across, millimetres to screen through RoundToScreen and screen
// back to millimetres unscaled, at a zoom of 1, so the paint figure holds the annotation's own
// work and no view transform.
class CPlainMapper final : public CCoordinateMapper {
public:
    void MmToPixel(std::span<CMapEntry> entries) const override {
        for (CMapEntry& e : entries)
            e.screen = {RoundToScreen(e.mm.x), RoundToScreen(e.mm.y)};
    }
    void PixelToMm(std::span<CMapEntry> entries) const override {
        for (CMapEntry& e : entries)
            e.mm = {static_cast<double>(e.screen.x), static_cast<double>(e.screen.y)};
    }
    double Zoom() const override { return 1.0; }
};

// Fills a 512 x 512 image with i * 37 % 4096, which keeps every value within 0 to 4095; index 111,
// for instance, gives 4107 % 4096 = 11.
CImageData Pixels() {
    CImageData data;
    data.Resize(512, 512, 4096);
    for (std::size_t i = 0; i < data.data().size(); ++i)
        data.data()[i] = static_cast<std::uint16_t>(i * 37 % 4096);
    return data;
}

void BM_PaintStatisticsRect256(benchmark::State& state) {
    const CImageData pixels = Pixels();
    const CRegionImage image{&pixels, {}, 512, 512, 512.0, 512.0};
    CTrackManager tracks;
    // Corners (100, 100) and (357, 356) span 257 by 256 units; the reference sum below reads rows
    // 100 to 355 and columns 101 to 356, 256 x 256 pixels.
    tracks.Append(std::make_unique<CStatisticalRect>(CDoubleRect{{100, 100}, {357, 356}}));
    QImage cell(512, 512, QImage::Format_RGB32);
    const CPlainMapper mapper;
    QFont font("DejaVu Sans");
    font.setPixelSize(12);
    for (auto _ : state) {
        // A new painter each iteration puts its set-up into the figure and ends it before the next
        // round; it starts with default pen and font, so both are set again each time.
        QPainter painter(&cell);
        painter.setPen(Qt::yellow);
        painter.setFont(font);
        tracks.DrawAll({painter, mapper, &image});
    }
}
BENCHMARK(BM_PaintStatisticsRect256)->Unit(benchmark::kMicrosecond);

void BM_ReferenceSum256(benchmark::State& state) {
    const CImageData pixels = Pixels();
    for (auto _ : state) {
        double sum = 0;
        for (int y = 100; y < 356; ++y)
            for (int x = 101; x < 357; ++x)
                sum += pixels.Row(y)[static_cast<std::size_t>(x)];
        // Keeps the sum from being optimised away, which would leave an empty loop.
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ReferenceSum256)->Unit(benchmark::kMicrosecond);

struct StoredValues {
    dcm::Variant tracks;
    dcm::Variant clip;
};

// Five tracks and an oval clip, saved once before timing so that only loading is measured.
StoredValues Values() {
    CTrackManager tracks;
    tracks.Append(std::make_unique<CTrackLine>(CDoublePoint{10, 10}, CDoublePoint{50, 40}));
    tracks.Append(
        std::make_unique<CTrackAngle>(CDoublePoint{10, 60}, CDoublePoint{30, 50}, CDoublePoint{50, 60}));
    tracks.Append(std::make_unique<CTrackArrow>(CDoublePoint{40, 20}, CDoublePoint{40, 26}));
    tracks.Append(std::make_unique<CTrackText>(CDoublePoint{20, 30}, "Note\nsecond line\n"));
    tracks.Append(std::make_unique<CStatisticalRect>(CDoubleRect{{30, 30}, {50, 50}}));
    CClipManager clip;
    clip.SetClip(std::make_unique<CClipOval>(CDoubleRect{{4, 4}, {60, 60}}, true));
    return {SaveToText(tracks), SaveToText(clip)};
}

void BM_LoadBothStoredValues(benchmark::State& state) {
    const StoredValues values = Values();
    // Once false it stays false; the call comes before `&& loaded` so every iteration still loads
    // after a failure.
    bool loaded = true;
    for (auto _ : state) {
        // Fresh managers each iteration, so each load starts from empty.
        CTrackManager tracks;
        CClipManager clip;
        loaded = LoadFromText(tracks, values.tracks) && loaded;
        loaded = LoadFromText(clip, values.clip) && loaded;
        benchmark::DoNotOptimize(tracks);
        benchmark::DoNotOptimize(clip);
    }
    // Reported once after timing, so a failure never shortens the measured loop.
    if (!loaded)
        state.SkipWithError("the stored values do not load");
}
BENCHMARK(BM_LoadBothStoredValues)->Unit(benchmark::kMicrosecond);

void BM_ReferenceDecodeText(benchmark::State& state) {
    const StoredValues values = Values();
    for (auto _ : state) {
        // Decodes only the wide text of each value, the floor that loading both values cannot go
        // below.
        benchmark::DoNotOptimize(DecodeArchiveText(values.tracks.wide));
        benchmark::DoNotOptimize(DecodeArchiveText(values.clip.wide));
    }
}
BENCHMARK(BM_ReferenceDecodeText)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // Overwrite flag 0 keeps a platform already set; it must precede the QGuiApplication, which
    // picks its platform when constructed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    bench::CVerdictReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter))
        return 1;
    return bench::ExitCode();
}
