// The text of the annotations over the image: a dark halo that leaves the glyphs
// where they were, and the statistics label's lines one line of the font apart.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "annotate/CStatisticalRect.h"
#include "annotate/CTrackObject.h"

namespace {

const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kYellow = qRgb(255, 255, 0);

// Without antialiasing every pixel is glyph or not.
QFont Font(int pixels) {
    QFont font("DejaVu Sans");
    font.setPixelSize(pixels);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// Yellow text in `font` on white, drawn by `draw`.
template <typename Draw> QImage OnWhite(const QFont& font, Draw draw) {
    QImage image(260, 60, QImage::Format_RGB32);
    image.fill(kWhite);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(QColor(kYellow));
    draw(painter);
    return image;
}

TEST(AnnotationText, HaloOutlinesTheGlyphsWithoutMovingThem) {
    const QString text = QStringLiteral("15.00 mm");
    const QFont font = Font(12);
    const QImage plain =
        OnWhite(font, [&](QPainter& p) { p.drawText(10, 20 + p.fontMetrics().ascent(), text); });
    const QImage halo = OnWhite(font, [&](QPainter& p) { CTrackObject::DrawTextAt(p, {10, 20}, text); });
    int glyphPixels = 0;
    int outline = 0;
    for (int y = 1; y + 1 < plain.height(); ++y)
        for (int x = 1; x + 1 < plain.width(); ++x) {
            if (plain.pixel(x, y) != kYellow)
                continue;
            // Fully covered pixels of the glyphs are the same; the blank pixels around
            // them are the halo's.
            ++glyphPixels;
            EXPECT_EQ(halo.pixel(x, y), kYellow) << x << ", " << y;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (plain.pixel(x + dx, y + dy) == kWhite) {
                        ++outline;
                        EXPECT_EQ(halo.pixel(x + dx, y + dy), kBlack) << x + dx << ", " << y + dy;
                    }
        }
    EXPECT_GT(glyphPixels, 20);
    EXPECT_GT(outline, 20);
}

TEST(AnnotationText, StatisticsLinesAreOneLineOfTheFontApart) {
    for (const int pixels : {12, 22}) {
        SCOPED_TRACE(pixels);
        const QFont font = Font(pixels);
        const QImage labels = OnWhite(font, [](QPainter& p) {
            statistics::DrawLabels(p, {10, 2}, CRegionStatistics{9, 1000.0, 12.5});
        });
        const QImage lines = OnWhite(font, [](QPainter& p) {
            CTrackObject::DrawTextAt(p, {12, 2}, QStringLiteral("Average: 1000.00"));
            CTrackObject::DrawTextAt(p, {12, 2 + p.fontMetrics().height()},
                                     QStringLiteral("Std. Dev.: 12.50"));
        });
        EXPECT_TRUE(labels == lines);
    }
}

} // namespace
