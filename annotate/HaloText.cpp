#include "annotate/HaloText.h"

#include <QFontMetrics>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>

#include <algorithm>

namespace {

// The text's ink and advance around the baseline's start, with a pixel to spare.
QRect TextBox(const QFont& font, const QString& text) {
    const QFontMetrics metrics(font);
    const QRect ink = metrics.boundingRect(text);
    const int left = std::min(0, ink.left()) - 1;
    const int top = std::min(-metrics.ascent(), ink.top()) - 1;
    const int right = std::max(metrics.horizontalAdvance(text), ink.right() + 1) + 1;
    const int bottom = std::max(metrics.descent(), ink.bottom() + 1) + 1;
    return {QPoint(left, top), QPoint(right - 1, bottom - 1)};
}

// The halo of a text in a font: the text in the halo colour laid down at every offset
// of up to one pixel, and where its top-left lies from the baseline's start. Drawing
// the text nine times at each paint would cost far more than the text itself, and the
// overlay draws the same texts at every paint, so halos are kept in the toolkit's
// picture cache.
QPixmap HaloOf(const QFont& font, const QString& text, const QRect& box, qreal ratio, QPoint& topLeft) {
    const int left = box.left();
    const int top = box.top();
    topLeft = QPoint(left - 1, top - 1);

    const QString key =
        QStringLiteral("pixra-halo\x1f%1\x1f%2\x1f%3").arg(font.key(), QString::number(ratio), text);
    QPixmap halo;
    if (QPixmapCache::find(key, &halo))
        return halo;

    const QSize size = box.size();
    QImage glyphs(size * ratio, QImage::Format_ARGB32_Premultiplied);
    glyphs.setDevicePixelRatio(ratio);
    glyphs.fill(Qt::transparent);
    {
        QPainter painter(&glyphs);
        painter.setFont(font);
        painter.setPen(kHaloColour);
        painter.drawText(QPoint(-left, -top), text);
    }
    QImage spread((size + QSize(2, 2)) * ratio, QImage::Format_ARGB32_Premultiplied);
    spread.setDevicePixelRatio(ratio);
    spread.fill(Qt::transparent);
    {
        QPainter painter(&spread);
        for (int dy = 0; dy <= 2; ++dy)
            for (int dx = 0; dx <= 2; ++dx)
                painter.drawImage(QPoint(dx, dy), glyphs);
    }
    halo = QPixmap::fromImage(spread);
    QPixmapCache::insert(key, halo);
    return halo;
}

} // namespace

void DrawHaloText(QPainter& painter, QPoint baseline, const QString& text) {
    if (text.isEmpty())
        return;
    const QPaintDevice* device = painter.device();
    const qreal ratio = device != nullptr ? device->devicePixelRatio() : 1.0;
    const QRect box = TextBox(painter.font(), text);
    // A text larger than the whole picture (a huge font, a line of thousands of characters)
    // would make a halo picture of its whole size, most of it never seen: such a text is
    // drawn at each offset in place instead, clipped to the device.
    if (device != nullptr && static_cast<qint64>(box.width()) * box.height() >
                                 static_cast<qint64>(device->width()) * device->height()) {
        const QPen pen = painter.pen();
        painter.setPen(kHaloColour);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                painter.drawText(baseline + QPoint(dx, dy), text);
        painter.setPen(pen);
        painter.drawText(baseline, text);
        return;
    }
    QPoint topLeft;
    const QPixmap halo = HaloOf(painter.font(), text, box, ratio, topLeft);
    painter.drawPixmap(baseline + topLeft, halo);
    painter.drawText(baseline, text);
}
