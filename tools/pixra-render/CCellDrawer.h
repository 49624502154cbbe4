#pragma once
// Draws a frame of an image as a cell of the viewer shows it (bitmap, text overlay),
// with the command line's window, fit, orientation, zoom and overlay mode. The one-file
// form draws with one; the batch form with one per thread, which keeps what drawing one
// image after another can reuse (the interpolation weights, the parsed layouts).

#include <memory>
#include <optional>
#include <string>

#include <QFont>
#include <QImage>
#include <QString>

#include "display/overlay/CLayoutEngine.h"
#include "display/render/CCellLayoutHost.h"
#include "pixels/CubicWeightCache.h"
#include "tools/pixra-render/RenderOptions.h"

namespace dcm {
class CDicomImage;
}

// Loads a file with the built-in dictionary; false with the toolkit's message in
// `failure` ("cannot open" for a file it cannot open at all).
[[nodiscard]] bool LoadImageFile(const QString& path, dcm::CDicomImage& image, std::string& failure);

class CCellDrawer {
public:
    // Needs the overlay fonts loaded; `options` must outlive the drawer.
    explicit CCellDrawer(const CRenderOptions& options);
    CCellDrawer(const CCellDrawer&) = delete;
    CCellDrawer& operator=(const CCellDrawer&) = delete;

    // Frame `frame` (from 1) of `image`, or none with the reason in `failure`.
    std::optional<QImage> Draw(const dcm::CDicomImage& image, int frame, std::string& failure);

private:
    const CRenderOptions& m_options;
    CubicWeightCache m_weights;
    QFont m_font;
    CCellLayoutHost m_host;
    std::unique_ptr<CLayoutEngine> m_overlay;
};
