// bench_overlay: the overlay engine with the built-in layouts on a 1024 x 1024 cell of
// a synthetic image that carries every value the richest layout shows.
//  - DrawOverlay of the richest level (target: at most 2 ms), beside a reference that
//    draws the same number of text pieces straight with QPainter into the same picture;
//  - ChooseLevel after a resize, with the reload a resize brings (target: at most 20 ms).
//    It has no reference: drawing text is no part of choosing a level.
// Each target is said to be met or missed; a missed one or a failed run (layouts that do
// not load, no level chosen) exits 1.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "authoring/CDicomWriter.h"
#include "authoring/CPrivateBlockWriter.h"
#include "bench/support/BenchmarkVerdicts.h"
#include "dcm/CDicomDictionary.h"
#include "dcm/CDicomImage.h"
#include "display/CImageState.h"
#include "display/overlay/CLayoutEngine.h"
#include "display/overlay/OverlayFonts.h"
#include "tests/support/CRecordingUiServices.h"

namespace {

using Clock = std::chrono::steady_clock;

class CBenchCell final : public CLayoutHost {
public:
    CBenchCell() {
        authoring::ImageParams params;
        params.rows = params.columns = 256;
        auto dataSet = authoring::MakeImageDataSet(params);
        dataSet.Text(0x00180024, "SH", "SE_T1").Text(0x00180015, "CS", "HEAD").Text(0x00180086, "IS", "1");
        using dcm::Variant;
        dataSet.PrivateBlock(authoring::CPrivateBlockWriter()
                                 .Add("Number_of_Echos", Variant::Int32(2))
                                 .Add("Scan_Time", Variant::Int32(125))
                                 .Add("Bed_Rotation", Variant::Double(90))
                                 .Add("ImgNCamp", Variant::Int32(256))
                                 .Add("ImgNFas", Variant::Int32(192))
                                 .Add("FovLet", Variant::Int32(250))
                                 .Add("FovCod", Variant::Int32(200))
                                 .Add("QualityFactor", Variant::Double(80))
                                 .Finish());
        dataSet.Sort();
        const auto bytes = authoring::WriteDicomFile(dataSet, authoring::Syntax::ExplicitLittle);
        if (!m_image.LoadBuffer(bytes, dcm::BuiltinDictionary()))
            std::abort();
        m_state = std::make_unique<CImageState>(m_image, m_ui, m_weights);
        m_state->FitToCell(size, size);
    }
    const dcm::CDicomImage* GetCurrentDicomImage() const override { return &m_image; }
    const CImageState* GetCurrentImageState() const override { return m_state.get(); }
    QRect GetLayoutClientRect() const override { return QRect(0, 0, size, size); }
    QFont HostFont() const override { return OverlayFont("Verdana", 13); }

    int size = 1024;

private:
    CRecordingUiServices m_ui;
    CubicWeightCache m_weights;
    dcm::CDicomImage m_image;
    std::unique_ptr<CImageState> m_state;
};

// Text pieces an overlay of the richest layout draws, straight onto the picture.
void ReferenceDraw(QImage& image) {
    QPainter painter(&image);
    painter.setPen(Qt::yellow);
    painter.setFont(OverlayFont("Terminal", 19));
    for (int i = 0; i < 80; ++i)
        painter.drawText(QPoint(10 + (i % 4) * 250, 20 + (i / 4) * 48), QStringLiteral("TR 500/20/1"));
}

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void BM_DrawOverlayRichest(benchmark::State& state) {
    CBenchCell cell;
    CLayoutEngine engine(cell, BuiltinLayoutText());
    if (engine.LoadLayouts() != 0)
        state.SkipWithError("the built-in layouts do not load");
    engine.ChooseLevel();
    if (engine.CurrentLevel() < 0)
        state.SkipWithError("no level chosen");
    QImage image(cell.size, cell.size, QImage::Format_RGB32);
    Clock::duration ours{}, reference{};
    for (auto _ : state) {
        image.fill(Qt::black);
        auto t0 = Clock::now();
        {
            QPainter painter(&image);
            painter.setPen(Qt::yellow);
            painter.setBackground(Qt::black);
            engine.DrawOverlay(painter, QRect(0, 0, cell.size, cell.size));
        }
        auto t1 = Clock::now();
        ReferenceDraw(image);
        auto t2 = Clock::now();
        ours += t1 - t0;
        reference += t2 - t1;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["level"] = engine.CurrentLevel();
    state.counters["ms"] = Milliseconds(ours) / n;
    state.counters["reference_ms"] = Milliseconds(reference) / n;
    state.counters["ratio"] = Milliseconds(ours) / Milliseconds(reference);
}
BENCHMARK(BM_DrawOverlayRichest)->Unit(benchmark::kMillisecond);

void BM_ChooseLevelAfterResize(benchmark::State& state) {
    CBenchCell cell;
    CLayoutEngine engine(cell, BuiltinLayoutText());
    Clock::duration ours{};
    int step = 0;
    bool loaded = true;
    for (auto _ : state) {
        cell.size = 1024 - (step++ % 2); // a resize: the next choice starts from a reload
        const auto t0 = Clock::now();
        loaded = engine.LoadLayouts() == 0 && loaded;
        engine.ChooseLevel();
        ours += Clock::now() - t0;
    }
    if (!loaded || engine.CurrentLevel() < 0)
        state.SkipWithError("the layouts do not load or no level is chosen");
    state.counters["level"] = engine.CurrentLevel();
    state.counters["ms"] = Milliseconds(ours) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ChooseLevelAfterResize)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    QString error;
    if (!LoadOverlayFonts(&error)) {
        bench::Fail("overlay fonts: " + error.toStdString());
        return bench::ExitCode();
    }
    bench::CVerdictReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter))
        return 1;
    bench::PrintAtMost(reporter, "BM_DrawOverlayRichest", "ms", "DrawOverlay, richest level", 2.0, "ms");
    bench::PrintAtMost(reporter, "BM_ChooseLevelAfterResize", "ms", "ChooseLevel after a resize", 20.0, "ms");
    return bench::ExitCode();
}
