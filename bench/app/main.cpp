// The viewer as a person meets it, on the offscreen platform:
//   - start-up on the demonstration medium until the main window is shown with its study
//     tree painted, cold: the pixra program launched as a new process each round until it
//     says the tree is painted (PIXRA_QUIT_AFTER_TREE_PAINT), against the `pixra-media
//     decode` program on the same protected index, also a whole process (target: at most
//     0.5 s). Warm starts, repeated inside this process, are a figure of their own, against
//     decoding the index in this process;
//   - a double click on the row of a 200-image series of 512 x 512 until its first image
//     is painted, against reading and parsing that first file.
// The disclaimer goes to a recording message service in this process, and the launched
// program answers it at once: waiting for a person's OK is no part of start-up's time.
// Each figure is the median of several rounds; the first start in this process (fonts,
// style and icons loaded for the first time) is shown on its own. The target is said to be
// met or missed; a missed one or a failed run (a start or an open that fails or times out,
// a program that exits non-zero) exits 1.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <QApplication>
#include <QMdiSubWindow>
#include <QTest>
#include <QTreeWidgetItemIterator>

#include "app/CChildFrame.h"
#include "app/CMainFrame.h"
#include "app/CPixraApp.h"
#include "app/browser/CDicomDirTreeCtrl.h"
#include "authoring/CDicomWriter.h"
#include "authoring/media/DemoMedium.h"
#include "authoring/media/MediumBuilder.h"
#include "bench/support/Verdicts.h"
#include "catalogue/DecryptStream.h"
#include "dcm/CDicomImage.h"
#include "display/CPixraDoc.h"
#include "display/widgets/CPixraView.h"
#include "tests/support/CRecordingUiServices.h"

