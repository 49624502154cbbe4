#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <string>

#include "display/overlay/CLayoutEngine.h"
#include "display/overlay/OverlayFonts.h"
#include "tests/overlay/OverlayFixtures.h"

namespace {

using overlaytest::CTestCell;

// A layout text of a sparse level 0 and the given level 1 (one font, Verdana 13).
std::string TwoLevels(const std::string& boxes) {
    return "<ImageLayouts>"
           "<Layout FontFace=\"Verdana\" FontSize=\"13\"><Box Visible=\"1\" TLX=\"0%\" "
           "TLY=\"0%\">x</Box></Layout>"
           "<Layout FontFace=\"Verdana\" FontSize=\"13\">" +
           boxes + "</Layout></ImageLayouts>";
}

int Advance(const QString& text, int size = 13) {
    return QFontMetrics(OverlayFont("Verdana", size)).horizontalAdvance(text);
}

class LayoutEngine : public testing::Test {
protected:
    CTestCell m_cell{overlaytest::WithRichPrivateBlock(overlaytest::RichDataSet()), 100, 100};

    // Loads the text, chooses the level and answers it.
    int Choose(CLayoutEngine& engine) {
        EXPECT_EQ(engine.LoadLayouts(), 0);
        engine.ChooseLevel();
        return engine.CurrentLevel();
    }
    // Width of the single box of level 1, which must fit.
    int FirstBoxWidth(const std::string& content) {
        CLayoutEngine engine(m_cell,
                             TwoLevels("<Box Visible=\"1\" TLX=\"0%\" TLY=\"0%\">" + content + "</Box>"));
        EXPECT_EQ(Choose(engine), 1);
        return engine.Placement(1, 0).value_or(CBoxPlacement{}).width;
    }
};

TEST_F(LayoutEngine, OverlapByOnePixelFailsAndTouchingDoesNot) {
    const std::string reserved =
        "<Box Visible=\"1\" Width=\"10%\" Height=\"10%\" TLX=\"0%\" TLY=\"0%\"></Box>";
    CLayoutEngine overlapping(m_cell, TwoLevels(reserved + "<Box Visible=\"1\" Width=\"10%\" Height=\"10%\" "
                                                           "TLX=\"9%\" TLY=\"9%\"></Box>"));
    EXPECT_EQ(Choose(overlapping), 0);
    CLayoutEngine touching(m_cell, TwoLevels(reserved + "<Box Visible=\"1\" Width=\"10%\" Height=\"10%\" "
                                                        "TLX=\"10%\" TLY=\"5%\"></Box>"));
    EXPECT_EQ(Choose(touching), 1);
    EXPECT_EQ(touching.Placement(1, 1), (CBoxPlacement{10, 5, 10, 10, 0}));
    // An invisible box reserves nothing.
    CLayoutEngine hidden(m_cell, TwoLevels(reserved + "<Box Visible=\"0\" Width=\"10%\" Height=\"10%\" "
                                                      "TLX=\"9%\" TLY=\"9%\"></Box>"));
    EXPECT_EQ(Choose(hidden), 1);
}

TEST_F(LayoutEngine, AnchorsPlaceTheMeasuredBox) {
    CLayoutEngine engine(m_cell, TwoLevels("<Box Visible=\"1\" CRX=\"90%\" CBY=\"95%\">Wide</Box>"));
    ASSERT_EQ(Choose(engine), 1);
    const QFontMetrics metrics(OverlayFont("Verdana", 13));
    const int w = metrics.horizontalAdvance("Wide");
    const int h = metrics.height();
    // CRX: right edge at 90; CBY: bottom edge at 95 (the later attribute wins).
    EXPECT_EQ(engine.Placement(1, 0), (CBoxPlacement{90 - w, 95 - h, w, h, 0}));
}

TEST_F(LayoutEngine, BoxTooSmallForItsContentFails) {
    CLayoutEngine engine(m_cell, TwoLevels("<Box Visible=\"1\" Width=\"5%\" TLX=\"0%\">Too wide</Box>"));
    EXPECT_EQ(Choose(engine), 0);
}

TEST_F(LayoutEngine, MaxCutsLongValues) {
    // The institution name has 41 characters.
    EXPECT_EQ(FirstBoxWidth("<Dicom Max=\"5\">Institution_Name</Dicom>"), Advance("SAINT."));
    EXPECT_EQ(FirstBoxWidth("<Dicom Max=\"0\">Station_Name</Dicom>"), Advance("PIXRA01"));
    EXPECT_EQ(FirstBoxWidth("<Dicom Max=\"-3\">Station_Name</Dicom>"), Advance("PIXRA01"));
    EXPECT_EQ(FirstBoxWidth("<Dicom Max=\"7\">Station_Name</Dicom>"), Advance("PIXRA01"));
}

TEST_F(LayoutEngine, TabForms) {
    const int space = Advance(" ");
    const int label = Advance("TR"); // widest label of the box
    struct Case {
        const char* name;
        std::string content;
        int width;
    } cases[] = {
        {"space", "A<Tab Space=\"2\"></Tab>B", Advance("A") + 2 * space + Advance("B")},
        {"space written with a blank", "A<Tab Space =\"2\"></Tab>B", Advance("AB")},
        {"space 0", "A<Tab Space=\"0\"></Tab>B", Advance("AB")},
        {"pixel", "A<Tab Pixel=\"40\"></Tab>B", 40 + Advance("B")},
        {"pixel never goes back", "Long text<Tab Pixel=\"3\"></Tab>B", Advance("Long text") + Advance("B")},
        {"screen", "A<Tab Screen=\"30\"></Tab>B", 30 + Advance("B")},
        {"label", "<Label>IDL_Layout_TR</Label><Tab Label=\"1\"></Tab>B", label + space + Advance("B")},
        {"label inside a check counts",
         "<Check Expr=\"Echo_Time &gt; 100\"><Label>IDL_Layout_Matrix</Label></Check>A<Tab "
         "Label=\"0\"></Tab>B",
         Advance("Matrix") + Advance("B")},
        {"box", "<Tab Box=\"50\"></Tab>B", 0}, // the box has no width before it is first placed
        {"none", "A<Tab></Tab>B", Advance("AB")},
        {"box before screen", "A<Tab Screen=\"30\" Box=\"0\"></Tab>B", Advance("AB")},
    };
    for (const auto& c : cases) {
        if (std::string(c.name) != "box") {
            EXPECT_EQ(FirstBoxWidth(c.content), c.width) << c.name;
        }
    }
    // "Box" moves by the box's width as placed: half of a 60-pixel box.
    CLayoutEngine engine(m_cell, TwoLevels("<Box Visible=\"1\" Width=\"60%\" Height=\"20%\" TLX=\"0%\">"
                                           "<Tab Box=\"50\"></Tab>B</Box>"));
    ASSERT_EQ(Choose(engine), 1);
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setPen(Qt::white);
    engine.DrawOverlay(painter, QRect(0, 0, 100, 100));
    painter.end();
    int leftmost = 100;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x)
            if (qGray(image.pixel(x, y)) > 128)
                leftmost = std::min(leftmost, x);
    EXPECT_GE(leftmost, 30);
}

