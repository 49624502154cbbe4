// pixra-render FILE OUT.(png|jpg|bmp) [options]: renders one image as a cell of the
// viewer shows it (bitmap, text overlay) without a display, and writes the picture by the
// output's extension. Exit 0 when written, 1 when a font face or the layout is
// missing, the image cannot be read or the picture cannot be written (nothing is written then), 2 on a bad
// command line.
// pixra-render FILE|DIR... --out DIR [options]: the same for many files in one process
// (BatchRender.h); exit 1 when any of them failed.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include <QFile>
#include <QGuiApplication>
#include <QtPlugin>

#include "dcm/CDicomDictionary.h"
#include "dcm/CDicomImage.h"
#include "display/overlay/OverlayFonts.h"
#include "display/render/PictureFile.h"
#include "tools/pixra-render/BatchRender.h"
#include "tools/pixra-render/CCellDrawer.h"
#include "tools/pixra-render/CRenderPlatform.h"
#include "tools/pixra-render/LargePages.h"
#include "tools/pixra-render/RenderOptions.h"

Q_IMPORT_PLUGIN(CRenderPlatformPlugin)

namespace {

void PrintError(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

int Render(const CRenderOptions& options) {
    const dcm::CDicomDictionary& dictionary = dcm::BuiltinDictionary();
    if (dictionary.GetCount() == 0) {
        PrintError(QStringLiteral("Error: cannot open dicom dictionary."));
        return 1;
    }
    if (options.IsBatch())
        return RenderBatch(options);
    const QString input = options.input;
    dcm::CDicomImage image;
    std::string failure;
    if (!LoadImageFile(input, image, failure)) {
        PrintError(input + QStringLiteral(": ") + QString::fromStdString(failure));
        return 1;
    }
    if (options.frame > image.GetNumberOfFrames()) {
        PrintError(
            input +
            QStringLiteral(": has %1 frame(s), not %2").arg(image.GetNumberOfFrames()).arg(options.frame));
        return 1;
    }
    CCellDrawer drawer(options);
    const auto picture = drawer.Draw(image, options.frame, failure);
    if (!picture) {
        PrintError(input + QStringLiteral(": ") + QString::fromStdString(failure));
        return 1;
    }
    QString error;
    if (!WritePicture(*picture, options.output, options.format, &error)) {
        PrintError(error);
        return 1;
    }
    return 0;
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PIXRA_RENDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define PIXRA_RENDER_ASAN 1
#endif

// Qt's teardown (application fonts, font caches, the platform) only gives back memory
// and handles of a process that ends here, once the picture is written and closed. A
// sanitizer build keeps it, so that the leak check still sees the whole run.
int EndWithoutTeardown(int code) {
#if !defined(PIXRA_RENDER_ASAN)
    std::fflush(nullptr);
    std::_Exit(code);
#endif
    return code;
}

} // namespace

int main(int argc, char** argv) {
    UseLargePagesForLargeBuffers();
    std::string error;
    const auto options =
        ParseRenderOptions({argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)}, error);
    if (!options) {
        std::fprintf(stderr, "pixra-render: %s\n%s", error.c_str(), kRenderUsage);
        return 2;
    }
    // No display is needed: without a platform chosen, the program's own one draws.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", kRenderPlatform);
        // That platform is compiled in, and the program loads no other plugin (it reads
        // no picture and writes its own formats): the plugin folders need no scan.
        QCoreApplication::setLibraryPaths({});
    }
    // The command line is ours; Qt sees only the program name.
    int qtArgc = 1;
    QGuiApplication application(qtArgc, argv);
    QString fontError;
    if (!LoadOverlayFonts(&fontError)) {
        PrintError(QStringLiteral("pixra-render: ") + fontError);
        return 1;
    }
    if (BuiltinLayoutText().empty()) {
        PrintError(QStringLiteral("pixra-render: the built-in layout resource is missing"));
        return 1;
    }
    try {
        return EndWithoutTeardown(Render(*options));
    } catch (const std::exception& e) {
        PrintError(QStringLiteral("pixra-render: ") + QString::fromLocal8Bit(e.what()));
        return 1;
    }
}