#ifndef PIXRA_MEDIA_PROGRAM
#define PIXRA_MEDIA_PROGRAM ""
#endif
#ifndef PIXRA_PROGRAM
#define PIXRA_PROGRAM ""
#endif

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 7;
constexpr int kImages = 200;
constexpr int kSize = 512;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The median of the rounds that ran; nothing when none did.
std::optional<double> Median(std::vector<double> values) {
    if (values.empty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Notes the first paint of a widget that `matches` accepts.
class CPaintWatch final : public QObject {
public:
    template <typename F> explicit CPaintWatch(F matches) : m_matches(std::move(matches)) {
        qApp->installEventFilter(this);
    }
    ~CPaintWatch() override { qApp->removeEventFilter(this); }
    bool Painted() const { return m_painted; }
    Clock::time_point When() const { return m_when; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!m_painted && event->type() == QEvent::Paint && m_matches(watched)) {
            m_painted = true;
            m_when = Clock::now();
        }
        return false;
    }

private:
    std::function<bool(QObject*)> m_matches;
    bool m_painted = false;
    Clock::time_point m_when;
};

bool ProcessUntil(const CPaintWatch& watch) {
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!watch.Painted() && Clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return watch.Painted();
}

// The image paths of an index are relative to its folder, the program folder, which the
// viewer makes current before start-up.
void EnterProgramFolder(const std::filesystem::path& index) {
    std::filesystem::current_path(index.parent_path());
}

// One start-up: the seconds until the study tree was painted in the shown main window.
double StartUp(const std::filesystem::path& index) {
    EnterProgramFolder(index);
    CRecordingUiServices ui;
    const CPaintWatch tree([](QObject* watched) {
        return watched->parent() && qobject_cast<CDicomDirTreeCtrl*>(watched->parent()) != nullptr;
    });
    const auto start = Clock::now();
    double seconds = -1;
    {
        CPixraApp app(ui);
        CStartupOptions options;
        options.indexPath = index;
        options.keys = CMediaKeys::BuiltIn();
        if (app.InitInstance(options) && ProcessUntil(tree))
            seconds = Seconds(tree.When() - start);
        else
            bench::Fail("start-up in this process: no study tree painted within 20 s");
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return seconds;
}

// What `pixra-media decode` does with the index: read it and decrypt it.
double DecodeInProcess(const std::filesystem::path& index) {
    const auto start = Clock::now();
    std::ifstream in(index, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    std::string text;
    std::string message;
    if (!DecryptStream(bytes, CMediaKeys::BuiltIn(), {}, text, message)) {
        bench::Fail("decoding the index in this process: " + message);
        return -1;
    }
    return Seconds(Clock::now() - start);
}

// The environment of a launched program: offscreen, a settings folder of its own (a first
// start, which neither reads nor changes the user's settings) and the built-in media keys.
std::vector<std::string> ChildEnvironment(const std::filesystem::path& settings, bool probe) {
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string_view entry(*variable);
        const std::string_view name = entry.substr(0, entry.find('='));
        if (name != "QT_QPA_PLATFORM" && name != "XDG_CONFIG_HOME" && name != "PIXRA_MEDIA_KEY" &&
            name != "PIXRA_ACCESS_TOKEN" && name != "PIXRA_QUIT_AFTER_TREE_PAINT")
            variables.emplace_back(entry);
    }
    variables.push_back("QT_QPA_PLATFORM=offscreen");
    variables.push_back("XDG_CONFIG_HOME=" + settings.string());
    if (probe)
        variables.push_back("PIXRA_QUIT_AFTER_TREE_PAINT=1");
    return variables;
}

// Launches `arguments` as a new process with its standard output on a pipe and its standard
// error in `errors`. The seconds from the launch until `line` appears on its output (or,
// with no line, until it exits), or nothing after a failure, which is reported: a launch
// that fails, no line within 20 s, an exit status other than 0.
std::optional<double> TimeProcess(const std::vector<std::string>& arguments,
                                  const std::vector<std::string>& environment,
                                  const std::filesystem::path& errors, const std::string& line) {
    const std::string name = std::filesystem::path(arguments.front()).filename().string();
    int out[2];
    if (::pipe(out) != 0) {
        bench::Fail(name + ": no pipe");
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& variable : environment)
        envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);

    const auto start = Clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        bench::Fail(name + ": cannot be launched: " + std::strerror(spawned));
        return std::nullopt;
    }
    // Reads the output until the line (or its end) or the deadline.
    const auto deadline = start + std::chrono::seconds(20);
    std::string output;
    std::optional<Clock::time_point> seen;
    bool ended = false;
    while (!ended && !seen && Clock::now() < deadline) {
        pollfd ready{out[0], POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (::poll(&ready, 1, static_cast<int>(std::max<long>(1, left.count()))) <= 0)
            continue;
        char buffer[256];
        const ssize_t got = ::read(out[0], buffer, sizeof buffer);
        if (got <= 0) {
            ended = true;
            continue;
        }
        output.append(buffer, static_cast<std::size_t>(got));
        if (!line.empty() && output.find(line + "\n") != std::string::npos)
            seen = Clock::now();
    }
    int status = 0;
    bool exited = false;
    while (!exited && Clock::now() < deadline + std::chrono::seconds(10)) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        exited = done == child;
        if (!exited)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const auto end = Clock::now();
    ::close(out[0]);
    if (!exited) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        bench::Fail(name + ": did not end within 30 s (killed); its messages are in " + errors.string());
        return std::nullopt;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        bench::Fail(name + ": exited with status " +
                    std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + "; its messages are in " +
                    errors.string());
        return std::nullopt;
    }
    if (!line.empty() && !seen) {
        bench::Fail(name + ": never wrote \"" + line + "\"; its messages are in " + errors.string());
        return std::nullopt;
    }
    return Seconds((seen ? *seen : end) - start);
}

// A medium of one series of 200 images of 512 x 512.
std::filesystem::path WriteLongSeriesMedium(const std::filesystem::path& folder) {
    const auto sources = folder / "sources";
    std::filesystem::create_directories(sources);
    const std::string seriesUid = "1.2.826.0.1.3680043.9.7433.3.200";
    for (int i = 0; i < kImages; ++i) {
        authoring::ImageParams params;
        params.rows = params.columns = kSize;
        params.patientName = "BENCH^LONG";
        params.seriesUid = seriesUid;
        params.sopInstanceUid = seriesUid + "." + std::to_string(i + 1);
        params.imageNumber = i + 1;
        params.pixels.resize(static_cast<std::size_t>(kSize) * kSize);
        for (std::size_t p = 0; p < params.pixels.size(); ++p)
            params.pixels[p] = static_cast<std::uint16_t>((p * 7 + static_cast<std::size_t>(i)) % 4096);
        authoring::FileOptions options;
        options.sopInstanceUid = params.sopInstanceUid;
        authoring::SaveFile(sources / ("IM" + std::to_string(i + 1)),
                            authoring::WriteDicomFile(authoring::MakeImageDataSet(params).Sort(),
                                                      authoring::Syntax::ExplicitLittle, options));
    }
    authoring::BuildOptions options;
    options.out = folder / "MEDIUM";
    options.inputs = {sources};
    authoring::MediumSummary summary;
    std::string error;
    if (!authoring::BuildMedium(options, summary, error))
        bench::Fail("medium: " + error);
    return options.out / "VIEWER" / "PIXRA.XML";
}