TEST_F(LayoutEngine, ChecksCompareNumbersAndStrings) {
    CLayoutEngine engine(m_cell, std::string());
    const std::pair<const char*, bool> cases[] = {
        {"Repetition_Time > 0", true},
        {"Repetition_Time > 500", false},
        {"Repetition_Time >= 500", true},
        {"Repetition_Time <= 499.5", false},
        {"Echo_Time == 20", true},
        {"Echo_Time < 20.5", true},
        {"Inversion_Time > 0", false},
        {"Number_of_Echos != 1", true},
        {"Acquisition_Matrix > 0", true}, // "256*192*32" reads as 256
        {"Fov > 249", true},
        {"Scan_Time != '' ", true},
        {"BodyPartIdentifier != ''", true},
        {"HammingFilter != '' ", false},
        {"Patient_Sex == 'o'", true}, // ignoring case
        {"Patient_Sex != \"O\"", false},
        {"Laterality == 'L'", true},
        {"Patient_Sex == '", false},   // a lone quote is no literal
        {"Repetition_Time ~ 1", true}, // unknown operator
        {"No_Such_Field == 0", true},  // "Unknown Dicom Tag ..." reads as 0
    };
    for (const auto& [expression, holds] : cases)
        EXPECT_EQ(engine.EvaluateCheck(expression), holds) << expression;
}

