#include "display/widgets/ViewCursors.h"

#include <QPixmap>

#include "display/CMouseModeModel.h"

// The resources live in a static library: they are registered on first use (outside
// any namespace, as the registration function is global).
static void InitCursorResources() {
    static const bool done = [] {
        Q_INIT_RESOURCE(cursors);
        return true;
    }();
    (void)done;
}

namespace {

QCursor ResourceCursor(int id, int hotX, int hotY) {
    InitCursorResources();
    const QPixmap pixmap(QStringLiteral(":/cursors/%1").arg(id));
    if (pixmap.isNull())
        return QCursor(Qt::CrossCursor);
    return QCursor(pixmap, hotX, hotY);
}

} // namespace

QCursor CursorForMode(MouseMode mode) {
    switch (mode) {
    case MouseMode::None:
        return QCursor(Qt::ArrowCursor);
    case MouseMode::Lut:
        return ResourceCursor(152, 16, 16);
    case MouseMode::Zoom:
        return ResourceCursor(153, 12, 12);
    case MouseMode::Pan:
        return ResourceCursor(150, 16, 16);
    case MouseMode::ClipRectangle:
    case MouseMode::ClipCircle:
    case MouseMode::ClipManual:
        return ResourceCursor(155, 16, 16);
    default:
        return QCursor(Qt::CrossCursor);
    }
}