struct OpenTiming {
    double firstPaint = -1;
    int images = 0;
};

// Double-clicks the series row and waits for the first paint of an image view that shows
// an image; then closes the window again.
OpenTiming DoubleClickToFirstImage(CPixraApp& app, QTreeWidgetItem* row) {
    CDicomDirTreeCtrl* tree = app.MainFrame()->StudyBrowser();
    const QPoint label = tree->visualItemRect(row).center();
    const CPaintWatch image([](QObject* watched) {
        const auto* view = qobject_cast<CPixraView*>(watched);
        return view && view->ShowsImage();
    });
    OpenTiming timing;
    const auto start = Clock::now();
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, label);
    if (ProcessUntil(image))
        timing.firstPaint = Seconds(image.When() - start);
    for (QMdiSubWindow* window : app.MainFrame()->SeriesWindows()) {
        if (auto* child = qobject_cast<CChildFrame*>(window)) {
            child->GetDocument().WaitForLoad();
            timing.images = child->GetDocument().GetImageCount();
        }
        window->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return timing;
}

// Reading and parsing the series' first file: the least any viewer does before it draws.
double FirstFileReference(const std::string& path) {
    const auto start = Clock::now();
    dcm::CDicomImage image;
    if (!image.LoadFile(path)) {
        bench::Fail("cannot read " + path);
        return -1;
    }
    return Seconds(Clock::now() - start);
}

// The series document alone to its first bitmap, without a window: what the window adds
// to it is the rest of the double click.
double DocumentReference(const CMediaCatalogue& catalogue, const std::string& path) {
    CRecordingUiServices ui;
    const auto start = Clock::now();
    CPixraDoc document(&catalogue, ui);
    if (!document.OnOpenDocument(path)) {
        bench::Fail("the series document does not open " + path);
        return -1;
    }
    CImageState& first = document.GetImage(0)->state();
    first.FitToCell(kSize, kSize);
    (void)first.GetBitmap();
    const double seconds = Seconds(Clock::now() - start);
    document.CancelLoad();
    return seconds;
}

// Appends `value` when the round ran, which failed rounds never do.
void Keep(std::vector<double>& values, double value) {
    if (value >= 0)
        values.push_back(value);
}

