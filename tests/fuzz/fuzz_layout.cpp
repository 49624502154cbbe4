// Fuzzes the overlay layout text: the reader on the raw text, then an engine that
// loads it, chooses a level for a cell and draws, as a series window would. Any text
// must neither crash nor hang the engine.
//
// A run is kept short so that a campaign tries many texts: the text is cut at kMaxText
// bytes (room for the sparsest built-in layout, or 64 empty ones), the level is chosen
// once for one cell size (the input's length picks the mode and the cap), and the
// picture drawn on lives as long as the process. Small cells and boxes that do not fit
// are reached through the text itself (percent anchors, font sizes).
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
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

constexpr std::size_t kMaxText = 1024;
constexpr int kCellWidth = 128;
constexpr int kCellHeight = 96;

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
        m_state->FitToCell(kCellWidth, kCellHeight);
    }
    const dcm::CDicomImage* GetCurrentDicomImage() const override { return &m_image; }
    const CImageState* GetCurrentImageState() const override { return m_state.get(); }
    QRect GetLayoutClientRect() const override { return QRect(0, 0, kCellWidth, kCellHeight); }
    QFont HostFont() const override { return OverlayFont("Verdana", 13); }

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
// is never destroyed); they are no leak of the engine's. Nothing else is excused.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CFuzzCell& cell = Cell();
    const std::string text(reinterpret_cast<const char*>(data), std::min(size, kMaxText));

    for (const std::string& element : layout::ExtractElements(text, "Box")) {
        (void)layout::NodeName(element);
        (void)layout::InnerText(element);
        (void)layout::GetAttribute(element, "Expr");
        for (const std::string& child : layout::SplitChildren(element))
            (void)layout::ParseNumber(layout::GetAttribute(child, "Space"));
    }

    // Mode 1 (the richest that fits) or mode 2 with a cap of -1 (none set) to 5.
    CLayoutEngine engine(cell, text);
    engine.SetOverlayMode(size % 2 == 0 ? 1 : 2, static_cast<int>(size / 2 % 7) - 1);
    static QImage image(kCellWidth, kCellHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setPen(Qt::yellow);
    engine.DrawOverlay(painter, QRect(0, 0, kCellWidth, kCellHeight));
    return 0;
}
