// The habits users bring from other viewers: the wheel, window presets, inversion, cine,
// the value under the pointer, and the cells and screen commands, fed as a real mouse and
// keyboard send them.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QStatusBar>
#include <QTest>
#include <QWheelEvent>

#include "display/CImageState.h"
#include "display/CPixraDoc.h"
#include "display/WindowPresets.h"
#include "display/widgets/CPixraView.h"
#include "tests/widgets/WidgetFixtures.h"

namespace {

using documenttest::CTestSeriesMedium;
using widgetstest::CellIndices;
using widgetstest::CTestMainWindow;
using widgetstest::Images;
using widgetstest::MoveTo;
using widgetstest::ProcessUntil;

// This fixture mirrors the series-window one but uses UIDs "1.4.<n>", so each Open makes its own
// series.
class ViewerHabits : public ::testing::Test {
protected:
    CChildFrame* Open(int images) {
        const auto paths = medium.AddSeries("1.4." + std::to_string(++series), Images(images));
        CChildFrame* frame = host.Open(&medium.Catalogue(), paths[0]);
        host.show();
        return frame;
    }

    CTestSeriesMedium medium;
    CTestMainWindow host;
    int series = 0;
};

// A wheel turned by `delta` (positive away from the user) over `at`, after the move
// that brought the pointer there.
void Wheel(QWidget* view, QPoint at, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    MoveTo(view, at);
    QWheelEvent event(QPointF(at), view->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view, &event);
}

// The wheel browses through the same operations as the keys: a window turned by the
// wheel and one given the keys end alike, step by step, beeps included.
TEST_F(ViewerHabits, TheWheelBrowsesAsTheArrowsAndPagesWithShift) {
    // Two identical seven-image windows are set up, both 2 by 2 with the bottom-right cell active.
    // Each step wheels one window and presses the matching key in the other.
    CChildFrame* wheeled = Open(7);
    CChildFrame* keyed = Open(7);
    ASSERT_NE(wheeled, nullptr);
    ASSERT_NE(keyed, nullptr);
    for (CChildFrame* frame : {wheeled, keyed}) {
        frame->SetLayout(2, 2);
        frame->Grid().SetActivePane(1, 1);
    }
    const auto activeCell = [](CChildFrame& frame) {
        int r = -1;
        int c = -1;
        frame.Grid().GetActivePane(&r, &c);
        return std::pair{r, c};
    };
    // Negative deltas turn towards the user and act as Right. Partial deltas add up: -60 and -60
    // make one notch, as do four steps of -30. Starting from {0,1,2,3}, four Rights reach
    // {3,4,5,6}, where image 6 is the last, so the fifth Right beeps.
    const struct {
        const char* name;
        std::vector<int> deltas;
        Qt::KeyboardModifiers modifiers;
        int key; // 0: no key, nothing moves
    } steps[] = {
        {"a notch towards the user is Right", {-120}, Qt::NoModifier, Qt::Key_Right},
        {"half a notch does nothing yet", {-60}, Qt::NoModifier, 0},
        {"the other half completes it", {-60}, Qt::NoModifier, Qt::Key_Right},
        {"smaller steps add up", {-30, -30, -30, -30}, Qt::NoModifier, Qt::Key_Right},
        {"at the end of the series it beeps", {-120}, Qt::NoModifier, Qt::Key_Right},
        {"away from the user is Left", {120}, Qt::NoModifier, Qt::Key_Left},
        {"with Shift away is Page Up", {120}, Qt::ShiftModifier, Qt::Key_PageUp},
        {"with Shift towards the user is Page Down", {-120}, Qt::ShiftModifier, Qt::Key_PageDown},
        {"Page Down at the end beeps", {-120}, Qt::ShiftModifier, Qt::Key_PageDown},
    };
    for (const auto& step : steps) {
        host.ui.Clear();
        CPixraView* active = wheeled->GetActiveView();
        ASSERT_NE(active, nullptr) << step.name;
        const auto before = CellIndices(*wheeled);
        for (int delta : step.deltas)
            Wheel(active, QPoint(20, 20), delta, step.modifiers);
        // The wheel's beeps are read and then cleared, so the keyed window's beeps are counted on
        // their own.
        const int wheelBeeps = host.ui.Beeps();
        host.ui.Clear();
        if (step.key != 0)
            QTest::keyClick(keyed->GetActiveView(), static_cast<Qt::Key>(step.key));
        else
            EXPECT_EQ(CellIndices(*wheeled), before) << step.name;
        EXPECT_EQ(CellIndices(*wheeled), CellIndices(*keyed)) << step.name;
        EXPECT_EQ(activeCell(*wheeled), activeCell(*keyed)) << step.name;
        EXPECT_EQ(wheelBeeps, host.ui.Beeps()) << step.name;
    }
    // This reads the keyed window's beeps from the last step, Page Down at the end of the series.
    EXPECT_GT(host.ui.Beeps(), 0) << "the last step beeps";
}

TEST_F(ViewerHabits, ControlWheelZoomsAboutThePointerAndPassesTheZoomOn) {
    CChildFrame* frame = Open(2);
    ASSERT_NE(frame, nullptr);
    CPixraDoc& doc = frame->GetDocument();
    CPixraView* view = frame->GetView(0, 0);
    const double start = view->GetCurrentImageState()->Geometry().zoom();
    const QPoint at(120, 260);
    // Only the screen point is given. PixelToMm fills in the millimetre position under the pointer
    // before the zoom.
    CMapEntry before{{at.x(), at.y()}, {}};
    view->PixelToMm({&before, 1});

    // One notch away with Control multiplies the zoom by 1.1. The other image of the series gets
    // the same zoom.
    Wheel(view, at, 120, Qt::ControlModifier);
    EXPECT_NEAR(view->GetCurrentImageState()->Geometry().zoom(), start * 1.1, 1e-9);
    EXPECT_NEAR(doc.GetImage(1)->state().Geometry().zoom(), start * 1.1, 1e-9);
    EXPECT_EQ(view->imageIndex(), 0) << "zooming browses nothing";
    CMapEntry after{{at.x(), at.y()}, {}};
    view->PixelToMm({&after, 1});
    // Within one image pixel (the pan moves whole image pixels): the pixels are 1 mm.
    EXPECT_NEAR(after.mm.x, before.mm.x, 1.0);
    EXPECT_NEAR(after.mm.y, before.mm.y, 1.0);

    // One notch back divides by 1.1 and returns to the starting zoom within 1e-9.
    Wheel(view, at, -120, Qt::ControlModifier);
    EXPECT_NEAR(view->GetCurrentImageState()->Geometry().zoom(), start, 1e-9);
}

// Returns the centre and width of the window of the given image's lookup table.
std::pair<int, int> Window(const CPixraDoc& doc, int image) {
    const CLut& lut = doc.GetImage(image)->state().lut();
    return {lut.centre(), lut.width()};
}

TEST_F(ViewerHabits, DigitKeysPickPresetsAndPassTheChangeOnAsAWindowDrag) {
    CChildFrame* frame = Open(3);
    ASSERT_NE(frame, nullptr);
    CPixraDoc& doc = frame->GetDocument();
    CPixraView* view = frame->GetView(0, 0);
    const auto presets = WindowPresets(*view->GetCurrentImageState());
    ASSERT_EQ(presets.size(), 3u); // the image's window, Automatic, Full Range
    // These are the starting windows of images 0 and 1, used to measure the change that is passed
    // on.
    const auto first = Window(doc, 0);
    const auto second = Window(doc, 1);
    // The steps run in order. The Key_4 row expects the Full Range window left by the step before
    // it, because a missing preset changes nothing.
    const struct {
        const char* name;
        Qt::Key key;
        std::pair<int, int> shown;
    } steps[] = {
        {"2 is Automatic", Qt::Key_2, {presets[1].centre, presets[1].width}},
        {"3 is Full Range", Qt::Key_3, {presets[2].centre, presets[2].width}},
        {"4 is no entry: nothing changes", Qt::Key_4, {presets[2].centre, presets[2].width}},
        {"0 is the image's own window", Qt::Key_0, first},
        {"1 is its first stored window", Qt::Key_1, {presets[0].centre, presets[0].width}},
    };
    for (const auto& step : steps) {
        QTest::keyClick(view, step.key);
        EXPECT_EQ(Window(doc, 0), step.shown) << step.name;
        // The other image moved by the same difference from its own window.
        EXPECT_EQ(Window(doc, 1).first - second.first, step.shown.first - first.first) << step.name;
        EXPECT_EQ(Window(doc, 1).second - second.second, step.shown.second - first.second) << step.name;
    }
    // A drag after a preset counts from the preset, not from the window before it.
    QTest::keyClick(view, Qt::Key_2);
    host.MouseModes().Set(MouseMode::Lut);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    QTest::mouseMove(view, QPoint(60, 50));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(60, 50));
    EXPECT_EQ(Window(doc, 0), (std::pair{presets[1].centre, presets[1].width + 10}));
    // Image 1's width moves by the same amount from its own starting width.
    EXPECT_EQ(Window(doc, 1).second - second.second, presets[1].width + 10 - first.second);
}

