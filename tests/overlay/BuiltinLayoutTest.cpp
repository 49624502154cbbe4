// The built-in layout definition as the engine reads it, and the levels it gives
// for small and large cells. Set PIXRA_OVERLAY_PICTURES to a folder to keep the
// drawn cells as PNG pictures.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <limits>
#include <string>

#include "annotate/LayoutReader.h"
#include "display/overlay/CLayoutEngine.h"
#include "display/overlay/LabelTable.h"
#include "display/overlay/LayoutModel.h"
#include "display/overlay/OverlayFonts.h"
#include "tests/overlay/OverlayFixtures.h"
#include "tests/support/DrawnFaces.h"

namespace {

using overlaytest::CTestCell;

TEST(BuiltinLayout, HoldsSixLayoutsFromSparsestToRichest) {
    const std::string text = BuiltinLayoutText();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", 0), 0u);
    const auto layouts = layout::ExtractElements(text, "Layout");
    ASSERT_EQ(layouts.size(), 6u);
    const struct {
        const char* face;
        std::vector<int> sizes;
        std::size_t boxes;
    } expected[] = {
        {"Small Fonts", {10, 9, 8, 7}, 5}, {"Small Fonts", {10, 9, 8, 7}, 5},  {"Verdana", {13}, 10},
        {"Terminal", {14, 13}, 18},        {"Terminal", {18, 17, 16, 15}, 20}, {"Terminal", {19, 18}, 21}};
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        const CLayoutLevel level = ReadLayoutLevel(layouts[i]);
        EXPECT_EQ(level.face, expected[i].face) << i;
        EXPECT_EQ(level.fontSizes, expected[i].sizes) << i;
        EXPECT_EQ(level.boxes.size(), expected[i].boxes) << i;
        for (const CLayoutBox& box : level.boxes)
            EXPECT_TRUE(box.visible) << i;
    }
    EXPECT_EQ(layouts[0].substr(layouts[0].find('>')), layouts[1].substr(layouts[1].find('>')));
}

TEST(BuiltinLayout, StationAndSeriesTabsMoveNothing) {
    const auto layouts = layout::ExtractElements(BuiltinLayoutText(), "Layout");
    ASSERT_EQ(layouts.size(), 6u);
    const CLayoutLevel level = ReadLayoutLevel(layouts[3]);
    const CLayoutBox& station = level.boxes[7]; // BLX 1%, BLY 99%
    ASSERT_EQ(station.content.size(), 9u);
    EXPECT_EQ(station.content[2].kind, LayoutNodeKind::Tab);
    EXPECT_EQ(station.content[2].tab, TabForm::None);
    EXPECT_EQ(station.content[7].tab, TabForm::None);
    // The tab before "mm" in the slice block of the richest layout is one space.
    const CLayoutLevel richest = ReadLayoutLevel(layouts[5]);
    EXPECT_EQ(richest.boxes[16].content[0].kind, LayoutNodeKind::Ruler);
    EXPECT_EQ(richest.boxes[17].anchors[0], 50);
}

TEST(BuiltinLayout, LabelTableAnswersTextsAndKeys) {
    EXPECT_EQ(LabelRows().size(), 21u);
    EXPECT_EQ(LookupLabel("IDL_Layout_NumberofAverages"), "NEX");
    EXPECT_EQ(LookupLabel(" IDL_Layout_Small_QualityFactor\n"), "Q.F.");
    EXPECT_EQ(LookupLabel("IDL_Layout_Patient_Vet_Name"), "IDL_Layout_Patient_Vet_Name"); // no string 143
    EXPECT_EQ(LookupLabel("IDL_Layout_Small_HammingFilter"), "IDL_Layout_Small_HammingFilter");
    EXPECT_EQ(LookupLabel("idl_layout_tr"), "idl_layout_tr");
}

TEST(OverlayFonts, WindowsFacesStandForDejaVu) {
    EXPECT_EQ(QFontInfo(OverlayFont("Verdana", 13)).family(), "DejaVu Sans");
    EXPECT_EQ(QFontInfo(OverlayFont("Small Fonts", 9)).family(), "DejaVu Sans");
    EXPECT_EQ(QFontInfo(OverlayFont("MS Sans Serif", 9)).family(), "DejaVu Sans");
    EXPECT_EQ(QFontInfo(OverlayFont("Terminal", 14)).family(), "DejaVu Sans Mono");
    EXPECT_EQ(QFontInfo(OverlayFont("Terminal", 14)).pixelSize(), 14);
}

// Chinese, Japanese and Korean come from the CJK face loaded beside DejaVu, in the
// overlay's faces and in the widgets' ("Verdana": the tree, the properties list).
TEST(OverlayFonts, ChineseJapaneseAndKoreanAreDrawnFromTheCjkFace) {
    for (const char* face : {"Verdana", "Small Fonts", "MS Sans Serif"})
        testsupport::ExpectCjkSampleDrawn(OverlayFont(face, 13), "DejaVu Sans", "WenQuanYi Micro Hei");
    testsupport::ExpectCjkSampleDrawn(OverlayFont("Terminal", 14), "DejaVu Sans Mono",
                                      "WenQuanYi Micro Hei Mono");
    testsupport::ExpectCjkSampleDrawn(QFont(QStringLiteral("Verdana"), 8), "DejaVu Sans",
                                      "WenQuanYi Micro Hei");
}

