// The soak: opens every series of a medium in a series window as the study browser does
// (the series row chosen, Enter pressed), waits for it to load, browses through all its
// images one by one (each painted), and closes the window; a round is every series once.
// After each round it prints the resident memory (VmRSS), and at the end compares the
// last round with the first: memory that grows round after round is a leak or a cache
// without a bound. Runs offscreen.
//
//   bench_soak [--rounds N] [--no-target] (--demo | MEDIUM)
//
// MEDIUM is a media index (PIXRA.XML), a DICOMDIR, or a folder (a disc root, a folder of
// scanner series) opened as the study browser's source. --demo writes the demonstration
// medium to a scratch folder and soaks that. --no-target prints the figures without the
// verdict (for builds whose allocator holds memory back on purpose). The exit status is 1
// when a series does not open or the target is missed, 2 for a wrong command line.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include <QApplication>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidgetItemIterator>

#include "app/CChildFrame.h"
#include "app/CMainFrame.h"
#include "app/CPixraApp.h"
#include "app/CSourceSession.h"
#include "app/browser/CDicomDirTreeCtrl.h"
#include "authoring/media/DemoMedium.h"
#include "display/CPixraDoc.h"
#include "display/UiServices.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kTargetGrowth = 0.10; // the last round's memory within 10 % of the first's

// Answers every message with Ok and keeps only their number: a soak must not grow by
// what it records.
class CCountingUi final : public UiServices {
public:
    MessageResult ShowMessage(std::string_view, MessageIcon, MessageButtons) override {
        ++messages;
        return MessageResult::Ok;
    }
    void Beep() override {}
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    long messages = 0;
};

// The offscreen platform warns at every window shown; nothing to learn from it here.
void QuietOffscreenWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.contains(QLatin1String("propagateSizeHints")))
        return;
    qt_message_output(type, context, text);
}

double Megabytes(long kb) {
    return static_cast<double>(kb) / 1024.0;
}