void Keep(std::vector<double>& values, std::optional<double> value) {
    if (value)
        values.push_back(*value);
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const auto processStart = Clock::now();
    QApplication application(argc, argv);
    const double applicationObject = Seconds(Clock::now() - processStart);
    const auto folder =
        std::filesystem::temp_directory_path() / ("pixra-bench-app-" + std::to_string(::getpid()));

    // Start-up on the demonstration medium.
    const auto demo = folder / "demo";
    authoring::MediumSummary summary;
    std::string error;
    if (!authoring::WriteDemoMedium(demo, CMediaKeys::BuiltIn(), summary, error)) {
        bench::Fail("demo medium: " + error);
        return bench::ExitCode();
    }
    const auto demoIndex = demo / "VIEWER" / "PIXRA.XML";
    const std::string pixra = PIXRA_PROGRAM;
    const std::string pixraMedia = PIXRA_MEDIA_PROGRAM;
    const auto settings = folder / "settings";
    std::filesystem::create_directories(settings);
    std::vector<double> colds;
    std::vector<double> programs;
    for (int i = 0; i < kRounds; ++i) {
        Keep(colds, TimeProcess({pixra, "--media", demo.string()}, ChildEnvironment(settings, true),
                                folder / "pixra.err", "study tree painted"));
        Keep(programs, TimeProcess({pixraMedia, "decode", demoIndex.string()},
                                   ChildEnvironment(settings, false), folder / "pixra-media.err", ""));
    }
    const double firstStart = StartUp(demoIndex);
    std::vector<double> starts;
    std::vector<double> decodes;
    for (int i = 0; i < kRounds; ++i) {
        Keep(starts, StartUp(demoIndex));
        Keep(decodes, DecodeInProcess(demoIndex));
    }
    std::printf("start-up on the demonstration medium (%zu series), to the study tree painted\n",
                summary.series);
    const auto cold = Median(colds);
    const auto program = Median(programs);
    const auto start = Median(starts);
    const auto decode = Median(decodes);
    const auto figure = [](const std::string& what, double seconds) {
        std::printf("  %-46s %7.4f s", what.c_str(), seconds);
    };
    if (cold) {
        figure("cold: pixra, a new process (median of " + std::to_string(colds.size()) + ")", *cold);
        std::printf("   target <= 0.500 s: %s\n", bench::Verdict(*cold <= 0.5));
    }
    if (program) {
        figure("cold: pixra-media decode, a new process", *program);
        if (cold)
            std::printf("   cold start = %.2f x that", *cold / *program);
        std::printf("\n");
    }
    figure("warm: QApplication object in this process", applicationObject);
    std::printf("\n");
    if (firstStart >= 0) {
        figure("warm: first start in this process", firstStart);
        std::printf("\n");
    }
    if (start) {
        figure("warm: start in this process (median of " + std::to_string(starts.size()) + ")", *start);
        std::printf("   for the record\n");
    }
    if (decode) {
        figure("warm: decoding the index in this process", *decode);
        if (start)
            std::printf("   warm start = %.0f x that", *start / *decode);
        std::printf("\n");
    }

    // A double click on a 200-image series.
    const auto longIndex = WriteLongSeriesMedium(folder / "long");
    EnterProgramFolder(longIndex);
    CRecordingUiServices ui;
    CPixraApp app(ui);
    CStartupOptions options;
    options.indexPath = longIndex;
    options.keys = CMediaKeys::BuiltIn();
    if (!app.InitInstance(options)) {
        bench::Fail("start-up on the long series' medium");
        return bench::ExitCode();
    }
    CDicomDirTreeCtrl* tree = app.MainFrame()->StudyBrowser();
    QTreeWidgetItem* row = nullptr;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        (*it)->setExpanded(true);
        if ((*it)->type() == CDicomDirTreeCtrl::kSeriesNode)
            row = *it;
    }
    if (!row || row->data(0, CDicomDirTreeCtrl::kFirstImagePathRole).toString().isEmpty()) {
        bench::Fail("no series with images in the tree");
        return bench::ExitCode();
    }
    tree->scrollToItem(row);
    QTest::qWait(50);
    const std::string firstFile =
        row->data(0, CDicomDirTreeCtrl::kFirstImagePathRole).toString().toStdString();
    std::vector<double> opens;
    std::vector<double> references;
    std::vector<double> documents;
    for (int i = 0; i < kRounds; ++i) {
        // Double clicks that follow each other too closely would make a triple click.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        const OpenTiming timing = DoubleClickToFirstImage(app, row);
        if (timing.firstPaint < 0)
            bench::Fail("double click " + std::to_string(i + 1) + ": no image painted within 20 s");
        else if (timing.images != kImages)
            bench::Fail("double click " + std::to_string(i + 1) + ": " + std::to_string(timing.images) +
                        " of " + std::to_string(kImages) + " images loaded");
        else
            opens.push_back(timing.firstPaint);
        Keep(references, FirstFileReference(firstFile));
        Keep(documents, DocumentReference(app.patients(), firstFile));
    }
    const auto open = Median(opens);
    const auto reference = Median(references);
    const auto document = Median(documents);
    std::printf("\ndouble click on a %d-image series of %d x %d, to its first image painted\n", kImages,
                kSize, kSize);
    if (open) {
        figure("median of " + std::to_string(opens.size()) + " opens", *open);
        std::printf("   for the record\n");
    }
    if (reference) {
        figure("reading the first file", *reference);
        if (open)
            std::printf("   open = %.0f x that", *open / *reference);
        std::printf("\n");
    }
    if (document) {
        figure("series document, first bitmap", *document);
        if (open)
            std::printf("   open = %.2f x that", *open / *document);
        std::printf("\n");
    }

    std::error_code ignored;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
    if (!bench::FailedFlag())
        std::filesystem::remove_all(folder, ignored);
    return bench::ExitCode();
}
