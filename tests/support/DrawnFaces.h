#pragma once
// Which face Qt draws each character with: for tests of the font fallbacks. Header only,
// since the shared support library has no Qt.
#include <gtest/gtest.h>

#include <QFont>
#include <QGlyphRun>
#include <QRawFont>
#include <QString>
#include <QTextLayout>

#include <vector>

namespace testsupport {

struct DrawnCharacter {
    QString text;       // the character
    QString family;     // the face that draws it
    bool glyph = false; // a glyph of its own there, not the face's missing-glyph box
};

// Lays out each character of `text` on its own with `font`.
inline std::vector<DrawnCharacter> DrawnFaces(const QFont& font, const QString& text) {
    std::vector<DrawnCharacter> drawn;
    for (const uint code : text.toUcs4()) {
        const QString character = QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
        QTextLayout layout(character, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        DrawnCharacter d{character, {}, false};
        const auto runs = layout.glyphRuns();
        if (runs.size() == 1 && runs.front().glyphIndexes().size() == 1) {
            const QRawFont raw = runs.front().rawFont();
            d.family = raw.familyName();
            d.glyph = runs.front().glyphIndexes().front() != 0 && raw.supportsCharacter(code);
        }
        drawn.push_back(d);
    }
    return drawn;
}

// Names in Chinese, Japanese (kanji, kana, half-width katakana, a JIS X 0212 kanji) and
// Korean, with the delimiters and a little Latin between them.
inline QString CjkSample() {
    return QStringLiteral("山田^太郎=やまだ^たろう ﾔﾏﾀﾞ^ﾀﾛｳ 鷗 홍^길동=洪^吉洞 王^小东 Ab");
}

// Every character of CjkSample() drawn by a glyph of its own: ASCII from `latinFamily`,
// the rest from `cjkFamily`.
inline void ExpectCjkSampleDrawn(const QFont& font, const QString& latinFamily, const QString& cjkFamily) {
    for (const DrawnCharacter& d : DrawnFaces(font, CjkSample())) {
        EXPECT_TRUE(d.glyph) << d.text.toStdString() << " drawn as a box by " << d.family.toStdString();
        const QString& expected = d.text.front().unicode() < 0x80 ? latinFamily : cjkFamily;
        EXPECT_EQ(d.family.toLower(), expected.toLower()) << d.text.toStdString();
    }
}

} // namespace testsupport