// The bytes the allocator has handed out and not had back: when the resident memory
// grows while this stays, the growth is the allocator's, not something kept.
double HeapInUseMb() {
    return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

// The resident memory of this process in kB; -1 when it cannot be read.
long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmRSS:"))
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

void Settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

struct RoundResult {
    int series = 0;
    long images = 0;
    long shown = 0; // images brought into the active cell, the first of each series included
    int failed = 0;
};

// Opens the series of `row` as the study browser does and answers its window.
CChildFrame* OpenSeries(CPixraApp& app, CDicomDirTreeCtrl& tree, QTreeWidgetItem* row) {
    tree.setCurrentItem(row);
    QTest::keyClick(&tree, Qt::Key_Return);
    const auto windows = app.MainFrame()->SeriesWindows();
    return windows.size() == 1 ? qobject_cast<CChildFrame*>(windows.front()) : nullptr;
}

RoundResult Round(CPixraApp& app, const std::vector<QTreeWidgetItem*>& rows) {
    CDicomDirTreeCtrl& tree = *app.MainFrame()->StudyBrowser();
    RoundResult result;
    for (QTreeWidgetItem* row : rows) {
        ++result.series;
        CChildFrame* window = OpenSeries(app, tree, row);
        if (!window) {
            ++result.failed;
            std::fprintf(stderr, "the series \"%s\" did not open\n", row->text(0).toUtf8().constData());
            for (QMdiSubWindow* other : app.MainFrame()->SeriesWindows())
                other->close();
            Settle();
            continue;
        }
        CPixraDoc& document = window->GetDocument();
        // The loader's results arrive as queued calls, as they do for the user.
        const auto deadline = Clock::now() + std::chrono::seconds(120);
        while (document.IsLoading() && Clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (document.IsLoading()) {
            ++result.failed;
            std::fprintf(stderr, "the series \"%s\" did not finish loading\n",
                         row->text(0).toUtf8().constData());
        }
        // Through every image, one step at a time, each step painted.
        window->Browse(BrowseOp::Home);
        QCoreApplication::processEvents();
        int steps = 0;
        while (steps < document.GetImageCount() && window->Browse(BrowseOp::Right)) {
            ++steps;
            QCoreApplication::processEvents();
        }
        result.images += document.GetImageCount();
        result.shown += steps + 1;
        window->close();
        Settle();
    }
    return result;
}

std::vector<QTreeWidgetItem*> SeriesRows(CDicomDirTreeCtrl& tree) {
    std::vector<QTreeWidgetItem*> rows;
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
        (*it)->setExpanded(true);
        if ((*it)->type() == CDicomDirTreeCtrl::kSeriesNode &&
            !(*it)->data(0, CDicomDirTreeCtrl::kFirstImagePathRole).toByteArray().isEmpty())
            rows.push_back(*it);
    }
    return rows;
}

int Usage() {
    std::fprintf(stderr, "usage: bench_soak [--rounds N] [--no-target] (--demo | MEDIUM)\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int rounds = 10;
    bool demo = false;
    bool verdict = true;
    std::filesystem::path medium;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc)
            rounds = std::atoi(argv[++i]);
        else if (arg == "--demo")
            demo = true;
        else if (arg == "--no-target")
            verdict = false;
        else if (!arg.starts_with("-") && medium.empty())
            medium = std::filesystem::absolute(arg);
        else
            return Usage();
    }
    if (rounds < 1 || demo == !medium.empty())
        return Usage();

    qInstallMessageHandler(QuietOffscreenWarnings);
    QApplication application(argc, argv);
    const auto scratch =
        std::filesystem::temp_directory_path() / ("pixra-bench-soak-" + std::to_string(::getpid()));
    const auto cleanUp = [&] {
        std::error_code ignored;
        std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
        std::filesystem::remove_all(scratch, ignored);
    };
    if (demo) {
        authoring::MediumSummary summary;
        std::string error;
        if (!authoring::WriteDemoMedium(scratch / "demo", CMediaKeys::BuiltIn(), summary, error)) {
            std::fprintf(stderr, "demonstration medium: %s\n", error.c_str());
            cleanUp();
            return 1;
        }
        medium = scratch / "demo" / "VIEWER" / "PIXRA.XML";
    }

    int status = 0;
    {
        CCountingUi ui;
        CPixraApp app(ui);
        CStartupOptions options;
        options.keys = CMediaKeys::BuiltIn();
        if (medium.filename() == "PIXRA.XML") {
            // The index names its images from the program folder, which the viewer makes current.
            std::filesystem::current_path(medium.parent_path());
            options.indexPath = medium;
        } else {
            options.sources = {QString::fromStdString(medium.string())};
        }
        if (!app.InitInstance(options)) {
            std::fprintf(stderr, "the viewer did not start on %s\n", medium.c_str());
            cleanUp();
            return 1;
        }
        if (app.Sources()->Scanning()) {
            QSignalSpy finished(app.Sources(), &CSourceSession::scanFinished);
            if (!finished.wait(600000)) {
                std::fprintf(stderr, "the scan of %s did not end\n", medium.c_str());
                cleanUp();
                return 1;
            }
        }
        Settle();
        const auto rows = SeriesRows(*app.MainFrame()->StudyBrowser());
        if (rows.empty()) {
            std::fprintf(stderr, "no series with images in %s\n", medium.c_str());
            cleanUp();
            return 1;
        }
        std::printf("soak: %s, %zu series, %d rounds (open, load, browse every image, close)\n",
                    medium.c_str(), rows.size(), rounds);
        std::printf("  before the first round        %8.1f MB resident\n", Megabytes(ResidentKb()));
        std::fflush(stdout);
        std::vector<long> resident;
        int failed = 0;
        for (int round = 1; round <= rounds; ++round) {
            const auto start = Clock::now();
            const RoundResult result = Round(app, rows);
            failed += result.failed;
            resident.push_back(ResidentKb());
            std::printf("  round %4d: %3d series, %5ld images (%5ld shown), %6.2f s, %7.1f MB resident, "
                        "%6.1f MB heap in use\n",
                        round, result.series, result.images, result.shown,
                        std::chrono::duration<double>(Clock::now() - start).count(),
                        Megabytes(resident.back()), HeapInUseMb());
            std::fflush(stdout);
        }
        const double first = static_cast<double>(resident.front());
        const double last = static_cast<double>(resident.back());
        const double growth = first > 0 ? (last - first) / first : 0;
        std::printf("  round 1 %.1f MB, round %d %.1f MB: %+.1f %%", first / 1024.0, rounds, last / 1024.0,
                    growth * 100.0);
        if (verdict) {
            const bool met = first > 0 && growth <= kTargetGrowth;
            std::printf("   (target: within %.0f %% of round 1) %s\n", kTargetGrowth * 100.0,
                        met ? "met" : "missed");
            if (!met)
                status = 1;
        } else {
            std::printf("   (no target in this build)\n");
        }
        std::printf("  messages shown: %ld\n", ui.messages);
        if (failed > 0) {
            std::fprintf(stderr, "%d series failed to open or load\n", failed);
            status = 1;
        }
    }
    Settle();
    cleanUp();
    return status;
}