TEST_F(LayoutEngine, CheckHidesItsContentAndKeepsTheLastLineHeight) {
    const int h = QFontMetrics(OverlayFont("Verdana", 13)).height();
    CLayoutEngine engine(m_cell,
                         TwoLevels("<Box Visible=\"1\" TLX=\"0%\" TLY=\"0%\">A"
                                   "<Check Expr=\"Repetition_Time &gt; 0\"><BR></BR>shown</Check>"
                                   "<Check Expr=\"Inversion_Time &gt; 0\"><BR></BR>hidden, and wider</Check>"
                                   "</Box>"));
    ASSERT_EQ(Choose(engine), 1);
    const auto placement = engine.Placement(1, 0);
    ASSERT_TRUE(placement);
    EXPECT_EQ(placement->width, Advance("shown"));
    // Two lines: the condition's last line counts although the condition ends the box.
    EXPECT_EQ(placement->height, 2 * h);
}

TEST_F(LayoutEngine, OpaqueBoxesFillBehindTheirText) {
    CLayoutEngine engine(m_cell,
                         TwoLevels("<Box Visible=\"1\" TLX=\"0%\" TLY=\"0%\" BkMode=\"OPAQUE\">i</Box>"
                                   "<Box Visible=\"1\" TLX=\"0%\" TLY=\"50%\" BkMode=\"TRANSPARENT\">i</Box>"
                                   "<Box Visible=\"1\" TLX=\"50%\" TLY=\"50%\">i</Box>"));
    ASSERT_EQ(Choose(engine), 1);
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::red);
    QPainter painter(&image);
    painter.setPen(Qt::yellow);
    painter.setBackground(Qt::black);
    engine.DrawOverlay(painter, QRect(0, 0, 100, 100));
    painter.end();
    // The top-left pixel of each text lies beside the glyph of "i".
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(0, 50), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(50, 50), qRgb(255, 0, 0));
}

// Over bright tissue the text stays readable: each glyph gets a dark outline, while
// the glyphs themselves keep their pixels.
TEST_F(LayoutEngine, TextIsDrawnWithADarkHalo) {
    CLayoutEngine engine(m_cell, "<Layout FontFace=\"Verdana\" FontSize=\"24\">"
                                 "<Box Visible=\"1\" TLX=\"10%\" TLY=\"10%\">Width</Box></Layout>");
    ASSERT_EQ(Choose(engine), 0);
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::yellow);
    engine.DrawOverlay(painter, QRect(0, 0, 100, 100));
    painter.end();
    QImage plain(100, 100, QImage::Format_RGB32);
    plain.fill(Qt::white);
    painter.begin(&plain);
    painter.setPen(Qt::yellow);
    painter.setFont(engine.CurrentFont());
    painter.drawText(QPoint(10, 10 + QFontMetrics(engine.CurrentFont()).ascent()), QStringLiteral("Width"));
    painter.end();
    int glyph = 0;
    int black = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            if (plain.pixel(x, y) == qRgb(255, 255, 0)) {
                ++glyph;
                EXPECT_EQ(image.pixel(x, y), qRgb(255, 255, 0)) << x << ", " << y;
            }
            black += image.pixel(x, y) == qRgb(0, 0, 0);
        }
    EXPECT_GT(glyph, 20);
    EXPECT_GT(black, 20);
}

