// Fuzzes the overlay layout text: the reader on the raw text, then an engine that
// loads it, chooses levels for several cells and modes and draws, as a series window
// would. Any text must neither crash nor hang the engine.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "annotate/LayoutReader.h"
#include "authoring/CDicomWriter.h"
#include "dcm/CDicomDictionary.h"
#include "dcm/CDicomImage.h"
#include "display/CCollectedMessages.h"
#include "display/CImageState.h"
#include "display/overlay/CLayoutEngine.h"
#include "display/overlay/OverlayFonts.h"

namespace {

class CFuzzCell final : public CLayoutHost {
public:
    CFuzzCell() {
        authoring::ImageParams params;
        params.rows = params.columns = 16;
        auto dataSet = authoring::MakeImageDataSet(params);
        dataSet.Sort();
        const auto bytes = authoring::WriteDicomFile(dataSet, authoring::Syntax::ExplicitLittle);
        if (!m_image.LoadBuffer(bytes, dcm::BuiltinDictionary()))
            std::abort();
        m_state = std::make_unique<CImageState>(m_image, m_ui, m_weights);
    }
    const dcm::CDicomImage* GetCurrentDicomImage() const override { return &m_image; }
    const CImageState* GetCurrentImageState() const override { return m_state.get(); }
    QRect GetLayoutClientRect() const override { return QRect(0, 0, width, height); }
    QFont HostFont() const override { return OverlayFont("Verdana", 13); }
    CImageState& State() { return *m_state; }

    int width = 256;
    int height = 256;

private:
    CCollectedMessages m_ui;
    CubicWeightCache m_weights;
    dcm::CDicomImage m_image;
    std::unique_ptr<CImageState> m_state;
};

CFuzzCell& Cell() {
    static int argc = 1;
    static char name[] = "fuzz_layout";
    static char* argv[] = {name, nullptr};
    static const bool platform = [] { return setenv("QT_QPA_PLATFORM", "offscreen", 0) == 0; }();
    // Never destroyed: at exit Qt's own globals are gone before a static application
    // would be, and its destructor would touch them.
    static QGuiApplication* const app = new QGuiApplication(argc, argv);
    (void)app;
    static const bool fonts = [] {
        QString error;
        if (!LoadOverlayFonts(&error))
            std::abort();
        return true;
    }();
    (void)platform;
    (void)fonts;
    static CFuzzCell cell;
    return cell;
}

} // namespace

// Font configuration keeps caches for the life of the process (the application above
// is never destroyed); they are no leak of the engine's.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libQt6Gui\nleak:libQt6Core\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CFuzzCell& cell = Cell();
    const std::string text(reinterpret_cast<const char*>(data), size);

    for (const std::string& element : layout::ExtractElements(text, "Box")) {
        (void)layout::NodeName(element);
        (void)layout::InnerText(element);
        (void)layout::GetAttribute(element, "Expr");
        for (const std::string& child : layout::SplitChildren(element))
            (void)layout::ParseNumber(layout::GetAttribute(child, "Space"));
    }

    CLayoutEngine engine(cell, text);
    QImage image(64, 48, QImage::Format_RGB32);
    const int cells[][2] = {{256, 256}, {64, 48}, {1, 1}};
    for (const auto& size : cells) {
        cell.width = size[0];
        cell.height = size[1];
        cell.State().FitToCell(size[0], size[1]);
        (void)engine.LoadLayouts();
        engine.ChooseLevel();
        QPainter painter(&image);
        painter.setPen(Qt::yellow);
        engine.DrawOverlay(painter, QRect(0, 0, 64, 48));
    }
    engine.SetOverlayMode(2, 2);
    engine.SetOverlayMode(2, 1000000);
    engine.SetOverlayMode(1, -1);
    QPainter painter(&image);
    engine.DrawOverlay(painter, QRect(-5, 7, 64, 48));
    return 0;
}
