// pixra [--media DIR]: the viewer. --media chooses the medium (its root, which holds
// VIEWER/, or the program folder itself); no file named on the command line is opened.
#include <cstdio>
#include <filesystem>
#include <string>

#include <QApplication>

#include "app/CMainFrame.h"
#include "app/CPixraApp.h"
#include "app/CQtUiServices.h"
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
    std::fprintf(stderr, "usage: pixra [--media DIR]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    application.setWindowIcon(QIcon(QStringLiteral(":/icons/pixra.svg")));
    application.setDesktopFileName(QStringLiteral("pixra"));

    std::optional<std::filesystem::path> media;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--media") {
            if (i + 1 >= argc)
                return Usage();
            media = argv[++i];
        } else if (argument.starts_with("--media=")) {
            media = argument.substr(8);
        } else if (argument == "--help" || argument == "-h") {
            Usage();
            return 0;
        }
        // Anything else belongs to the index reader (its test switch) or is ignored.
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
    } else {
        std::error_code error;
        location = LocateMedium(QCoreApplication::applicationDirPath().toStdString(),
                                std::filesystem::current_path(error));
    }
    if (!location.programFolder.empty()) {
        std::error_code error;
        std::filesystem::current_path(location.programFolder, error);
    }

    CPixraApp app(ui);
    CStartupOptions options;
    options.indexPath = location.indexPath;
    options.commandLine = CommandLine(argc, argv);
    if (!app.InitInstance(options))
        return 1;
    ui.SetParent(app.MainFrame());
    return QApplication::exec();
}