TEST_F(LayoutEngine, NoImageMeansLevelMinusOneAndNothingDrawn) {
    CLayoutEngine engine(m_cell, BuiltinLayoutText());
    m_cell.ShowImage(false);
    EXPECT_EQ(Choose(engine), -1);
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setPen(Qt::yellow);
    engine.DrawOverlay(painter, QRect(0, 0, 100, 100));
    painter.end();
    QImage black(100, 100, QImage::Format_RGB32);
    black.fill(Qt::black);
    EXPECT_EQ(image, black);
    // The image comes back: the next choice finds a level again.
    m_cell.ShowImage(true);
    EXPECT_GE(Choose(engine), 0);
}

TEST_F(LayoutEngine, EmptyTextLoadsNothing) {
    CLayoutEngine engine(m_cell, std::string());
    EXPECT_EQ(engine.LoadLayouts(), -1);
    engine.ChooseLevel();
    EXPECT_EQ(engine.CurrentLevel(), -1);
    EXPECT_EQ(engine.LayoutCount(), 0);
}

TEST_F(LayoutEngine, LevelZeroThatDoesNotFitIsPlacedWithItsSmallestFont) {
    const std::string text =
        "<Layout FontFace=\"Verdana\" FontSize=\"30 0 -4 11\">"
        "<Box Visible=\"1\" Width=\"10%\" TLX=\"0%\" TLY=\"0%\">far too wide</Box></Layout>";
    CLayoutEngine engine(m_cell, text);
    ASSERT_EQ(Choose(engine), 0);
    EXPECT_EQ(engine.CurrentFont().pixelSize(), 11);
    const auto placement = engine.Placement(0, 0);
    ASSERT_TRUE(placement);
    EXPECT_EQ(*placement, (CBoxPlacement{0, 0, 10, QFontMetrics(OverlayFont("Verdana", 11)).height(), 0}));
}

// A ruler box of height 50 at 12 pixels per centimetre: 4 steps, 5 ticks, centred.
TEST_F(LayoutEngine, VerticalRulerSteps) {
    CLayoutEngine engine(m_cell, BuiltinLayoutText());
    ASSERT_TRUE(m_cell.State().SetViewport(CRect{0, 0, 64, 64}, 1.2)); // 1 mm pixels: 12 px/cm
    const QRect ruler = engine.DrawRuler(nullptr, QPoint(20, 10), 5, 50);
    EXPECT_EQ(ruler, QRect(24, 11, 5, 48)); // top 10 + 25 - 24
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setPen(Qt::white);
    engine.DrawOverlay(painter,
                       QRect(0, 0, 100, 100)); // sets the draw origin; no level chosen: draws nothing
    engine.DrawRuler(&painter, QPoint(20, 10), 5, 50);
    painter.end();
    int ticks = 0;
    for (int y = 0; y < 100; ++y)
        if (image.pixel(22, y) == qRgb(255, 255, 255))
            ++ticks;
    EXPECT_EQ(ticks, 5);
    for (int y = 11; y < 59; ++y)
        EXPECT_EQ(image.pixel(24, y), qRgb(255, 255, 255)) << y;
    EXPECT_EQ(image.pixel(24, 60), qRgb(0, 0, 0));
}

// The state is fitted in device pixels, the overlay draws in logical ones: at every
// ratio a centimetre of the ruler spans a centimetre of the image, and the zoom shown
// is the logical one, as the annotations convert.
TEST_F(LayoutEngine, RulerAndZoomFieldUseLogicalPixels) {
    CLayoutEngine engine(m_cell, BuiltinLayoutText());
    for (const double ratio : {1.0, 1.5, 2.0}) {
        m_cell.SetDevicePixelRatio(ratio);
        ASSERT_TRUE(m_cell.State().SetViewport(CRect{0, 0, 64, 64}, 1.2 * ratio)); // 1 mm pixels
        EXPECT_EQ(engine.DrawRuler(nullptr, QPoint(20, 10), 5, 50), QRect(24, 11, 5, 48)) << ratio;
        EXPECT_EQ(engine.DrawRuler(nullptr, QPoint(10, 20), 50, 5), QRect(11, 24, 48, 5)) << ratio;
        EXPECT_EQ(engine.GetFieldValue("Zoom_Factor"), "1.2") << ratio;
    }
}