TEST_F(ViewerHabits, TheWindowMenuListsThePresetsWithTheirValues) {
    CChildFrame* frame = Open(2);
    ASSERT_NE(frame, nullptr);
    CPixraView* view = frame->GetView(0, 0);
    QMenu menu;
    // The menu is filled with one action per preset, in preset order.
    view->FillWindowMenu(menu);
    const auto presets = WindowPresets(*view->GetCurrentImageState());
    ASSERT_EQ(menu.actions().size(), static_cast<qsizetype>(presets.size()));
    // The text is the preset's own text, a tab, then the digit key that selects it.
    EXPECT_EQ(menu.actions()[0]->text().toStdString(), PresetText(presets[0]) + "\t1");
    EXPECT_TRUE(menu.actions()[0]->isChecked()) << "the window shown";
    EXPECT_TRUE(menu.actions()[2]->text().startsWith(QStringLiteral("Full Range (C ")));
    // Triggering the third action applies Full Range to the image, as key 3 does.
    menu.actions()[2]->trigger();
    EXPECT_EQ(Window(frame->GetDocument(), 0), (std::pair{presets[2].centre, presets[2].width}));
}

TEST_F(ViewerHabits, IInvertsTheSeriesAndKeepsTheWindows) {
    CChildFrame* frame = Open(3);
    ASSERT_NE(frame, nullptr);
    CPixraDoc& doc = frame->GetDocument();
    CPixraView* view = frame->GetView(0, 0);
    const auto window = Window(doc, 1);
    QAction* invert = host.Router().Action(CommandId::Invert);
    // The router's actions are refreshed before their enabled and checked states are read.
    host.Router().UpdateActions();
    EXPECT_TRUE(invert->isEnabled());
    EXPECT_FALSE(invert->isChecked());
    QTest::keyClick(view, Qt::Key_I);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(doc.GetImage(i)->state().lut().inverted()) << i;
    EXPECT_EQ(Window(doc, 1), window);
    host.Router().UpdateActions();
    EXPECT_TRUE(invert->isChecked());
    // The tool button's command turns it back.
    invert->trigger();
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(doc.GetImage(i)->state().lut().inverted()) << i;
    EXPECT_FALSE(invert->isChecked());
}

