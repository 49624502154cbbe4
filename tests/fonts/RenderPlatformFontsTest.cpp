// Chinese, Japanese and Korean on a platform with no font configuration to fall back
// on: they must come from the face the program loads, the rest from DejaVu as before.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>

#include "display/overlay/OverlayFonts.h"
#include "tests/support/DrawnFaces.h"

namespace {

TEST(RenderPlatformFonts, HoldOnlyTheFacesTheProgramLoads) {
    QStringList families = QFontDatabase::families();
    families.sort();
    EXPECT_EQ(families, (QStringList{"DejaVu Sans", "DejaVu Sans Mono", "WenQuanYi Micro Hei",
                                     "WenQuanYi Micro Hei Mono"}));
    EXPECT_EQ(QFontInfo(OverlayFont("Verdana", 13)).family(), "DejaVu Sans");
}

TEST(RenderPlatformFonts, ChineseJapaneseAndKoreanAreDrawnFromTheCjkFace) {
    for (const char* face : {"Verdana", "Small Fonts", "MS Sans Serif"})
        testsupport::ExpectCjkSampleDrawn(OverlayFont(face, 13), "DejaVu Sans", "WenQuanYi Micro Hei");
    testsupport::ExpectCjkSampleDrawn(OverlayFont("Terminal", 14), "DejaVu Sans Mono",
                                      "WenQuanYi Micro Hei Mono");
}

// Drawn, a name is strokes, not the missing-glyph box: each character differs from the
// box a character no face has (a private-use one) gives, and from every other.
TEST(RenderPlatformFonts, DrawnNamesAreGlyphsNotBoxes) {
    const QFont font = OverlayFont("Verdana", 19);
    const auto draw = [&font](const QString& text) {
        QImage image(24, 24, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, text);
        return image;
    };
    const QImage box = draw(QStringLiteral("\uE000"));
    const QImage blank = draw(QString());
    std::vector<QImage> drawn;
    for (const QString& character :
         {QStringLiteral("山"), QStringLiteral("田"), QStringLiteral("太"), QStringLiteral("郎"),
          QStringLiteral("や"), QStringLiteral("ﾔ"), QStringLiteral("홍"), QStringLiteral("길")}) {
        const QImage image = draw(character);
        EXPECT_NE(image, box) << character.toStdString();
        EXPECT_NE(image, blank) << character.toStdString();
        for (const QImage& other : drawn)
            EXPECT_NE(image, other) << character.toStdString();
        drawn.push_back(image);
    }
}

} // namespace
