// bench_display: the display pipeline on synthetic 512 x 512 images. Each case is
// timed beside a reference computed in the same iterations, and reports the ratio:
//  - window change: SetWindow + GetBitmap at zoom 1, per orientation, against a plain
//    loop mapping the same samples through a 4096-entry table into 24-bit pixels;
//  - zoomed repaint: ResampleRegion 512 x 512 to 1024 x 1024 plus BuildBitmap, and a
//    pan step at zoom 2 (with the number of weight tables it computed), against the
//    same plain table loop over the zoomed size;
//  - CopyStateFrom with the geometry mask across a series of 100 images, against
//    copying the same records in a plain loop.
// These are figures without targets; a case that fails (a window or pan that does not
// change the picture) exits 1.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "authoring/CDicomWriter.h"
#include "bench/support/BenchmarkVerdicts.h"
#include "dcm/CDicomDictionary.h"
#include "dcm/CDicomImage.h"
#include "display/CImageState.h"
#include "pixels/BuildBitmap.h"
#include "pixels/Resample.h"
#include "tests/support/CRecordingUiServices.h"

namespace {

using Clock = std::chrono::steady_clock;

std::unique_ptr<dcm::CDicomImage> MakeImage(int size, int seed) {
    authoring::ImageParams params;
    params.rows = params.columns = size;
    params.pixels.resize(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
    for (std::size_t p = 0; p < params.pixels.size(); ++p)
        params.pixels[p] = static_cast<std::uint16_t>((p * 7 + static_cast<std::size_t>(seed) * 13) % 4096);
    auto dataSet = authoring::MakeImageDataSet(params);
    dataSet.Sort();
    const auto bytes = authoring::WriteDicomFile(dataSet, authoring::Syntax::ExplicitLittle);
    auto image = std::make_unique<dcm::CDicomImage>();
    if (!image->LoadBuffer(bytes, dcm::BuiltinDictionary()))
        std::abort();
    return image;
}

// The least any window change must do: every sample through a table into three bytes.
void ReferenceMap(const CImageData& samples, const std::vector<std::uint8_t>& table,
                  std::vector<std::uint8_t>& out) {
    const std::size_t count = samples.data().size();
    out.resize(count * 3);
    const std::uint16_t* in = samples.data().data();
    std::uint8_t* o = out.data();
    for (std::size_t i = 0; i < count; ++i, o += 3) {
        const std::uint8_t grey = table[in[i] < 4096 ? in[i] : 4095];
        o[0] = grey;
        o[1] = grey;
        o[2] = grey;
    }
    benchmark::DoNotOptimize(out.data());
}

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void Report(benchmark::State& state, double ours, double reference) {
    const auto n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = 1e3 * ours / n;
    state.counters["reference_ms"] = 1e3 * reference / n;
    state.counters["ratio"] = ours / reference;
}

void WindowChange(benchmark::State& state) {
    const int code = static_cast<int>(state.range(0));
    CRecordingUiServices ui;
    CubicWeightCache weights;
    const auto image = MakeImage(512, 1);
    CImageState imageState(*image, ui, weights);
    imageState.FitToCell(512, 512);
    imageState.ApplyOrientation(code, true);
    imageState.GetBitmap();
    std::vector<std::uint8_t> table(4096);
    std::vector<std::uint8_t> out;
    double ours = 0, reference = 0;
    int step = 0;
    for (auto _ : state) {
        ++step;
        auto start = Clock::now();
        const bool changed = imageState.SetWindow(2048 + (step & 1), 4000, false);
        benchmark::DoNotOptimize(imageState.GetBitmap().dib.Bits().data());
        const double elapsed = Since(start);
        ours += elapsed;
        state.SetIterationTime(elapsed);
        start = Clock::now();
        for (std::size_t i = 0; i < table.size(); ++i)
            table[i] = static_cast<std::uint8_t>((i + static_cast<std::size_t>(step)) >> 4);
        ReferenceMap(imageState.zoomedPixels(), table, out);
        reference += Since(start);
        if (!changed)
            state.SkipWithError("window did not change");
    }
    Report(state, ours, reference);
}
BENCHMARK(WindowChange)
    ->DenseRange(0, 7)
    ->ArgName("orientation")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void ZoomedRepaint(benchmark::State& state) {
    CImageData source;
    source.Resize(512, 512, 4096);
    for (std::size_t p = 0; p < source.data().size(); ++p)
        source.data()[p] = static_cast<std::uint16_t>((p * 7) % 4096);
    CubicWeightCache weights;
    CImageData zoomed;
    CDisplayBitmap bitmap;
    const CLut lut(4096);
    std::vector<std::uint8_t> table(lut.table().begin(), lut.table().end());
    std::vector<std::uint8_t> out;
    double ours = 0, reference = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        const CPoint offset = ResampleRegion(source, zoomed, {0, 0, 512, 512}, 2.0, weights);
        BuildBitmap(zoomed, offset, {0, 1024, 1024}, lut, {}, bitmap);
        benchmark::DoNotOptimize(bitmap.dib.Bits().data());
        const double elapsed = Since(start);
        ours += elapsed;
        state.SetIterationTime(elapsed);
        start = Clock::now();
        ReferenceMap(zoomed, table, out);
        reference += Since(start);
    }
    Report(state, ours, reference);
}
BENCHMARK(ZoomedRepaint)->UseManualTime()->Unit(benchmark::kMillisecond);

void PanStep(benchmark::State& state) {
    CRecordingUiServices ui;
    CubicWeightCache weights;
    const auto image = MakeImage(512, 2);
    CImageState imageState(*image, ui, weights);
    imageState.FitToCell(768, 768);
    imageState.ZoomBy(2.0 * 512 / 768, 768, 768); // zoom 2: the viewport shrinks to the cell
    imageState.GetBitmap();
    imageState.Pan(6, 6, 768, 768);
    imageState.GetBitmap();
    const auto computedBefore = weights.Computations();
    std::vector<std::uint8_t> table(imageState.lut().table().begin(), imageState.lut().table().end());
    std::vector<std::uint8_t> out;
    double ours = 0, reference = 0;
    int direction = -6;
    for (auto _ : state) {
        auto start = Clock::now();
        if (!imageState.Pan(direction, direction, 768, 768))
            state.SkipWithError("pan did not move");
        benchmark::DoNotOptimize(imageState.GetBitmap().dib.Bits().data());
        const double elapsed = Since(start);
        ours += elapsed;
        state.SetIterationTime(elapsed);
        direction = -direction;
        start = Clock::now();
        ReferenceMap(imageState.zoomedPixels(), table, out);
        reference += Since(start);
    }
    Report(state, ours, reference);
    state.counters["zoom"] = imageState.Geometry().zoom();
    state.counters["zoomed_side"] = imageState.zoomedPixels().width();
    state.counters["weight_tables_computed"] = static_cast<double>(weights.Computations() - computedBefore);
}
BENCHMARK(PanStep)->UseManualTime()->Unit(benchmark::kMillisecond);

void CopyGeometryAcrossSeries(benchmark::State& state) {
    constexpr int kImages = 100;
    CRecordingUiServices ui;
    CubicWeightCache weights;
    std::vector<std::unique_ptr<dcm::CDicomImage>> images;
    std::vector<std::unique_ptr<CImageState>> states;
    for (int i = 0; i < kImages; ++i) {
        images.push_back(MakeImage(512, i));
        states.push_back(std::make_unique<CImageState>(*images.back(), ui, weights));
    }
    CImageState& source = *states.front();
    source.FitToCell(512, 512);
    std::vector<CViewportRecord> records(kImages);
    std::vector<CDisplayRecord> displays(kImages);
    double ours = 0, reference = 0;
    int step = 0;
    for (auto _ : state) {
        // A new zoom each round, so that every copy changes something.
        source.ZoomBy((++step & 1) ? 1.1 : 1 / 1.1, 512, 512);
        auto start = Clock::now();
        for (int i = 1; i < kImages; ++i)
            states[static_cast<std::size_t>(i)]->CopyStateFrom(source, StateMask::kGeometry);
        const double elapsed = Since(start);
        ours += elapsed;
        state.SetIterationTime(elapsed);
        start = Clock::now();
        for (int i = 1; i < kImages; ++i) {
            records[static_cast<std::size_t>(i)] = source.Geometry().ViewportRecord();
            displays[static_cast<std::size_t>(i)] = source.Geometry().DisplayRecord();
        }
        benchmark::DoNotOptimize(records.data());
        benchmark::DoNotOptimize(displays.data());
        reference += Since(start);
    }
    Report(state, ours, reference);
}
BENCHMARK(CopyGeometryAcrossSeries)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

// Figures without targets: only a run that failed ends the benchmark with exit 1.
int main(int argc, char** argv) {
    bench::CVerdictReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter))
        return 1;
    return bench::ExitCode();
}