// Text DejaVu can draw measures as it did before the fallback face came.
TEST(OverlayFonts, LatinTextMeasuresAsDejaVuAlone) {
    const QString text = QStringLiteral("Buc^J\u00e9r\u00f4me 12/03/2004 \u00c4neas \u20ac");
    for (const int size : {7, 9, 13, 19}) {
        QFont alone(QStringLiteral("DejaVu Sans"));
        alone.setPixelSize(size);
        alone.setHintingPreference(QFont::PreferNoHinting);
        alone.setStyleStrategy(QFont::NoFontMerging);
        const QFontMetricsF expected(alone);
        const QFontMetricsF overlay(OverlayFont("Verdana", size));
        EXPECT_EQ(overlay.horizontalAdvance(text), expected.horizontalAdvance(text)) << size;
        EXPECT_EQ(overlay.height(), expected.height()) << size;
        EXPECT_EQ(overlay.ascent(), expected.ascent()) << size;
    }
}

class BuiltinLevels : public testing::Test {
protected:
    CTestCell m_cell{overlaytest::WithRichPrivateBlock(overlaytest::RichDataSet()), 512, 512};
    CLayoutEngine m_engine{m_cell, BuiltinLayoutText()};

    int LevelFor(int width, int height) {
        m_cell.Resize(width, height);
        EXPECT_EQ(m_engine.LoadLayouts(), 0);
        m_engine.ChooseLevel();
        return m_engine.CurrentLevel();
    }

    // Draws the cell as a view would: black, the overlay in yellow, and checks that no
    // two visible boxes of the chosen level overlap.
    QImage Draw(int width, int height) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        painter.setPen(QColor(255, 255, 0));
        painter.setBackground(Qt::black);
        m_engine.DrawOverlay(painter, QRect(0, 0, width, height));
        painter.end();
        const auto rects = m_engine.VisibleBoxRects();
        for (std::size_t i = 0; i < rects.size(); ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j)
                EXPECT_FALSE(rects[i].intersects(rects[j]))
                    << "level " << m_engine.CurrentLevel() << " boxes " << i << " and " << j;
        if (const char* folder = std::getenv("PIXRA_OVERLAY_PICTURES"))
            image.save(QString("%1/overlay-%2x%3-mode%4.png")
                           .arg(folder)
                           .arg(width)
                           .arg(height)
                           .arg(m_engine.OverlayMode()));
        return image;
    }
};

TEST_F(BuiltinLevels, LargeCellShowsTheRichestLayout) {
    EXPECT_EQ(LevelFor(2048, 2048), 5);
    EXPECT_EQ(m_engine.CurrentFont().pixelSize(), 19);
    // At 1024 the 30 characters of the institution reach into the bottom ruler of the
    // richest layout, so the next one is shown.
    EXPECT_EQ(LevelFor(1024, 1024), 4);
    EXPECT_EQ(m_engine.CurrentFont().pixelSize(), 18);
}

TEST_F(BuiltinLevels, SmallCellFallsBackToASparseLayout) {
    EXPECT_LE(LevelFor(128, 128), 1);
    EXPECT_LT(LevelFor(256, 256), 5);
    // Too small for anything: level 0, placed and drawn with its smallest font.
    EXPECT_EQ(LevelFor(24, 24), 0);
    EXPECT_EQ(m_engine.CurrentFont().pixelSize(), 7);
    EXPECT_TRUE(m_engine.Placement(0, 0).has_value());
}

TEST_F(BuiltinLevels, CappedModeShowsAtMostTheThirdLayout) {
    m_cell.Resize(2048, 2048);
    m_engine.SetOverlayMode(2, 2);
    EXPECT_EQ(m_engine.OverlayMode(), 2);
    EXPECT_EQ(m_engine.LevelCap(), 2);
    EXPECT_EQ(m_engine.CurrentLevel(), 2);
    m_engine.SetOverlayMode(1, -1);
    EXPECT_EQ(m_engine.LevelCap(), 2);
    EXPECT_EQ(m_engine.CurrentLevel(), 5);
}

TEST_F(BuiltinLevels, CapAboveTheLayoutsActsAsNoCap) {
    m_cell.Resize(2048, 2048);
    // Walked down one level at a time, this cap kept the engine busy for minutes.
    m_engine.SetOverlayMode(2, std::numeric_limits<int>::max());
    EXPECT_EQ(m_engine.CurrentLevel(), 5);
    m_engine.SetOverlayMode(2, 6);
    EXPECT_EQ(m_engine.CurrentLevel(), 5);
}

TEST_F(BuiltinLevels, ModeZeroDrawsNothing) {
    m_engine.SetOverlayMode(0, -1);
    const QImage image = Draw(512, 512);
    QImage black(512, 512, QImage::Format_RGB32);
    black.fill(Qt::black);
    EXPECT_EQ(image, black);
}

TEST_F(BuiltinLevels, DrawnCellsHaveTextAndNoOverlappingBoxes) {
    for (int mode : {1, 2})
        for (int size : {1024, 512, 256}) {
            m_cell.Resize(size, size);
            m_engine.SetOverlayMode(mode, 2);
            const QImage image = Draw(size, size);
            int yellow = 0;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    if (image.pixel(x, y) == qRgb(255, 255, 0))
                        ++yellow;
            EXPECT_GT(yellow, 20) << "mode " << mode << " size " << size;
        }
}

} // namespace
