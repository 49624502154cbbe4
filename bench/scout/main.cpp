// bench_scout: the scout segments of a 200-image axial series over four localisers
// (sagittal, coronal, and both tilted by 20 degrees), as a scout bar computes them when
// a cell is activated. Budget: at most 1 ms for all four scouts, said to be met or
// missed after the run; a run that fails (a slice that misses a scout) exits 1.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "authoring/CDicomWriter.h"
#include "bench/support/BenchmarkVerdicts.h"
#include "dcm/CDicomDictionary.h"
#include "dcm/CDicomImage.h"
#include "display/CImageState.h"
#include "display/CSeriesImage.h"
#include "display/ScoutLines.h"
#include "tests/support/CRecordingUiServices.h"

namespace {

using Clock = std::chrono::steady_clock;

// With the active slice at index kSeriesLength / 2 and four scouts, a full run expects 4 x 200 =
// 800 segments.
constexpr int kSeriesLength = 200;

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Joins the values with backslashes, the DICOM separator for multiple values, each in %.6g; for
// example, {1, 0, 0} gives "1\0\0" and cos 20° gives 0.939693.
std::string DecimalList(std::initializer_list<double> values) {
    std::string text;
    for (const double value : values) {
        char number[32];
        std::snprintf(number, sizeof number, "%.6g", value);
        if (!text.empty())
            text += '\\';
        text += number;
    }
    return text;
}

// Aborts when the tag is absent from the data set. Odd-length text is padded with a space because
// DICOM values have even length; for example, "1\0\0" (5 bytes) becomes "1\0\0 ".
void SetText(authoring::CDataSetBuilder& dataSet, std::uint32_t tag, const std::string& value) {
    authoring::WriterElement* element = dataSet.Find(tag);
    if (element == nullptr)
        std::abort();
    element->bytes.assign(value.begin(), value.end());
    if (element->bytes.size() % 2 != 0)
        element->bytes.push_back(' ');
}

// A 64 x 64 image of 4 mm pixels at `position` with the given directions.
std::unique_ptr<dcm::CDicomImage> MakeImage(int size, double spacing, std::initializer_list<double> position,
                                            std::initializer_list<double> orientation) {
    authoring::ImageParams params;
    params.rows = params.columns = size;
    auto dataSet = authoring::MakeImageDataSet(params);
    // The tags are the DICOM Image Position (Patient), Image Orientation (Patient) and Pixel
    // Spacing.
    SetText(dataSet, 0x00200032, DecimalList(position));
    SetText(dataSet, 0x00200037, DecimalList(orientation));
    SetText(dataSet, 0x00280030, DecimalList({spacing, spacing}));
    dataSet.Sort();
    const auto bytes = authoring::WriteDicomFile(dataSet, authoring::Syntax::ExplicitLittle);
    auto image = std::make_unique<dcm::CDicomImage>();
    // A buffer that does not load aborts the benchmark rather than timing an empty image.
    if (!image->LoadBuffer(bytes, dcm::BuiltinDictionary()))
        std::abort();
    return image;
}

struct Fixture {
    CRecordingUiServices ui;
    CubicWeightCache weights;
    std::vector<std::unique_ptr<CSeriesImage>> series;
    std::vector<std::unique_ptr<CSeriesImage>> scouts;

    Fixture() {
        // 200 axial slices of 256 mm, 1 mm apart, from z = -100.
        for (int i = 0; i < kSeriesLength; ++i)
            series.push_back(std::make_unique<CSeriesImage>(
                MakeImage(64, 4.0, {-128, -128, -100.0 + i}, {1, 0, 0, 0, 1, 0}), ui, weights));
        // The tilted rows (0, c, s) and columns (0, s, -c) stay unit length and perpendicular,
        // since c·s − s·c = 0.
        const double c = std::cos(20.0 * M_PI / 180.0);
        const double s = std::sin(20.0 * M_PI / 180.0);
        // Sagittal and coronal localisers of 256 x 256 1-mm pixels, upright and tilted.
        scouts.push_back(std::make_unique<CSeriesImage>(
            MakeImage(256, 1.0, {0, -128, 128}, {0, 1, 0, 0, 0, -1}), ui, weights));
        scouts.push_back(std::make_unique<CSeriesImage>(
            MakeImage(256, 1.0, {-128, 0, 128}, {1, 0, 0, 0, 0, -1}), ui, weights));
        scouts.push_back(std::make_unique<CSeriesImage>(
            MakeImage(256, 1.0, {0, -128 * c, 128 * c}, {0, c, s, 0, s, -c}), ui, weights));
        scouts.push_back(std::make_unique<CSeriesImage>(
            MakeImage(256, 1.0, {-128 * c, 0, 128 * c}, {c, 0, s, s, 0, -c}), ui, weights));
        // Each scout is fitted to a 200 x 200 cell, because the lines are computed from the
        // scout's display state.
        for (auto& scout : scouts)
            scout->state().FitToCell(200, 200);
    }
};

// The fixture is built before the loop, and manual timing covers only the four
// ComputeScoutViewLines calls.
void ScoutLinesOfFourScouts(benchmark::State& state) {
    Fixture fixture;
    // Index 100 is the slice at z = 0, in the middle of the stack.
    CImageState& active = fixture.series[kSeriesLength / 2]->state();
    double ours = 0;
    std::size_t segments = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        // The count is reset each iteration, so after the loop it holds the last iteration's
        // total.
        segments = 0;
        for (const auto& scout : fixture.scouts) {
            const CScoutLines lines = ComputeScoutViewLines(scout->state(), fixture.series, &active);
            // linePoints holds two points per segment.
            segments += lines.linePoints.size() / 2;
            benchmark::DoNotOptimize(lines.linePoints.data());
        }
        const double elapsed = Since(start);
        ours += elapsed;
        state.SetIterationTime(elapsed);
    }
    // Each of the 200 slices must cut each of the 4 scouts once.
    if (segments != 4u * kSeriesLength)
        state.SkipWithError("not every slice cut every scout");
    state.counters["segments"] = static_cast<double>(segments);
    // Mean milliseconds per iteration; for example, 0.5 s over 1000 iterations gives 0.5 ms.
    state.counters["ms"] = 1e3 * ours / static_cast<double>(state.iterations());
}
// UseManualTime makes the report use the times given to SetIterationTime.
BENCHMARK(ScoutLinesOfFourScouts)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    bench::CVerdictReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter))
        return 1;
    // Judges the "ms" counter against the 1 ms budget.
    bench::PrintAtMost(reporter, "ScoutLinesOfFourScouts", "ms", "scout lines of four scouts", 1.0, "ms");
    return bench::ExitCode();
}
