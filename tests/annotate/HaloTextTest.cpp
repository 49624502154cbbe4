#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QPainter>

#include <cstdlib>

#include "annotate/HaloText.h"

namespace {

QImage Drawn(QSize size, QPoint baseline, const QString& text, int pixelSize) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(200, 200, 200));
    QPainter painter(&image);
    QFont font;
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(Qt::yellow);
    DrawHaloText(painter, baseline, text);
    return image;
}

} // namespace

// A text larger than the picture is drawn in place rather than through a halo picture of
// its whole size: what shows is the same as the corner of a picture large enough for it.
TEST(HaloText, TextLargerThanThePictureLooksAsInALargerOne) {
    const QString text = QStringLiteral("Wm 120 kg");
    const QImage large = Drawn({1200, 300}, {4, 150}, text, 120);
    const QImage small = Drawn({160, 90}, {4, 150 - 100}, text, 120);
    int halo = 0;
    int differing = 0;
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x) {
            const QColor a = small.pixelColor(x, y);
            const QColor b = large.pixelColor(x, y + 100);
            if (std::abs(a.red() - b.red()) > 8 || std::abs(a.green() - b.green()) > 8 ||
                std::abs(a.blue() - b.blue()) > 8)
                ++differing;
            if (a == QColor(0, 0, 0))
                ++halo;
        }
    EXPECT_GT(halo, 50); // the outline is there
    EXPECT_LT(differing, small.width() * small.height() / 100) << differing;
}
