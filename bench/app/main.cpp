// The viewer as a person meets it, on the offscreen platform:
//   - start-up on the demonstration medium until the main window is shown with its study
//     tree painted, against decoding the same protected index (what `pixra-media decode`
//     does, in this process, and the `pixra-media decode` program itself);
//   - a double click on the row of a 200-image series of 512 x 512 until its first image
//     is painted, against reading and parsing that first file.
// The disclaimer goes to a recording message service: waiting for a person's OK is no
// part of start-up's time. Each figure is the median of several rounds; the first start
// (fonts, style and icons loaded for the first time) is shown on its own.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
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
#include "catalogue/DecryptStream.h"
#include "dcm/CDicomImage.h"
#include "display/CPixraDoc.h"
#include "display/widgets/CPixraView.h"
#include "tests/support/CRecordingUiServices.h"

#ifndef PIXRA_MEDIA_PROGRAM
#define PIXRA_MEDIA_PROGRAM ""
#endif

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 7;
constexpr int kImages = 200;
constexpr int kSize = 512;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double Median(std::vector<double> values) {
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
            std::fprintf(stderr, "start-up failed\n");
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
    if (!DecryptStream(bytes, CMediaKeys::BuiltIn(), {}, text, message))
        std::fprintf(stderr, "decode: %s\n", message.c_str());
    return Seconds(Clock::now() - start);
}

// The program itself, its output thrown away: process start included.
double DecodeProgram(const std::filesystem::path& index) {
    const std::string program = PIXRA_MEDIA_PROGRAM;
    if (program.empty() || !std::filesystem::exists(program))
        return -1;
    const std::string command = "'" + program + "' decode '" + index.string() + "' >/dev/null";
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0)
        return -1;
    return Seconds(Clock::now() - start);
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
        std::fprintf(stderr, "medium: %s\n", error.c_str());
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
    if (!image.LoadFile(path))
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return Seconds(Clock::now() - start);
}

// The series document alone to its first bitmap, without a window: what the window adds
// to it is the rest of the double click.
double DocumentReference(const CMediaCatalogue& catalogue, const std::string& path) {
    CRecordingUiServices ui;
    const auto start = Clock::now();
    CPixraDoc document(&catalogue, ui);
    if (!document.OnOpenDocument(path))
        return -1;
    CImageState& first = document.GetImage(0)->state();
    first.FitToCell(kSize, kSize);
    (void)first.GetBitmap();
    const double seconds = Seconds(Clock::now() - start);
    document.CancelLoad();
    return seconds;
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
        std::fprintf(stderr, "demo medium: %s\n", error.c_str());
        return 1;
    }
    const auto demoIndex = demo / "VIEWER" / "PIXRA.XML";
    const double firstStart = StartUp(demoIndex);
    std::vector<double> starts;
    std::vector<double> decodes;
    std::vector<double> programs;
    for (int i = 0; i < kRounds; ++i) {
        starts.push_back(StartUp(demoIndex));
        decodes.push_back(DecodeInProcess(demoIndex));
        programs.push_back(DecodeProgram(demoIndex));
    }
    const double start = Median(starts);
    const double decode = Median(decodes);
    const double program = Median(programs);
    std::printf("start-up on the demonstration medium (%zu series), to the study tree painted\n",
                summary.series);
    std::printf("  QApplication object            %.3f s\n", applicationObject);
    std::printf("  first start in this process    %.3f s\n", firstStart);
    std::printf("  median of %d starts             %.3f s   (target <= 0.500 s)\n", kRounds, start);
    std::printf("  decoding the index in process  %.4f s   start-up = %.0f x that\n", decode, start / decode);
    if (program > 0)
        std::printf("  pixra-media decode (program)   %.3f s   start-up = %.2f x that\n", program,
                    start / program);

    // A double click on a 200-image series.
    const auto longIndex = WriteLongSeriesMedium(folder / "long");
    EnterProgramFolder(longIndex);
    CRecordingUiServices ui;
    CPixraApp app(ui);
    CStartupOptions options;
    options.indexPath = longIndex;
    options.keys = CMediaKeys::BuiltIn();
    if (!app.InitInstance(options))
        return 1;
    CDicomDirTreeCtrl* tree = app.MainFrame()->StudyBrowser();
    QTreeWidgetItem* row = nullptr;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        (*it)->setExpanded(true);
        if ((*it)->type() == CDicomDirTreeCtrl::kSeriesNode)
            row = *it;
    }
    if (!row || row->data(0, CDicomDirTreeCtrl::kFirstImagePathRole).toString().isEmpty()) {
        std::fprintf(stderr, "no series with images in the tree\n");
        return 1;
    }
    tree->scrollToItem(row);
    QTest::qWait(50);
    const std::string firstFile =
        row->data(0, CDicomDirTreeCtrl::kFirstImagePathRole).toString().toStdString();
    std::vector<double> opens;
    std::vector<double> references;
    std::vector<double> documents;
    int images = 0;
    for (int i = 0; i < kRounds; ++i) {
        // Double clicks that follow each other too closely would make a triple click.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        const OpenTiming timing = DoubleClickToFirstImage(app, row);
        opens.push_back(timing.firstPaint);
        images = timing.images;
        references.push_back(FirstFileReference(firstFile));
        documents.push_back(DocumentReference(app.patients(), firstFile));
    }
    const double open = Median(opens);
    const double reference = Median(references);
    std::printf("\ndouble click on a %d-image series of %d x %d (%d loaded), to its first image painted\n",
                kImages, kSize, kSize, images);
    std::printf("  median of %d opens              %.3f s\n", kRounds, open);
    std::printf("  reading the first file          %.4f s   open = %.0f x that\n", reference,
                open / reference);
    const double document = Median(documents);
    std::printf("  series document, first bitmap   %.3f s   open = %.2f x that\n", document, open / document);

    std::error_code ignored;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
