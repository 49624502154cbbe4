// pixra-render FILE OUT.(png|jpg|bmp) [options]: renders one image as a cell of the
// viewer shows it (bitmap, text overlay) without a display, and writes the picture by the
// output's extension. Exit 0 when written, 1 when a font face or the layout is
// missing, the image cannot be read or the picture cannot be written (nothing is written then), 2 on a bad
// command line.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include <QFile>
#include <QGuiApplication>
#include <QtPlugin>

#include "dcm/CDicomDictionary.h"
#include "dcm/CDicomException.h"
#include "dcm/CDicomImage.h"
#include "display/CCollectedMessages.h"
#include "display/CImageState.h"
#include "display/overlay/CLayoutEngine.h"
#include "display/overlay/OverlayFonts.h"
#include "display/render/CCellLayoutHost.h"
#include "display/render/CCellRenderer.h"
#include "display/render/PictureFile.h"
#include "tools/pixra-render/CRenderPlatform.h"
#include "tools/pixra-render/LargePages.h"
#include "tools/pixra-render/RenderOptions.h"

Q_IMPORT_PLUGIN(CRenderPlatformPlugin)

namespace {

void PrintError(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

// Window, fit, orientation and zoom, in the order the view applies them.
void ApplyOptions(CImageState& state, const CRenderOptions& options) {
    if (options.window)
        (void)state.SetWindow(options.window->centre, options.window->width, state.lut().inverted());
    state.FitToCell(options.width, options.height);
    if (options.orientation)
        state.ApplyOrientation(*options.orientation, true);
    if (options.zoom)
        state.ZoomBy(*options.zoom, options.width, options.height);
}

int Render(const CRenderOptions& options) {
    const dcm::CDicomDictionary& dictionary = dcm::BuiltinDictionary();
    if (dictionary.GetCount() == 0) {
        PrintError(QStringLiteral("Error: cannot open dicom dictionary."));
        return 1;
    }
    const QString input = options.input;
    dcm::CDicomImage image;
    std::string failure;
    if (!image.LoadFile(QFile::encodeName(input).toStdString(), dictionary, &failure)) {
        // The toolkit has no message for a file it cannot open at all.
        PrintError(input + QStringLiteral(": ") +
                   (failure.empty() ? QStringLiteral("cannot open") : QString::fromStdString(failure)));
        return 1;
    }

    if (options.frame > image.GetNumberOfFrames()) {
        PrintError(
            input +
            QStringLiteral(": has %1 frame(s), not %2").arg(image.GetNumberOfFrames()).arg(options.frame));
        return 1;
    }
    CCollectedMessages ui;
    CubicWeightCache weights;
    std::unique_ptr<CImageState> state;
    try {
        state = std::make_unique<CImageState>(image, ui, weights, options.frame - 1);
    } catch (const dcm::CDicomException& e) {
        PrintError(input + QStringLiteral(": ") + QString::fromStdString(e.Message()));
        return 1;
    }
    if (!ui.Messages().empty()) { // the pixel data could not be read whole
        PrintError(input + QStringLiteral(": ") + QString::fromStdString(ui.Messages().front().text));
        return 1;
    }
    ApplyOptions(*state, options);

    // The overlay as a cell of the viewer has it: the view's font, the built-in
    // layouts, the mode and cap, the level chosen for this image in this cell.
    const QFont hostFont = OverlayFont("Verdana", 13);
    CCellLayoutHost host;
    host.SetImageState(state.get());
    host.SetClientRect(QRect(0, 0, options.width, options.height));
    host.SetFont(hostFont);
    CLayoutEngine overlay(host, BuiltinLayoutText());
    overlay.LoadLayouts();
    overlay.SetOverlayMode(options.mode, options.cap.value_or(options.mode == 2 ? 2 : -1));

    CCellRenderer renderer;
    renderer.SetFont(hostFont);
    renderer.SetOverlay(&overlay);
    const QImage picture = renderer.RenderCell(state.get(), QSize(options.width, options.height));
    QString error;
    if (!WritePicture(picture, options.output, options.format, &error)) {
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
