// bench_widgets [--frames N]: a window/level drag on a 4 x 4 grid of 512 x 512 images.
// Each mouse move changes the dragged image's window and repaints its cell at once
// (the frame the user sees); the release passes the difference to the other fifteen
// images and repaints the grid. Reported: the median and the worst time of one drag
// frame (target: at most 16 ms, 60 Hz), the release, and as the reference measured in
// the same run the repaint of the same cell with nothing changed (copying the cached
// bitmap), with the ratio of the two. The target is said to be met or missed; a missed
// target or a failed run (fonts or series that do not load, a drag that changes no
// window) exits 1.

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMdiArea>
#include <QMouseEvent>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/CChildFrame.h"
#include "app/CChildFrameHost.h"
#include "app/CQueuedDelivery.h"
#include "bench/support/Verdicts.h"
#include "display/CMouseModeModel.h"
#include "display/CPixraDoc.h"
#include "display/overlay/OverlayFonts.h"
#include "display/widgets/CGridSplitter.h"
#include "display/widgets/CPixraView.h"
#include "tests/document/SeriesFixtures.h"
#include "tests/support/CRecordingUiServices.h"

namespace {

class CBenchHost final : public QMainWindow, public CChildFrameHost {
public:
    CBenchHost() : m_area(new QMdiArea(this)), m_router(new CCommandRouter(this)) {
        setCentralWidget(m_area);
        m_router->SetChainProvider([this](std::vector<CCommandTarget*>& chain) {
            if (auto* frame = qobject_cast<CChildFrame*>(m_area->activeSubWindow()))
                frame->AppendCommandTargets(chain);
        });
    }
    ~CBenchHost() override {
        for (QMdiSubWindow* window : m_area->subWindowList())
            delete window;
    }
    CCommandRouter& Router() override { return *m_router; }
    UiServices& Ui() override { return ui; }
    CMouseModeModel& MouseModes() override { return m_mouseModes; }
    bool HasScoutBar() const override { return false; }
    bool IsScoutBarVisible() const override { return false; }
    void SetScoutBarVisible(bool) override {}
    bool IsScoutBarHorizontal() const override { return true; }
    CGridSplitter* ScoutGrid() override { return nullptr; }
    void RecalcLayout() override {}
    bool IsAutoArrange() const override { return true; }
    void Cascade() override {}
    QMdiArea* Area() const { return m_area; }

    CRecordingUiServices ui;

private:
    CMouseModeModel m_mouseModes;
    QMdiArea* m_area;
    CCommandRouter* m_router;
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void Move(QWidget* view, QPoint point, Qt::MouseButtons buttons) {
    QMouseEvent move(QEvent::MouseMove, QPointF(point), view->mapToGlobal(QPointF(point)), Qt::NoButton,
                     buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &move);
}

void Button(QWidget* view, QEvent::Type type, QPoint point) {
    QMouseEvent event(type, QPointF(point), view->mapToGlobal(QPointF(point)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &event);
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    int frames = 120;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--frames") == 0)
            frames = std::max(1, std::atoi(argv[i + 1]));
    QString error;
    if (!LoadOverlayFonts(&error)) {
        bench::Fail("overlay fonts: " + error.toStdString());
        return bench::ExitCode();
    }

    documenttest::CTestSeriesMedium medium;
    std::vector<documenttest::ImageSpec> specs;
    for (int i = 0; i < 16; ++i) {
        documenttest::ImageSpec imageSpec;
        imageSpec.rows = imageSpec.columns = 512;
        imageSpec.pixels.resize(512 * 512);
        for (std::size_t p = 0; p < imageSpec.pixels.size(); ++p)
            imageSpec.pixels[p] = static_cast<std::uint16_t>((p % 512 + p / 512 + 37 * i) % 2048);
        imageSpec.windowCentre = 1000;
        specs.push_back(imageSpec);
    }
    const auto paths = medium.AddSeries("1.7", specs);

    CBenchHost host;
    host.resize(1100, 1100);
    auto document = std::make_unique<CPixraDoc>(&medium.Catalogue(), host.ui);
    auto delivery = std::make_unique<CQueuedDelivery>(*document);
    if (!document->OnOpenDocument(paths[0])) {
        bench::Fail("the series does not open");
        return bench::ExitCode();
    }
    document->WaitForLoad();
    if (document->GetImageCount() != static_cast<int>(specs.size())) {
        bench::Fail("loaded " + std::to_string(document->GetImageCount()) + " of 16 images");
        return bench::ExitCode();
    }
    auto* frame = new CChildFrame(std::move(document), host, nullptr, std::move(delivery));
    host.Area()->addSubWindow(frame);
    frame->show();
    frame->widget()->setMinimumSize(1024, 1024);
    frame->adjustSize();
    host.show();
    frame->SetLayout(4, 4);
    QCoreApplication::processEvents();
    CPixraView* view = frame->GetView(1, 1);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            frame->GetView(r, c)->repaint(); // every cell's caches built once

    // Reference: the same cell repainted with nothing changed.
    std::vector<double> reference;
    for (int i = 0; i < frames; ++i) {
        QElapsedTimer timer;
        timer.start();
        view->repaint();
        reference.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }

    const CLut& lut = frame->GetDocument().GetImage(view->imageIndex())->state().lut();
    const std::pair windowBefore(lut.centre(), lut.width());
    host.MouseModes().Set(MouseMode::Lut);
    const QPoint start(128, 128);
    Button(view, QEvent::MouseButtonPress, start);
    std::vector<double> drag;
    for (int i = 1; i <= frames; ++i) {
        QElapsedTimer timer;
        timer.start();
        Move(view, start + QPoint(i % 50, -(i % 37)), Qt::LeftButton);
        drag.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    QElapsedTimer release;
    release.start();
    Button(view, QEvent::MouseButtonRelease, start + QPoint(frames % 50, -(frames % 37)));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            frame->GetView(r, c)->repaint();
    const double releaseMs = static_cast<double>(release.nsecsElapsed()) / 1e6;

    const double median = Median(drag);
    const double worst = *std::max_element(drag.begin(), drag.end());
    const double referenceMedian = Median(reference);
    std::printf("cells 4 x 4 of %d x %d pixels, images 512 x 512, %d drag frames\n", view->width(),
                view->height(), frames);
    if (std::pair(lut.centre(), lut.width()) == windowBefore)
        bench::Fail("the drag changed no window");
    std::printf("drag frame: median %.2f ms, worst %.2f ms (target median <= 16 ms: %s)\n", median, worst,
                bench::Verdict(median <= 16.0));
    std::printf("reference (repaint of the cached cell): median %.2f ms; ratio %.2f\n", referenceMedian,
                median / referenceMedian);
    std::printf("release (difference to 15 images, 16 cells repainted): %.2f ms\n", releaseMs);
    return bench::ExitCode();
}