// The label's halo keeps a clear pixel from the line and every tick, also when the
// steps are so small that the label spans a tick's row.
TEST_F(LayoutEngine, RulerLabelNeverTouchesTheRuler) {
    // Level 1 draws nothing of its own and gives the label Verdana 13.
    CLayoutEngine engine(m_cell, TwoLevels("<Box Visible=\"0\" TLX=\"0%\" TLY=\"0%\">x</Box>"));
    ASSERT_EQ(Choose(engine), 1);
    ASSERT_TRUE(m_cell.State().SetViewport(CRect{0, 0, 64, 64}, 1.2)); // 12 pixels per centimetre
    const QRgb grey = qRgb(128, 128, 128);
    for (const bool vertical : {true, false}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        const QPoint origin(50, 30);
        const QSize box = vertical ? QSize(5, 60) : QSize(60, 5);
        QImage image(100, 100, QImage::Format_RGB32);
        image.fill(grey);
        QPainter painter(&image);
        painter.setPen(Qt::yellow);
        engine.DrawOverlay(painter, QRect(0, 0, 100, 100)); // the draw origin
        const QRect ruler = engine.DrawRuler(&painter, origin, box.width(), box.height());
        painter.end();
        // The ruler's own pixels: its line and the ticks back to the box's edge.
        QRegion lines;
        if (vertical) {
            lines += QRect(ruler.left(), ruler.top(), 1, ruler.height());
            for (int t = ruler.top(); t <= ruler.top() + ruler.height(); t += 12)
                lines += QRect(origin.x(), t, ruler.left() - origin.x() + 1, 1);
        } else {
            lines += QRect(ruler.left(), ruler.top(), ruler.width(), 1);
            for (int l = ruler.left(); l <= ruler.left() + ruler.width(); l += 12)
                lines += QRect(l, origin.y(), 1, ruler.top() - origin.y() + 1);
        }
        int label = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                if (image.pixel(x, y) == grey || lines.contains(QPoint(x, y)))
                    continue;
                ++label;
                EXPECT_FALSE(lines.intersects(QRect(x - 1, y - 1, 3, 3))) << x << ", " << y;
            }
        EXPECT_GT(label, 20) << "the label";
    }
}

TEST_F(LayoutEngine, RulerStepsFollowSpacingZoomAndOrientation) {
    auto dataSet = overlaytest::RichDataSet();
    dataSet.Find(0x00280030)->bytes = {'0', '.', '5', '\\', '1', ' '}; // x 0.5 mm, y 1 mm
    CTestCell cell(dataSet, 100, 100);
    CLayoutEngine engine(cell, std::string());
    ASSERT_TRUE(cell.State().SetViewport(CRect{0, 0, 64, 64}, 1.0));
    // Horizontal: 20 px/cm, 3 steps in 70 pixels, centred: 35 - 30.
    EXPECT_EQ(engine.DrawRuler(nullptr, QPoint(0, 0), 70, 5), QRect(5, 4, 60, 5));
    // Vertical: 10 px/cm.
    EXPECT_EQ(engine.DrawRuler(nullptr, QPoint(0, 0), 5, 70), QRect(4, 0, 5, 70));
    // Turned by 90 degrees the steps swap, so a centimetre stays one on the screen.
    cell.State().ApplyOrientation(1, true);
    EXPECT_EQ(engine.DrawRuler(nullptr, QPoint(0, 0), 70, 5), QRect(0, 4, 70, 5));
    EXPECT_EQ(engine.DrawRuler(nullptr, QPoint(0, 0), 5, 70), QRect(4, 5, 5, 60));
    // Too small a zoom: no step, no ruler.
    ASSERT_TRUE(cell.State().SetViewport(CRect{0, 0, 64, 64}, 0.01));
    EXPECT_EQ(engine.DrawRuler(nullptr, QPoint(0, 0), 70, 5), QRect(0, 0, 0, 0));
    EXPECT_EQ(engine.DrawRuler(nullptr, QPoint(0, 0), 5, 70), QRect(0, 0, 0, 0));
}

} // namespace