TEST_F(ViewerHabits, SpacePlaysTheSeriesInTheCellUntilStopped) {
    CChildFrame* frame = Open(4);
    ASSERT_NE(frame, nullptr);
    // The two cells show images 0 and 1, and the left one is active.
    frame->SetLayout(1, 2);
    CPixraView* view = frame->GetView(0, 0);
    frame->Grid().SetActivePane(0, 0);
    QTest::keyClick(view, Qt::Key_Space);
    ASSERT_TRUE(view->IsPlaying());
    // Playback starts at 10 images a second, which the status bar also reports.
    EXPECT_EQ(view->Cine()->Rate(), 10);
    EXPECT_EQ(host.statusBar()->currentMessage(), QStringLiteral("Cine: 10 images/s"));
    // It loops through every image in this cell only; the other cell stays.
    std::vector<int> seen;
    // Each image index the cell shows is recorded when it differs from the last one, until six
    // have been seen.
    EXPECT_TRUE(ProcessUntil([&] {
        if (seen.empty() || seen.back() != view->imageIndex())
            seen.push_back(view->imageIndex());
        return seen.size() >= 6;
    }));
    // Four images followed by 0 and 1 again show the play wrapping round. The right cell keeps
    // image 1 throughout.
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 0, 1}));
    EXPECT_EQ(frame->GetView(0, 1)->imageIndex(), 1);
    // Only the images the cells show keep their buffers while it plays.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(frame->GetDocument().GetImage(i)->state().HoldsCaches(), i == view->imageIndex() || i == 1)
            << i;
    // + and - change the rate, within 1 ... 60.
    QTest::keyClick(view, Qt::Key_Plus, Qt::ShiftModifier);
    EXPECT_EQ(view->Cine()->Rate(), 11);
    QTest::keyClick(view, Qt::Key_Minus);
    QTest::keyClick(view, Qt::Key_Minus);
    EXPECT_EQ(view->Cine()->Rate(), 9);
    // Space again stops; so do a browse key and a mouse press.
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_FALSE(view->IsPlaying());
    EXPECT_TRUE(host.statusBar()->currentMessage().isEmpty());
    QTest::keyClick(view, Qt::Key_Space);
    ASSERT_TRUE(view->IsPlaying());
    QTest::keyClick(view, Qt::Key_Home);
    EXPECT_FALSE(view->IsPlaying());
    QTest::keyClick(view, Qt::Key_Space);
    ASSERT_TRUE(view->IsPlaying());
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    EXPECT_FALSE(view->IsPlaying());
    // And any command.
    QTest::keyClick(view, Qt::Key_Space);
    ASSERT_TRUE(view->IsPlaying());
    host.Router().Execute(CommandId::Rotate90Right);
    EXPECT_FALSE(view->IsPlaying());
}

