#include "display/render/CCellRenderer.h"

#include <cmath>

#include <QPainter>
#include <QTransform>

#include "display/CImageState.h"
#include "display/overlay/CLayoutEngine.h"

namespace {

QColor ToQColor(const CRgb& rgb) {
    return QColor(rgb.red, rgb.green, rgb.blue);
}

// The bitmap's rows as a QImage without copying them. The rows are stored bottom-up,
// so the image reads upside down; DrawBitmap flips it back while copying.
QImage WrapBottomUp(const CDib& dib) {
    return QImage(dib.Bits().data(), dib.Width(), dib.Height(), dib.Stride(), QImage::Format_BGR888);
}

} // namespace

QSize CCellRenderer::DeviceCellSize(QSize size, qreal dpr) {
    return QSize(static_cast<int>(std::lround(size.width() * dpr)),
                 static_cast<int>(std::lround(size.height() * dpr)));
}

QPoint CCellRenderer::CentringOffset(const CDisplayBitmap& bitmap, QSize deviceCell) {
    return QPoint(deviceCell.width() / 2 - bitmap.displayedWidth / 2,
                  deviceCell.height() / 2 - bitmap.displayedHeight / 2);
}

void CCellRenderer::DrawCell(QPainter& painter, const QRect& cell, CImageState* state, CellFrame frame) {
    CCellContext context;
    context.state = state;
    context.cell = cell;
    context.devicePixelRatio = painter.device() != nullptr ? painter.device()->devicePixelRatio() : 1.0;
    const QPointF origin = painter.worldTransform().map(QPointF(cell.topLeft())) * context.devicePixelRatio;
    context.deviceCell =
        QRect(QPoint(static_cast<int>(std::lround(origin.x())), static_cast<int>(std::lround(origin.y()))),
              DeviceCellSize(cell.size(), context.devicePixelRatio));

    if (state == nullptr) {
        painter.fillRect(cell, kBackColour);
    } else {
        const CDisplayBitmap& bitmap = state->GetBitmap();
        context.centring = CentringOffset(bitmap, context.deviceCell.size());
        DrawBitmap(painter, context, bitmap);
    }

    // Annotations and overlay start from the cell's drawing state: the host font, a
    // 1-pixel pen and text in the annotation colour, a black background that only
    // opaque boxes show.
    painter.save();
    painter.setFont(m_font);
    painter.setPen(QPen(kTextColour, 1));
    painter.setBrush(Qt::NoBrush);
    painter.setBackground(kBackColour);
    painter.setBackgroundMode(Qt::TransparentMode);
    if (state != nullptr && m_annotations != nullptr) {
        painter.save();
        m_annotations->DrawAnnotations(painter, context);
        painter.restore();
    }
    if (m_overlay != nullptr)
        m_overlay->DrawOverlay(painter, cell);
    painter.restore();

    if (frame != CellFrame::None) {
        const QColor colour = frame == CellFrame::Focused ? kTextColour : kUnfocusedFrame;
        painter.fillRect(QRect(cell.left(), cell.top(), cell.width(), 1), colour);
        painter.fillRect(QRect(cell.left(), cell.bottom(), cell.width(), 1), colour);
        painter.fillRect(QRect(cell.left(), cell.top(), 1, cell.height()), colour);
        painter.fillRect(QRect(cell.right(), cell.top(), 1, cell.height()), colour);
    }
}

// The background and the bitmap, in device pixels: the world transform is replaced by
// one that undoes the device's scale, so one bitmap pixel lands on one device pixel.
void CCellRenderer::DrawBitmap(QPainter& painter, const CCellContext& context, const CDisplayBitmap& bitmap) {
    painter.save();
    painter.setWorldTransform(
        QTransform::fromScale(1.0 / context.devicePixelRatio, 1.0 / context.devicePixelRatio));
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setCompositionMode(QPainter::CompositionMode_Source);

    // With an image the whole cell shows the grey of the table's first entry, inside
    // and outside a clip region alike.
    const QColor background = ToQColor(bitmap.background);
    painter.fillRect(context.deviceCell, background);

    if (m_annotations != nullptr) {
        if (auto clip = m_annotations->ClipPath(context))
            painter.setClipPath(*clip);
    }

    const CDib& dib = bitmap.dib;
    if (dib.Width() > 0 && dib.Height() > 0) {
        const QPoint topLeft = context.deviceCell.topLeft() + context.centring +
                               QPoint(bitmap.dataTopLeft.x, bitmap.dataTopLeft.y);
        // The last row in memory is the picture's top row: a vertical flip about the
        // data part's middle puts each row where it belongs, without copying the rows.
        QTransform flip =
            QTransform::fromScale(1.0 / context.devicePixelRatio, 1.0 / context.devicePixelRatio);
        flip.translate(topLeft.x(), topLeft.y() + dib.Height());
        flip.scale(1.0, -1.0);
        painter.setWorldTransform(flip);
        painter.drawImage(QPoint(0, 0), WrapBottomUp(dib));
    }
    painter.restore();
}

QImage CCellRenderer::RenderCell(CImageState* state, QSize size, qreal dpr) {
    QImage picture(DeviceCellSize(size, dpr), QImage::Format_RGB32);
    picture.setDevicePixelRatio(dpr);
    picture.fill(kBackColour);
    QPainter painter(&picture);
    DrawCell(painter, QRect(QPoint(0, 0), size), state);
    painter.end();
    return picture;
}
