// bench_habits [--seconds S] [--notches N]: the viewer's cine and wheel on a series of
// 200 images of 512 x 512, on the offscreen platform.
//   - cine in a 1 x 1 cell of 1024 x 1024 at the highest rate (60/s) for S seconds:
//     the images shown per second (target: at least 30) and the longest turn of the
//     event loop while it plays (target: none over 50 ms, so input is never kept waiting);
//   - a wheel notch in a 2 x 2 grid until the cells show the next images, repainted:
//     the median and the worst of N notches (target: median at most 16 ms).
// Each target is said to be met or missed; a missed one or a failed run (fonts or series
// that do not load, a cine that does not play, a notch never repainted within a second)
// exits 1.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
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

double Ms(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

void Key(QWidget* view, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(view, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(view, &release);
}

void Wheel(QWidget* view, QPoint at, int delta) {
    QMouseEvent move(QEvent::MouseMove, QPointF(at), view->mapToGlobal(QPointF(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &move);
    QWheelEvent wheel(QPointF(at), view->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view, &wheel);
}

// Counts the paints of a widget and the image each showed.
class CPaintCounter final : public QObject {
public:
    explicit CPaintCounter(CPixraView* view) : m_view(view) { view->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_view && event->type() == QEvent::Paint) {
            ++paints;
            if (m_view->imageIndex() != lastImage) {
                lastImage = m_view->imageIndex();
                ++imagesShown;
            }
        }
        return false;
    }
    int paints = 0;
    int imagesShown = 0;
    int lastImage = -1;

private:
    CPixraView* m_view;
};

// The longest time the event loop kept a 1 ms timer waiting: the longest turn, during
// which a key or a click would have waited too.
class CTurnWatch final : public QObject {
public:
    CTurnWatch() {
        m_heartbeat.setInterval(1);
        m_heartbeat.setTimerType(Qt::PreciseTimer);
        connect(&m_heartbeat, &QTimer::timeout, this, [this] {
            if (m_last.isValid())
                longest = std::max(longest, Ms(m_last));
            m_last.start();
        });
        m_heartbeat.start();
    }
    double longest = 0.0;

private:
    QTimer m_heartbeat;
    QElapsedTimer m_last;
};

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    double seconds = 3.0;
    int notches = 60;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::max(0.5, std::atof(argv[i + 1]));
        if (std::strcmp(argv[i], "--notches") == 0)
            notches = std::max(1, std::atoi(argv[i + 1]));
    }
    QString error;
    if (!LoadOverlayFonts(&error)) {
        bench::Fail("overlay fonts: " + error.toStdString());
        return bench::ExitCode();
    }

    constexpr int kImages = 200;
    documenttest::CTestSeriesMedium medium;
    std::vector<documenttest::ImageSpec> specs;
    for (int i = 0; i < kImages; ++i) {
        documenttest::ImageSpec imageSpec;
        imageSpec.rows = imageSpec.columns = 512;
        imageSpec.pixels.resize(512 * 512);
        for (std::size_t p = 0; p < imageSpec.pixels.size(); ++p)
            imageSpec.pixels[p] = static_cast<std::uint16_t>((p % 512 + p / 512 + 37 * i) % 2048);
        imageSpec.windowCentre = 1000;
        specs.push_back(imageSpec);
    }
    const auto paths = medium.AddSeries("1.9", specs);

    CBenchHost host;
    auto document = std::make_unique<CPixraDoc>(&medium.Catalogue(), host.ui);
    auto delivery = std::make_unique<CQueuedDelivery>(*document);
    if (!document->OnOpenDocument(paths[0])) {
        bench::Fail("the series does not open");
        return bench::ExitCode();
    }
    document->WaitForLoad();
    if (document->GetImageCount() != kImages) {
        bench::Fail("loaded " + std::to_string(document->GetImageCount()) + " of " + std::to_string(kImages) +
                    " images");
        return bench::ExitCode();
    }
    auto* frame = new CChildFrame(std::move(document), host, nullptr, std::move(delivery));
    host.Area()->addSubWindow(frame);
    frame->show();
    frame->widget()->setMinimumSize(1024, 1024);
    frame->adjustSize();
    host.show();
    frame->SetLayout(1, 1);
    QCoreApplication::processEvents();

    // --- cine --------------------------------------------------------------------
    CPixraView* view = frame->GetView(0, 0);
    view->setFocus();
    for (int i = 0; i < 60; ++i)
        Key(view, Qt::Key_Plus, Qt::ShiftModifier); // after Space: up to 60/s
    Key(view, Qt::Key_Space);
    for (int i = 0; i < 60; ++i)
        Key(view, Qt::Key_Plus, Qt::ShiftModifier);
    const int rate = view->IsPlaying() ? view->Cine()->Rate() : 0;
    if (rate == 0)
        bench::Fail("the cine does not play");
    CPaintCounter cinePaints(view);
    CTurnWatch turns;
    QElapsedTimer cine;
    cine.start();
    {
        // A real event loop, which waits between the images as the application's does.
        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
        loop.exec();
    }
    const double cineSeconds = Ms(cine) / 1000.0;
    Key(view, Qt::Key_Space);
    const double imagesPerSecond = cinePaints.imagesShown / cineSeconds;
    const double longestTurn = turns.longest;
    std::printf("cine: 1 x 1 cell of %d x %d, images 512 x 512, rate set %d/s, %.1f s\n", view->width(),
                view->height(), rate, cineSeconds);
    std::printf(
        "cine: %.1f images/s shown (target >= 30: %s), longest event-loop turn %.1f ms (target <= 50: "
        "%s)\n",
        imagesPerSecond, bench::Verdict(imagesPerSecond >= 30.0), longestTurn,
        bench::Verdict(longestTurn <= 50.0));

    // --- wheel -------------------------------------------------------------------
    frame->SetLayout(2, 2);
    // The last cell active: every notch shows the next image in each of the four cells.
    frame->Grid().SetActivePane(1, 1);
    QCoreApplication::processEvents();
    std::vector<double> notchMs;
    int direction = -120; // towards the user: the next image
    for (int i = 0; i < notches; ++i) {
        CPixraView* active = frame->GetActiveView();
        if (!active) {
            bench::Fail("no active cell for the wheel");
            break;
        }
        CPixraView* first = frame->GetView(0, 0);
        const int before = first->imageIndex();
        CPaintCounter paints(first);
        QElapsedTimer timer;
        timer.start();
        Wheel(active, QPoint(100, 100), direction);
        // Until the grid has painted the images the notch brought.
        while (paints.paints == 0 && timer.elapsed() < 1000)
            QCoreApplication::processEvents();
        if (paints.paints == 0) {
            bench::Fail("notch " + std::to_string(i + 1) + " was not repainted within a second");
            break;
        }
        notchMs.push_back(Ms(timer));
        if (first->imageIndex() == before)
            direction = -direction; // the end of the series: back the other way
    }
    const double median = notchMs.empty() ? 0.0 : Median(notchMs);
    const double worst = notchMs.empty() ? 0.0 : *std::max_element(notchMs.begin(), notchMs.end());
    if (!notchMs.empty())
        std::printf("wheel: 2 x 2 grid, %zu notches to the repainted next images: median %.2f ms, worst %.2f "
                    "ms (target median <= 16 ms: %s)\n",
                    notchMs.size(), median, worst, bench::Verdict(median <= 16.0));
    return bench::ExitCode();
}
