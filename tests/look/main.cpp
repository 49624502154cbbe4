// series_window_look MEDIUM [PATIENT SERIES [ROWS COLUMNS]]: opens one series of a medium
// (as pixra-media demo writes it) in a series window inside an MDI area, so that the
// window can be looked at, for example under xshot.
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/CChildFrame.h"
#include "app/CChildFrameHost.h"
#include "app/CQueuedDelivery.h"
#include "catalogue/CMediaCatalogue.h"
#include "catalogue/MediaPaths.h"
#include "display/CMouseModeModel.h"
#include "display/CPixraDoc.h"
#include "display/overlay/OverlayFonts.h"
#include "display/widgets/CGridSplitter.h"
#include "tests/support/CRecordingUiServices.h"

namespace {

// Hosts one child frame the way the application's main window would. An MDI area is the central
// widget, and a command router draws its target chain from the active sub-window. Mouse modes are
// default-constructed, and UI services are recorded. The scout bar and arrange calls are stubs
// that report no scout bar and do nothing.
class CLookHost final : public QMainWindow, public CChildFrameHost {
public:
    CLookHost() : m_area(new QMdiArea(this)), m_router(new CCommandRouter(this)) {
        setCentralWidget(m_area);
        // The router calls this when it builds a chain. If no sub-window is active, or the active
        // one is not a CChildFrame, the cast yields null and the chain stays as it came in.
        m_router->SetChainProvider([this](std::vector<CCommandTarget*>& chain) {
            if (auto* frame = qobject_cast<CChildFrame*>(m_area->activeSubWindow()))
                frame->AppendCommandTargets(chain);
        });
    }
    CCommandRouter& Router() override { return *m_router; }
    UiServices& Ui() override { return ui; }
    CMouseModeModel& MouseModes() override { return m_mouseModes; }
    // There is no scout bar, so ScoutGrid answers null and setting its visibility is ignored.
    bool HasScoutBar() const override { return false; }
    bool IsScoutBarVisible() const override { return false; }
    void SetScoutBarVisible(bool) override {}
    bool IsScoutBarHorizontal() const override { return true; }
    CGridSplitter* ScoutGrid() override { return nullptr; }
    void RecalcLayout() override {}
    bool IsAutoArrange() const override { return true; }
    void Cascade() override {}
    QMdiArea* Area() const { return m_area; }
    // Public so that main can hand the same services to the document it creates.
    CRecordingUiServices ui;

private:
    CMouseModeModel m_mouseModes;
    QMdiArea* m_area;
    CCommandRouter* m_router;
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: series_window_look MEDIUM [PATIENT SERIES [ROWS COLUMNS]]\n");
        return 2;
    }
    QString error;
    // A font load failure is only printed, and the window still opens with whatever faces Qt
    // picks.
    if (!LoadOverlayFonts(&error))
        std::fprintf(stderr, "%s\n", qPrintable(error));
    // From here on, paths resolve under MEDIUM/VIEWER, including where the media index is looked
    // for. This overload throws if the folder cannot be entered.
    std::filesystem::current_path(std::filesystem::path(argv[1]) / "VIEWER");
    // Patient and series are read only when both are given, and rows and columns likewise. For
    // example, "MEDIUM 1" alone keeps patient 0 and series 0, and without ROWS COLUMNS the grid is
    // 2 by 2.
    const std::size_t patient = argc > 3 ? std::strtoul(argv[2], nullptr, 10) : 0;
    const std::size_t series = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 0;
    const int rows = argc > 5 ? std::atoi(argv[4]) : 2;
    const int columns = argc > 5 ? std::atoi(argv[5]) : 2;
    CMediaCatalogue catalogue;
    std::string message;
    if (!catalogue.LoadMediaIndex(LocateMediaIndex(std::filesystem::current_path()), {}, message)) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return 1;
    }
    // Only the first study of the patient is used. Any out-of-range index throws std::out_of_range
    // before a window exists.
    const CSeriesEntry& entry = catalogue.Patients().at(patient).studies.at(0).series.at(series);
    CLookHost host;
    host.resize(1200, 900);
    // The delivery keeps a reference to the document, so both are made here and then moved
    // together into the frame.
    auto document = std::make_unique<CPixraDoc>(&catalogue, host.ui);
    auto delivery = std::make_unique<CQueuedDelivery>(*document);
    // The series opens through its first image's path. A failure ends with code 1 before anything
    // is shown.
    if (!document->OnOpenDocument(entry.images.front().path))
        return 1;
    auto* frame = new CChildFrame(std::move(document), host, nullptr, std::move(delivery));
    host.Area()->addSubWindow(frame);
    frame->resize(800, 800);
    frame->show();
    host.show();
    // Sets the requested rows and columns of cells in the frame.
    frame->SetLayout(rows, columns);
    return QApplication::exec();
}
