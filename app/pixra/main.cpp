// pixra [--media DIR] [PATH...]: the viewer. --media chooses the medium (its root, which
// holds VIEWER/, or the program folder itself). Each PATH is a disc or folder (its protected
// index first, then its DICOMDIR, else every DICOM file under it), a DICOMDIR, or DICOM
// files, which open their series. Without either, the medium is found as it always was,
// and without one the viewer starts with an empty study browser.
// PIXRA_QUIT_AFTER_TREE_PAINT in the environment makes it quit once its study tree has been
// painted (see app/CStartupProbe.h): the start-up benchmark times it so, as a whole process.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include "app/CMainFrame.h"
#include "app/CPixraApp.h"
#include "app/CQtUiServices.h"
#include "app/CStartupProbe.h"
#include "app/MediumLocation.h"

namespace {

std::string CommandLine(int argc, char** argv) {
    std::string line;
    for (int i = 0; i < argc; ++i) {
        if (i > 0)
            line += ' ';
        line += argv[i];
    }
    return line;
}

int Usage() {
    std::fprintf(stderr, "usage: pixra [--media DIR] [PATH...]\n");
    return 2;
}

// The test switch of the index reader takes the rest of the command line as its own.
bool IsTestSwitch(std::string argument) {
    for (char& c : argument)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return argument.find("-qozatil") != std::string::npos;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    application.setWindowIcon(QIcon(QStringLiteral(":/icons/pixra.svg")));
    application.setDesktopFileName(QStringLiteral("pixra"));

    std::optional<std::filesystem::path> media;
    QStringList sources;
    bool testSwitch = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (IsTestSwitch(argument)) {
            testSwitch = true;
            break;
        }
        if (argument == "--media") {
            if (i + 1 >= argc)
                return Usage();
            media = argv[++i];
        } else if (argument.starts_with("--media=")) {
            media = argument.substr(8);
        } else if (argument == "--help" || argument == "-h") {
            Usage();
            return 0;
        } else if (!argument.starts_with('-') || argument == "-") {
            const QString path = QFile::decodeName(argv[i]);
            if (!QFileInfo::exists(path)) {
                std::fprintf(stderr, "pixra: %s: no such file or folder\n", argv[i]);
                return 1;
            }
            sources << path;
        }
        // Any other switch belongs to the index reader (its access token) or is ignored.
    }

    CQtUiServices ui;
    CMediumLocation location;
    if (media) {
        std::string error;
        const auto found = LocateMediumIn(*media, error);
        if (!found) {
            std::fprintf(stderr, "pixra: %s\n", error.c_str());
            (void)ui.ShowMessage(error, MessageIcon::Error, MessageButtons::Ok);
            return 1;
        }
        location = *found;
    } else if (sources.isEmpty()) {
        std::error_code error;
        location = LocateMedium(QCoreApplication::applicationDirPath().toStdString(),
                                std::filesystem::current_path(error));
        // No medium here at all: the viewer starts empty. An index that is there but
        // cannot be read still ends start-up with the reader's message.
        if (!testSwitch && !std::filesystem::exists(location.indexPath, error))
            location = {};
    }
    if (!location.programFolder.empty()) {
        std::error_code error;
        std::filesystem::current_path(location.programFolder, error);
    }

    std::unique_ptr<CStartupProbe> probe;
    if (qEnvironmentVariableIsSet(CStartupProbe::kEnvironmentVariable))
        probe = std::make_unique<CStartupProbe>([] {
            std::fputs("study tree painted\n", stdout);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });

    CPixraApp app(ui);
    CStartupOptions options;
    options.indexPath = location.indexPath;
    options.commandLine = CommandLine(argc, argv);
    options.sources = sources;
    if (!app.InitInstance(options))
        return 1;
    if (probe && probe->Fired())
        return 0; // the tree was painted and the probe answered within start-up
    ui.SetParent(app.MainFrame());
    return QApplication::exec();
}
