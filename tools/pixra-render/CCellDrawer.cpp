#include "tools/pixra-render/CCellDrawer.h"

#include <QFile>

#include "dcm/CDicomDictionary.h"
#include "dcm/CDicomException.h"
#include "dcm/CDicomImage.h"
#include "display/CCollectedMessages.h"
#include "display/CImageState.h"
#include "display/overlay/OverlayFonts.h"
#include "display/render/CCellRenderer.h"

namespace {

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

} // namespace

bool LoadImageFile(const QString& path, dcm::CDicomImage& image, std::string& failure) {
    failure.clear();
    if (image.LoadFile(QFile::encodeName(path).toStdString(), dcm::BuiltinDictionary(), &failure))
        return true;
    if (failure.empty())
        failure = "cannot open";
    return false;
}

// The overlay as a cell of the viewer has it: the view's font, the built-in layouts,
// the mode and cap, the level chosen for each image in this cell.
CCellDrawer::CCellDrawer(const CRenderOptions& options)
    : m_options(options), m_font(OverlayFont("Verdana", 13)) {
    m_host.SetClientRect(QRect(0, 0, options.width, options.height));
    m_host.SetFont(m_font);
    m_overlay = std::make_unique<CLayoutEngine>(m_host, BuiltinLayoutText());
}

std::optional<QImage> CCellDrawer::Draw(const dcm::CDicomImage& image, int frame, std::string& failure) {
    CCollectedMessages ui;
    std::unique_ptr<CImageState> state;
    try {
        state = std::make_unique<CImageState>(image, ui, m_weights, frame - 1);
    } catch (const dcm::CDicomException& e) {
        failure = e.Message();
        return std::nullopt;
    }
    if (!ui.Messages().empty()) { // the pixel data could not be read whole
        failure = ui.Messages().front().text;
        return std::nullopt;
    }
    ApplyOptions(*state, m_options);

    // Setting the mode reloads the layouts and chooses the level for this image, as a
    // fresh engine would; the host forgets the state before it goes.
    m_host.SetImageState(state.get());
    m_overlay->SetOverlayMode(m_options.mode, m_options.cap.value_or(m_options.mode == 2 ? 2 : -1));
    CCellRenderer renderer;
    renderer.SetFont(m_font);
    renderer.SetOverlay(m_overlay.get());
    QImage picture = renderer.RenderCell(state.get(), QSize(m_options.width, m_options.height));
    m_host.SetImageState(nullptr);
    return picture;
}
