#include "annotate/HaloText.h"

#include <QFontMetrics>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>

#include <algorithm>

namespace {

// The halo of a text in a font: the text in the halo colour laid down at every offset
// of up to one pixel, and where its top-left lies from the baseline's start. Drawing
// the text nine times at each paint would cost far more than the text itself, and the
// overlay draws the same texts at every paint, so halos are kept in the toolkit's
// picture cache.
QPixmap HaloOf(const QFont& font, const QString& text, qreal ratio, QPoint& topLeft) {
    const QFontMetrics metrics(font);
    const QRect ink = metrics.boundingRect(text);
    // The text's ink and advance with a pixel to spare, then one more for the halo.
    const int left = std::min(0, ink.left()) - 1;
    const int top = std::min(-metrics.ascent(), ink.top()) - 1;
    const int right = std::max(metrics.horizontalAdvance(text), ink.right() + 1) + 1;
    const int bottom = std::max(metrics.descent(), ink.bottom() + 1) + 1;
    topLeft = QPoint(left - 1, top - 1);

    const QString key =
        QStringLiteral("pixra-halo\x1f%1\x1f%2\x1f%3").arg(font.key(), QString::number(ratio), text);
    QPixmap halo;
    if (QPixmapCache::find(key, &halo))
        return halo;

    const QSize size(right - left, bottom - top);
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
    const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatio() : 1.0;
    QPoint topLeft;
    const QPixmap halo = HaloOf(painter.font(), text, ratio, topLeft);
    painter.drawPixmap(baseline + topLeft, halo);
    painter.drawText(baseline, text);
}
