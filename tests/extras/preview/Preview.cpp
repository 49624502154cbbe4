// extras_preview scouts | properties FILE: shows the Scout bar over the demonstration
// medium's axial series (written to a scratch folder) with two image cells, the second
// active, or the properties dialog of FILE, until the window is closed.

#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QHBoxLayout>
#include <QMainWindow>

#include "dcm/CDicomDictionary.h"
#include "dcm/CDicomImage.h"
#include "display/overlay/OverlayFonts.h"
#include "display/widgets/CGridSplitter.h"
#include "display/widgets/CPixraScoutView.h"
#include "display/widgets/CPixraView.h"
#include "display/widgets/CPropertiesDlg.h"
#include "display/widgets/CScoutControlBar.h"
#include "tests/scout/DemoSeries.h"

namespace {

// Returns 1 without opening a window if the series could not be built. Otherwise it returns the
// event loop's exit code once the window closes.
int ShowScouts(QApplication& application) {
    // The series lives on the stack until exec returns, so every view built on its document
    // outlives nothing it reads.
    scouttest::CDemoSeries series;
    if (!series.Error().empty()) {
        std::fprintf(stderr, "%s\n", series.Error().c_str());
        return 1;
    }
    CMouseModeModel modes;
    QMainWindow window;
    window.resize(1200, 900);
    auto* cells = new QWidget(&window);
    auto* layout = new QHBoxLayout(cells);
    auto* first = new CPixraView(series.Document(), modes, cells);
    auto* second = new CPixraView(series.Document(), modes, cells);
    layout->addWidget(first);
    layout->addWidget(second);
    window.setCentralWidget(cells);
    auto* bar = new CScoutControlBar(&window);
    window.addDockWidget(Qt::BottomDockWidgetArea, bar);
    // Each slot of the bar's single row gets its own scout view.
    for (int slot = 0; slot < CScoutControlBar::kSlots; ++slot)
        bar->Grid()->AttachWindow(0, slot, new CPixraScoutView(series.Document(), slot), false);
    first->SetImageIndex(4);
    second->SetImageIndex(12);
    // Activating the second cell after both indices are set highlights image 12's segment in the
    // scouts.
    second->SetActive(true);
    window.show();
    return application.exec();
}

// The image is declared before the dialog, so it outlives the dialog that reads it through exec.
int ShowProperties(QApplication& application, const char* path) {
    dcm::CDicomImage image;
    std::string failure;
    if (!image.LoadFile(path, dcm::BuiltinDictionary(), &failure)) {
        std::fprintf(stderr, "%s: %s\n", path, failure.c_str());
        return 1;
    }
    CPropertiesDlg dialog(image, dcm::BuiltinDictionary());
    dialog.show();
    return application.exec();
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QString error;
    if (!LoadOverlayFonts(&error)) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 1;
    }
    // argc is checked before argv[1] or argv[2] is read.
    if (argc >= 2 && std::strcmp(argv[1], "scouts") == 0)
        return ShowScouts(application);
    if (argc >= 3 && std::strcmp(argv[1], "properties") == 0)
        return ShowProperties(application, argv[2]);
    std::fprintf(stderr, "usage: extras_preview scouts | properties FILE\n");
    // Usage errors exit with 2, apart from the 1 used for load failures.
    return 2;
}