TEST_F(ViewerHabits, TheStatusBarShowsThePixelUnderThePointer) {
    CChildFrame* frame = Open(2);
    ASSERT_NE(frame, nullptr);
    CPixraView* view = frame->GetView(0, 0);
    // The pointer at the top-left image pixel and at one outside the image.
    CMapEntry corner{{}, {0.2, 0.2}};
    view->MmToPixel({&corner, 1});
    MoveTo(view, QPoint(corner.screen.x, corner.screen.y));
    const QString text = host.statusBar()->currentMessage();
    EXPECT_TRUE(text.startsWith(QStringLiteral("X 0  Y 0  Value "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Patient ("))) << text.toStdString();
    CMapEntry outside{{}, {-5.0, -5.0}};
    view->MmToPixel({&outside, 1});
    // At some zooms the point 5 mm outside the image falls off the widget. The empty-message check
    // is made only when the point is inside the view.
    if (view->rect().contains(QPoint(outside.screen.x, outside.screen.y))) {
        MoveTo(view, QPoint(outside.screen.x, outside.screen.y));
        EXPECT_TRUE(host.statusBar()->currentMessage().isEmpty());
    }
}

} // namespace

namespace {

TEST_F(ViewerHabits, ADoubleClickWithoutAToolShowsTheImageAloneAndASecondGoesBack) {
    CChildFrame* frame = Open(6);
    ASSERT_NE(frame, nullptr);
    frame->SetLayout(2, 2);
    frame->Grid().SetActivePane(0, 1);
    // A tool chosen: the double click only clears it, as before.
    host.MouseModes().Set(MouseMode::Zoom);
    widgetstest::DoubleClick(frame->GetView(1, 0), QPoint(20, 20));
    EXPECT_EQ(host.MouseModes().Get(), MouseMode::None);
    EXPECT_EQ(CellIndices(*frame), (std::vector<int>{0, 1, 2, 3}));
    // No tool: the image double clicked alone.
    frame->Grid().SetActivePane(0, 1);
    widgetstest::DoubleClick(frame->GetView(1, 0), QPoint(20, 20));
    EXPECT_EQ(CellIndices(*frame), (std::vector<int>{2}));
    EXPECT_TRUE(frame->ShowsSingleCell());
    ProcessUntil([] { return true; });
    // Browsing alone, then back: the layout and the images it had, the cell double
    // clicked active.
    QTest::keyClick(frame->GetActiveView(), Qt::Key_Right);
    EXPECT_EQ(CellIndices(*frame), (std::vector<int>{3}));
    widgetstest::DoubleClick(frame->GetView(0, 0), QPoint(20, 20));
    EXPECT_EQ(CellIndices(*frame), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_FALSE(frame->ShowsSingleCell());
    int r = -1;
    int c = -1;
    frame->Grid().GetActivePane(&r, &c);
    EXPECT_EQ(std::pair(r, c), std::pair(1, 0));
    // A layout chosen meanwhile forgets the way back.
    widgetstest::DoubleClick(frame->GetView(0, 0), QPoint(20, 20));
    frame->SetLayout(1, 2);
    EXPECT_FALSE(frame->ShowsSingleCell());
}

TEST_F(ViewerHabits, FitAndActualPixelsZoomTheSeries) {
    CChildFrame* frame = Open(2);
    ASSERT_NE(frame, nullptr);
    CPixraDoc& doc = frame->GetDocument();
    CPixraView* view = frame->GetView(0, 0);
    // Device pixels are the logical size times the device pixel ratio.
    const QSize device = view->size() * view->devicePixelRatioF();
    // The fit zoom is the smaller device side divided by 16, the image side in pixels the test
    // assumes. A view 512 device pixels high would give 32.
    const double fitted = std::min(device.width(), device.height()) / 16.0;
    host.Router().UpdateActions();
    ASSERT_TRUE(host.Router().Action(CommandId::ViewActualPixels)->isEnabled());
    // Actual pixels sets a zoom of 1 on the shown image and on image 1 as well.
    host.Router().Execute(CommandId::ViewActualPixels);
    EXPECT_DOUBLE_EQ(view->GetCurrentImageState()->Geometry().zoom(), 1.0);
    EXPECT_DOUBLE_EQ(doc.GetImage(1)->state().Geometry().zoom(), 1.0);
    host.Router().Execute(CommandId::ViewFit);
    EXPECT_NEAR(view->GetCurrentImageState()->Geometry().zoom(), fitted, 1e-9);
    EXPECT_NEAR(doc.GetImage(1)->state().Geometry().zoom(), fitted, 1e-9);
    // The keys do the same.
    QTest::keyClick(view, Qt::Key_1, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(doc.GetImage(1)->state().Geometry().zoom(), 1.0);
    QTest::keyClick(view, Qt::Key_F);
    EXPECT_NEAR(doc.GetImage(1)->state().Geometry().zoom(), fitted, 1e-9);
}

TEST_F(ViewerHabits, CopyPutsTheCellsPictureOnTheClipboard) {
    CChildFrame* frame = Open(2);
    ASSERT_NE(frame, nullptr);
    CPixraView* view = frame->GetView(0, 0);
    // The clipboard is cleared first, so an image left by an earlier copy cannot make the check
    // pass.
    QGuiApplication::clipboard()->clear();
    host.Router().UpdateActions();
    host.Router().Execute(CommandId::EditCopy);
    const QImage copied = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(copied.isNull());
    // The copied picture must match the cell rendered at the view's own size and device pixel
    // ratio.
    EXPECT_EQ(copied, view->RenderCell(view->size(), view->devicePixelRatioF()));
}

} // namespace
