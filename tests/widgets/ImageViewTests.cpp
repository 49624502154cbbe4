// The image view: mouse modes, window/level, rotation, resets and the active frame.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include <QAction>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>

#include "annotate/CClipObject.h"
#include "annotate/CStatisticalRect.h"
#include "annotate/CTrackAngle.h"
#include "annotate/CTrackText.h"
#include "dcm/CDicomImage.h"
#include "display/CPixraDoc.h"
#include "display/widgets/CPixraView.h"
#include "display/widgets/CPropertiesDlg.h"
#include "tests/widgets/WidgetFixtures.h"

namespace {

using documenttest::CTestSeriesMedium;
using widgetstest::CTestMainWindow;
using widgetstest::Images;

// Each test gets a medium to add generated series to and a main window to open them in; Open adds
// series "1.3" with the given number of images and opens its first file, showing the window so the
// views get a size.
class ImageView : public ::testing::Test {
protected:
    CChildFrame* Open(int images) {
        const auto paths = medium.AddSeries("1.3", Images(images));
        CChildFrame* frame = host.Open(&medium.Catalogue(), paths[0]);
        host.show();
        return frame;
    }
    // Reads each image's LUT centre in document order, for before and after comparisons.
    static std::vector<int> Centres(const CPixraDoc& doc) {
        std::vector<int> centres;
        for (const auto& entry : doc.images())
            centres.push_back(entry->state().lut().centre());
        return centres;
    }

    CTestSeriesMedium medium;
    CTestMainWindow host;
};

// ModeZoom toggles: a second run returns to None and unchecks the action. Choosing Pan while Zoom
// is on switches modes, unchecking Zoom and checking Pan.
TEST_F(ImageView, ModeCommandsToggleAndSwitch) {
    Open(1);
    CCommandRouter& router = host.Router();
    ASSERT_TRUE(router.Execute(CommandId::ModeZoom));
    EXPECT_EQ(host.MouseModes().Get(), MouseMode::Zoom);
    EXPECT_TRUE(router.Action(CommandId::ModeZoom)->isChecked());
    ASSERT_TRUE(router.Execute(CommandId::ModeZoom));
    EXPECT_EQ(host.MouseModes().Get(), MouseMode::None);
    EXPECT_FALSE(router.Action(CommandId::ModeZoom)->isChecked());
    router.Execute(CommandId::ModeZoom);
    router.Execute(CommandId::ModePan);
    EXPECT_EQ(host.MouseModes().Get(), MouseMode::Pan);
    EXPECT_FALSE(router.Action(CommandId::ModeZoom)->isChecked());
    EXPECT_TRUE(router.Action(CommandId::ModePan)->isChecked());
    EXPECT_TRUE(router.Action(CommandId::ModePan)->isEnabled());
}

// The first window shows two cells and the second one, 3 views in all; the mode chosen through the
// second, active window gives every view the cross cursor.
TEST_F(ImageView, AModeChosenInOneWindowShowsInEveryCellOfEveryWindow) {
    // Both series listed before either opens: adding one rebuilds the catalogue.
    const auto secondSeries = medium.AddSeries("1.8", Images(2));
    CChildFrame* first = Open(4);
    first->SetLayout(1, 2);
    // Opened last, so it becomes the active frame.
    CChildFrame* second = host.Open(&medium.Catalogue(), secondSeries[0]);
    const auto shapes = [&] {
        std::vector<Qt::CursorShape> all;
        for (CChildFrame* frame : {first, second})
            for (CPixraView* view : frame->findChildren<CPixraView*>())
                all.push_back(view->cursor().shape());
        return all;
    };
    ASSERT_EQ(shapes().size(), 3u);
    ASSERT_EQ(host.ActiveFrame(), second);
    ASSERT_TRUE(host.Router().Execute(CommandId::ModeDistance));
    EXPECT_EQ(shapes(), std::vector<Qt::CursorShape>(3, Qt::CrossCursor));
    // A cell made later shows the mode too; the mode ends for all.
    first->SetLayout(2, 2);
    // The 2 x 2 layout adds two views to the first window, 5 in all, and they show the cursor at
    // once.
    EXPECT_EQ(shapes(), std::vector<Qt::CursorShape>(5, Qt::CrossCursor));
    // Running ModeDistance again toggles it off, so every view goes back to the arrow.
    ASSERT_TRUE(host.Router().Execute(CommandId::ModeDistance));
    EXPECT_EQ(shapes(), std::vector<Qt::CursorShape>(5, Qt::ArrowCursor));
}

// A cell set to image index -1 shows nothing: the view still answers the update query for each of
// the four commands but disables them, claims Rotate90Right while doing nothing, has no image
// state and renders black.
TEST_F(ImageView, CommandsOnTheShownImageNeedOne) {
    CChildFrame* frame = Open(1);
    CPixraView* view = frame->GetView(0, 0);
    view->SetImageIndex(-1);
    for (CommandId id :
         {CommandId::ModeLut, CommandId::Rotate90Right, CommandId::ResetAll, CommandId::Properties}) {
        // The state starts enabled, so a false afterwards comes from the view.
        CCommandState state{true, false};
        ASSERT_TRUE(view->OnUpdateCommand(id, state));
        EXPECT_FALSE(state.enabled) << ToInt(id);
    }
    EXPECT_TRUE(view->OnCommand(CommandId::Rotate90Right)); // does nothing
    EXPECT_EQ(view->GetCurrentImageState(), nullptr);
    const QImage picture = view->RenderCell(QSize(32, 32));
    EXPECT_EQ(picture.pixelColor(16, 16), QColor(Qt::black));
}

// Four images in 2 x 2 cells, Lut mode on cell (0, 0). During the drag only image 0 changes; the
// release hands the difference on, so every centre ends 20 above its own start and image 1's width
// 10 above its own.
TEST_F(ImageView, WindowDragChangesOneImageAndPassesTheDifferenceOnRelease) {
    CChildFrame* frame = Open(4);
    frame->SetLayout(2, 2);
    CPixraDoc& doc = frame->GetDocument();
    const std::vector<int> before = Centres(doc);
    // Read before the drag, so the width's change can be checked on an image that was not dragged.
    const int width1 = doc.GetImage(1)->state().lut().width();
    host.MouseModes().Set(MouseMode::Lut);
    CPixraView* view = frame->GetView(0, 0);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    QTest::mouseMove(view, QPoint(60, 30)); // up 20: centre + 20; right 10: width + 10
    std::vector<int> during = Centres(doc);
    EXPECT_EQ(during[0], before[0] + 20);
    EXPECT_EQ(during[1], before[1]);
    EXPECT_EQ(during[3], before[3]);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(60, 30));
    const std::vector<int> after = Centres(doc);
    for (std::size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i], before[i] + 20) << i;
    EXPECT_EQ(doc.GetImage(1)->state().lut().width(), width1 + 10);
}

// In Distance mode the middle button switches to Lut for the drag and the release restores
// Distance; 10 pixels up adds 10 to both centres.
TEST_F(ImageView, MiddleButtonAdjustsTheWindowInAnotherMode) {
    CChildFrame* frame = Open(2);
    CPixraDoc& doc = frame->GetDocument();
    const std::vector<int> before = Centres(doc);
    host.MouseModes().Set(MouseMode::Distance);
    CPixraView* view = frame->GetView(0, 0);
    QTest::mousePress(view, Qt::MiddleButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_EQ(host.MouseModes().Get(), MouseMode::Lut);
    // Built by hand so the move carries the middle button as held.
    QMouseEvent move(QEvent::MouseMove, QPointF(50, 40), view->mapToGlobal(QPointF(50, 40)), Qt::NoButton,
                     Qt::MiddleButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, Qt::MiddleButton, Qt::NoModifier, QPoint(50, 40));
    EXPECT_EQ(host.MouseModes().Get(), MouseMode::Distance);
    EXPECT_EQ(Centres(doc), (std::vector<int>{before[0] + 10, before[1] + 10}));
}

// Rotate90Right sets orientation 1 on all three images; after a Mirror, ResetRotation still brings
// every image back to orientation 0.
TEST_F(ImageView, RotationTurnsEveryImage) {
    CChildFrame* frame = Open(3);
    ASSERT_TRUE(host.Router().Execute(CommandId::Rotate90Right));
    for (const auto& entry : frame->GetDocument().images())
        EXPECT_EQ(entry->state().Geometry().orientation(), 1);
    ASSERT_TRUE(host.Router().Execute(CommandId::Mirror));
    ASSERT_TRUE(host.Router().Execute(CommandId::ResetRotation));
    for (const auto& entry : frame->GetDocument().images())
        EXPECT_EQ(entry->state().Geometry().orientation(), 0);
}

// SetWindow gives the shown image centre 500 and PropagateState copies the LUT to all three;
// ResetLut then restores the centres stored before the change.
TEST_F(ImageView, ResetsRestoreFromTheFile) {
    CChildFrame* frame = Open(3);
    CPixraDoc& doc = frame->GetDocument();
    const std::vector<int> stored = Centres(doc);
    CPixraView* view = frame->GetView(0, 0);
    CImageState& shown = *view->GetCurrentImageState();
    ASSERT_TRUE(shown.SetWindow(500, 300, false));
    doc.PropagateState(view, shown, StateMask::kLut, false);
    EXPECT_EQ(Centres(doc), (std::vector<int>{500, 500, 500}));
    ASSERT_TRUE(host.Router().Execute(CommandId::ResetLut));
    EXPECT_EQ(Centres(doc), stored);

    // The zoom as opened, which ResetZoomPan must restore on every image after a doubled zoom is
    // propagated.
    const double fitted = shown.Geometry().zoom();
    ASSERT_TRUE(shown.ZoomBy(2.0, view->width(), view->height()));
    doc.PropagateState(view, shown, StateMask::kGeometry, false);
    ASSERT_TRUE(host.Router().Execute(CommandId::ResetZoomPan));
    for (const auto& entry : doc.images())
        EXPECT_DOUBLE_EQ(entry->state().Geometry().zoom(), fitted);
}

// Zoom mode: 10 pixels up multiplies the shown image's zoom by 1.1 at once, while image 1 waits
// for the release.
TEST_F(ImageView, ZoomDragZoomsAndPassesTheGeometryOnRelease) {
    CChildFrame* frame = Open(2);
    CPixraDoc& doc = frame->GetDocument();
    CPixraView* view = frame->GetView(0, 0);
    const double start = view->GetCurrentImageState()->Geometry().zoom();
    host.MouseModes().Set(MouseMode::Zoom);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(50, 100));
    QTest::mouseMove(view, QPoint(50, 90));
    EXPECT_NEAR(view->GetCurrentImageState()->Geometry().zoom(), start * 1.1, 1e-9);
    EXPECT_NEAR(doc.GetImage(1)->state().Geometry().zoom(), start, 1e-9);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(50, 90));
    EXPECT_NEAR(doc.GetImage(1)->state().Geometry().zoom(), start * 1.1, 1e-9);
}

// A left-button drag as a mouse sends it: a move without a button to the press point,
// the press, `moves` equal moves with the button held, the release.
void Drag(QWidget* view, QPoint from, QPoint to, int moves) {
    // Each event carries the local point and its global position and is delivered at once with
    // sendEvent.
    const auto send = [view](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(at), view->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &event);
    };
    send(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // Step i lands at from + (to - from) * i / moves, QPoint division rounding: 3 moves over (300,
    // 170) give offsets (100, 57), (200, 113), (300, 170); the last always reaches `to`.
    for (int i = 1; i <= moves; ++i)
        send(QEvent::MouseMove, from + (to - from) * i / moves, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// Pan and zoom drags are repeated with 1, 3 and 30 moves from the same fitted geometry, and every
// count must give the first count's result: the outcome must not depend on how the motion is split
// into events.
TEST_F(ImageView, ADragEndsTheSameHoweverManyMovesTheMouseSends) {
    const auto paths = medium.AddSeries("1.6", Images(2, 256));
    CChildFrame* frame = host.Open(&medium.Catalogue(), paths[0]);
    host.show();
    CPixraView* view = frame->GetView(0, 0);
    CImageState& shown = *view->GetCurrentImageState();
    const CViewportRecord fitted = shown.Geometry().ViewportRecord();
    const QPoint press(40, 50);
    const QPoint release = press + QPoint(300, 170);
    // The pressed screen point in millimetres, taken before any pan, so it can be mapped back
    // after each drag to see where it went.
    std::vector<CMapEntry> pressed(1);
    pressed[0].screen = {press.x(), press.y()};
    view->PixelToMm(pressed);

    host.MouseModes().Set(MouseMode::Pan);
    std::optional<CViewportRecord> panned;
    for (const int moves : {1, 3, 30}) {
        // Each round first goes back to the fitted geometry, so every drag starts alike.
        SCOPED_TRACE(moves);
        (void)shown.SetViewport(fitted.viewport, fitted.zoom);
        ASSERT_EQ(shown.Geometry().ViewportRecord(), fitted);
        Drag(view, press, release, moves);
        // The first round's viewport is the one the other rounds are measured against.
        if (!panned)
            panned = shown.Geometry().ViewportRecord();
        EXPECT_EQ(shown.Geometry().ViewportRecord(), *panned);
        // The image point pressed is under the pointer, within half an image pixel.
        std::vector<CMapEntry> under = pressed;
        view->MmToPixel(under);
        EXPECT_NEAR(under[0].screen.x, release.x(), view->Zoom() / 2 + 1);
        EXPECT_NEAR(under[0].screen.y, release.y(), view->Zoom() / 2 + 1);
        // Image 1 gets the same viewport once the release passes the geometry on.
        EXPECT_EQ(frame->GetDocument().GetImage(1)->state().Geometry().ViewportRecord(), *panned);
    }

    host.MouseModes().Set(MouseMode::Zoom);
    std::optional<double> zoomed;
    for (const int moves : {1, 3, 30}) {
        SCOPED_TRACE(moves);
        (void)shown.SetViewport(fitted.viewport, fitted.zoom);
        ASSERT_EQ(shown.Geometry().ViewportRecord(), fitted);
        Drag(view, QPoint(100, 200), QPoint(100, 140), moves); // ten steps of six pixels
        if (!zoomed)
            zoomed = shown.Geometry().zoom();
        EXPECT_DOUBLE_EQ(shown.Geometry().zoom(), *zoomed);
    }
    // The 60 pixels up count as ten factors of 1.1, whatever the number of moves.
    EXPECT_NEAR(*zoomed, fitted.zoom * std::pow(1.1, 10), 1e-9);
}

// Two by two with cell (0, 1) emptied, so its corner pixel could show only a frame. The focused
// active cell draws its frame in kTextColour; once the grid takes the focus the same cell draws
// kUnfocusedFrame, and the other cell never draws one.
TEST_F(ImageView, ActiveCellFrameIsYellowWithFocusAndSilverWithout) {
    CChildFrame* frame = Open(4);
    frame->SetLayout(2, 2);
    // Focus is given only inside the active window, so the host is made active before setFocus.
    host.activateWindow();
    QApplication::setActiveWindow(&host);
    CPixraView* active = frame->GetView(0, 0);
    CPixraView* other = frame->GetView(0, 1);
    other->SetImageIndex(-1); // a black cell: only a frame would show
    frame->Grid().SetActivePane(0, 0);
    active->setFocus();
    // Focus changes arrive as events, so the test waits until the view has it.
    ASSERT_TRUE(widgetstest::ProcessUntil([&] { return active->hasFocus(); }));
    EXPECT_EQ(active->ActiveFrame(), CellFrame::Focused);
    EXPECT_EQ(active->grab().toImage().pixelColor(0, 0), CCellRenderer::kTextColour);
    EXPECT_EQ(other->ActiveFrame(), CellFrame::None);
    EXPECT_EQ(other->grab().toImage().pixelColor(0, 0), QColor(Qt::black));
    frame->Grid().setFocus();
    ASSERT_TRUE(widgetstest::ProcessUntil([&] { return !active->hasFocus(); }));
    EXPECT_EQ(active->ActiveFrame(), CellFrame::Unfocused);
    EXPECT_EQ(active->grab().toImage().pixelColor(0, 0), CCellRenderer::kUnfocusedFrame);
}

// The view's centre and (10, 20) go to millimetres and back to screen points.
TEST_F(ImageView, MillimetresAndPixelsRoundTrip) {
    CChildFrame* frame = Open(1);
    CPixraView* view = frame->GetView(0, 0);
    std::vector<CMapEntry> entries(2);
    entries[0].screen = {view->width() / 2, view->height() / 2};
    entries[1].screen = {10, 20};
    view->PixelToMm(entries);
    const std::vector<CMapEntry> mm = entries;
    view->MmToPixel(entries);
    // Within half an image pixel on the screen.
    const double tolerance = view->Zoom() / 2 + 1;
    EXPECT_NEAR(entries[0].screen.x, view->width() / 2, tolerance);
    EXPECT_NEAR(entries[1].screen.x, 10, tolerance);
    EXPECT_NEAR(entries[1].screen.y, 20, tolerance);
    view->MmToPixel(std::span<CMapEntry>{}); // nothing to convert
    // MmToPixel leaves the millimetres it read untouched.
    EXPECT_EQ(mm[0].mm.x, entries[0].mm.x);
}

// Six images of two echoes whose echo numbers alternate 1, 2 with imageProgr. OrderByEcho reports
// {true, true} as opened; after OrderBySlice that command reports it and the echoes are
// interleaved again.
TEST_F(ImageView, OrderCommandsRouteToTheDocument) {
    std::vector<documenttest::ImageSpec> specs;
    for (int progr = 0; progr < 6; ++progr) {
        documenttest::ImageSpec imageSpec;
        imageSpec.imageProgr = progr;
        imageSpec.numberOfEchos = 2;
        imageSpec.echoNumber = progr % 2 + 1;
        specs.push_back(imageSpec);
    }
    const auto paths = medium.AddSeries("1.4", specs);
    CChildFrame* frame = host.Open(&medium.Catalogue(), paths[0]);
    host.show();
    EXPECT_EQ(host.Router().QueryState(CommandId::OrderByEcho), (CCommandState{true, true}));
    ASSERT_TRUE(host.Router().Execute(CommandId::OrderBySlice));
    EXPECT_EQ(host.Router().QueryState(CommandId::OrderBySlice), (CCommandState{true, true}));
    std::vector<int> echoes;
    for (const auto& entry : frame->GetDocument().images())
        echoes.push_back(entry->image().GetEchoNumber());
    EXPECT_EQ(echoes, (std::vector<int>{1, 2, 1, 2, 1, 2}));
}

} // namespace

namespace {

using widgetstest::Click;
using widgetstest::DoubleClick;
using widgetstest::MoveTo;

// Measurement tests: the views track drawings, clips and notes, checked through painted pixels,
// tracker state and the stored objects.
class Tracking : public ImageView {
protected:
    // Images large enough that a screen point maps back to itself within the hit margin.
    CChildFrame* OpenLarge() {
        const auto paths = medium.AddSeries("1.5", Images(2, 256));
        CChildFrame* frame = host.Open(&medium.Catalogue(), paths[0]);
        host.show();
        return frame;
    }
    // Renders the view to a pixmap, so the colour of drawn lines can be checked at a point.
    static QColor PixelAt(QWidget* view, QPoint point) { return view->grab().toImage().pixelColor(point); }
    // The note's edit box on show (a closed one is hidden until it is deleted).
    static QPlainTextEdit* NoteBox(CPixraView* view) {
        for (auto* box : view->findChildren<QPlainTextEdit*>())
            if (box->isVisible())
                return box;
        return nullptr;
    }
    // The object of the active tracker when it is a note; nullptr when nothing is tracked or the
    // object is something else.
    static const CTrackText* EditedNote(CPixraView* view) {
        return view->ActiveTracker() ? dynamic_cast<const CTrackText*>(view->ActiveTracker()->Object())
                                     : nullptr;
    }
    // CRect to QRect by width and height, to compare with the box's widget geometry.
    static QRect EditRect(const CTrackText& note) {
        const CRect& r = note.EditRect();
        return {r.left, r.top, r.Width(), r.Height()};
    }
    // Gives the view the keyboard focus and waits until the focus event has arrived.
    void Activate(CPixraView* view) {
        host.activateWindow();
        QApplication::setActiveWindow(&host);
        view->setFocus();
        ASSERT_TRUE(widgetstest::ProcessUntil([&] { return view->hasFocus(); }));
    }
};

// The press starts a tracker and the release ends it, storing one measurement on image 0 and none
// on image 1.
TEST_F(Tracking, DistanceModeDrawsAMeasurementOnTheShownImageOnly) {
    CChildFrame* frame = Open(2);
    CPixraView* view = frame->GetView(0, 0);
    host.MouseModes().Set(MouseMode::Distance);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
    ASSERT_NE(view->ActiveTracker(), nullptr);
    QTest::mouseMove(view, QPoint(120, 90));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(120, 90));
    EXPECT_EQ(view->ActiveTracker(), nullptr);
    EXPECT_EQ(frame->GetDocument().GetImage(0)->state().tracks().objects().size(), 1u);
    EXPECT_TRUE(frame->GetDocument().GetImage(1)->state().tracks().objects().empty());
}

// Escape drops the tracker during the drag, so the later release stores nothing.
TEST_F(Tracking, EscapeCancelsANewMeasurement) {
    CChildFrame* frame = Open(1);
    CPixraView* view = frame->GetView(0, 0);
    host.MouseModes().Set(MouseMode::Distance);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
    QTest::mouseMove(view, QPoint(120, 90));
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_EQ(view->ActiveTracker(), nullptr);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(120, 90));
    EXPECT_TRUE(frame->GetDocument().GetImage(0)->state().tracks().objects().empty());
}

// A clip rectangle drawn on the shown image is set on all three, and ResetClip clears it from all.
TEST_F(Tracking, AClipDrawnOnOneImageClipsThemAll) {
    CChildFrame* frame = Open(3);
    CPixraView* view = frame->GetView(0, 0);
    host.MouseModes().Set(MouseMode::ClipRectangle);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QTest::mouseMove(view, QPoint(200, 200));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(200, 200));
    for (const auto& entry : frame->GetDocument().images())
        EXPECT_NE(entry->state().clips().clip(), nullptr);
    ASSERT_TRUE(host.Router().Execute(CommandId::ResetClip));
    for (const auto& entry : frame->GetDocument().images())
        EXPECT_EQ(entry->state().clips().clip(), nullptr);
}

// Three clicks place (100, 100), (250, 100) and (250, 250); between them the arm follows the
// pointer, so the pixel at (200, 100) lies on the arm only after the move to (250, 100). 90
// degrees is the angle at the second click.
TEST_F(Tracking, AnAngleTakesThreeClicksWithItsArmsFollowingTheMouse) {
    CPixraView* view = OpenLarge()->GetView(0, 0);
    host.MouseModes().Set(MouseMode::Angle);
    Click(view, {100, 100});
    MoveTo(view, {180, 100});
    MoveTo(view, {250, 100});
    EXPECT_EQ(PixelAt(view, {200, 100}), CPixraView::textColour); // the first arm, to the mouse
    Click(view, {250, 100});
    MoveTo(view, {250, 250});
    EXPECT_EQ(PixelAt(view, {250, 200}), CPixraView::textColour);
    Click(view, {250, 250});
    EXPECT_EQ(view->ActiveTracker(), nullptr);
    const auto& objects = view->GetCurrentImageState()->tracks().objects();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(dynamic_cast<const CTrackAngle&>(*objects[0]).Degrees(), 90);
}

// Points go at three corners by click and the fourth by double-click; the double-click ends the
// region but leaves the mode on, and the test expects five vertices from these four positions.
TEST_F(Tracking, AFreeHandStatisticsRegionTakesClicksAndADoubleClick) {
    CPixraView* view = OpenLarge()->GetView(0, 0);
    host.MouseModes().Set(MouseMode::StatisticManual);
    Click(view, {100, 100});
    for (const QPoint corner : {QPoint(250, 100), QPoint(250, 250)}) {
        MoveTo(view, corner);
        Click(view, corner);
    }
    MoveTo(view, {100, 250});
    EXPECT_EQ(PixelAt(view, {150, 250}), CPixraView::textColour); // the rubber line to the mouse
    DoubleClick(view, {100, 250});
    EXPECT_EQ(view->ActiveTracker(), nullptr);
    EXPECT_EQ(host.MouseModes().Get(), MouseMode::StatisticManual);
    const auto& objects = view->GetCurrentImageState()->tracks().objects();
    ASSERT_EQ(objects.size(), 1u);
    const auto& region = dynamic_cast<const CStatisticalManual&>(*objects[0]);
    EXPECT_EQ(region.vertices().size(), 5u);
    EXPECT_EQ(region.screenPoints()[2], (CPoint{250, 250}));
}

// The rubber line shows in red; three positions, ended by a double-click, give a clip of five
// vertices on every image.
TEST_F(Tracking, AFreeHandClipTakesAPressAClickAndADoubleClick) {
    CChildFrame* frame = OpenLarge();
    CPixraView* view = frame->GetView(0, 0);
    host.MouseModes().Set(MouseMode::ClipManual);
    Click(view, {100, 100});
    MoveTo(view, {250, 100});
    EXPECT_EQ(PixelAt(view, {200, 100}), QColor(255, 0, 0));
    Click(view, {250, 100});
    MoveTo(view, {250, 250});
    DoubleClick(view, {250, 250});
    EXPECT_EQ(view->ActiveTracker(), nullptr);
    for (const auto& entry : frame->GetDocument().images()) {
        const auto* clip = dynamic_cast<const CClipManual*>(entry->state().clips().clip());
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->vertices().size(), 5u);
    }
}

// A click in Text mode starts a note and opens its edit box at the click, sized to the note's edit
// rectangle. Return adds one line's height, a longer line widens the box, and the box keeps
// matching the rectangle.
TEST_F(Tracking, ANoteIsTypedIntoABoxThatFollowsItsTracker) {
    CChildFrame* frame = OpenLarge();
    CPixraView* view = frame->GetView(0, 0);
    Activate(view);
    host.MouseModes().Set(MouseMode::Text);
    Click(view, {60, 60});
    QPlainTextEdit* box = NoteBox(view);
    ASSERT_NE(box, nullptr);
    const CTrackText* note = EditedNote(view);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(box->geometry(), EditRect(*note));
    EXPECT_EQ(box->pos(), QPoint(60, 60));
    EXPECT_TRUE(box->hasFocus()); // and the view kept its tracking
    const QSize made = box->size();
    // Keys go to the focus widget, which is the box, as typing would.
    QTest::keyClicks(QApplication::focusWidget(), "Hello");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(box->height(), made.height() + box->fontMetrics().height());
    QTest::keyClicks(QApplication::focusWidget(), "a second and much longer line");
    EXPECT_GT(box->width(), made.width());
    EXPECT_EQ(box->geometry(), EditRect(*note));
    // A click outside the box finishes the note and removes the box.
    Click(view, {300, 300});
    EXPECT_EQ(view->ActiveTracker(), nullptr);
    EXPECT_EQ(NoteBox(view), nullptr);
    const auto& objects = view->GetCurrentImageState()->tracks().objects();
    ASSERT_EQ(objects.size(), 1u);
    // The text gets a closing newline although none was typed after the second line.
    EXPECT_EQ(dynamic_cast<const CTrackText&>(*objects[0]).text(), "Hello\na second and much longer line\n");
    // The keys are the window's again.
    EXPECT_TRUE(view->hasFocus());
    QTest::keyClick(view, Qt::Key_Right);
    // Right now browses the cell to image 1.
    EXPECT_EQ(frame->ImageIndexAt(0, 0), 1);
}

// A note stored at the screen point (150, 150) is opened by a click in no mode; its box shows the
// text without the stored closing newline. While the box has the keys, Right moves the caret, and
// Escape closes the box with the note still stored.
TEST_F(Tracking, AStoredNoteIsEditedInItsBoxAndEscapeGivesTheKeysBack) {
    CChildFrame* frame = OpenLarge();
    CPixraView* view = frame->GetView(0, 0);
    Activate(view);
    CImageState& state = *view->GetCurrentImageState();
    std::vector<CMapEntry> centre(1);
    centre[0].screen = {150, 150};
    view->PixelToMm(centre);
    state.tracks().Append(std::make_unique<CTrackText>(centre[0].mm, "Stored\n"));
    host.MouseModes().Set(MouseMode::None);
    Click(view, {150, 150});
    QPlainTextEdit* box = NoteBox(view);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->toPlainText(), QStringLiteral("Stored"));
    EXPECT_EQ(box->geometry(), EditRect(*EditedNote(view)));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right); // moves in the text, browses nothing
    QTest::keyClicks(QApplication::focusWidget(), " note");
    // Right did not browse: the cell still shows image 0.
    EXPECT_EQ(frame->ImageIndexAt(0, 0), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(view->ActiveTracker(), nullptr);
    EXPECT_EQ(NoteBox(view), nullptr);
    ASSERT_EQ(state.tracks().objects().size(), 1u);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(frame->ImageIndexAt(0, 0), 1);
}

// Taking the focus away cancels an angle being created, storing nothing, but finishes a note being
// typed.
TEST_F(Tracking, LosingTheFocusEndsATrackingButNotToTheNotesOwnBox) {
    CChildFrame* frame = OpenLarge();
    CPixraView* view = frame->GetView(0, 0);
    Activate(view);
    host.MouseModes().Set(MouseMode::Angle);
    Click(view, {100, 100});
    MoveTo(view, {250, 100});
    frame->Grid().setFocus(); // another window takes the keys and the mouse
    EXPECT_EQ(view->ActiveTracker(), nullptr);
    EXPECT_TRUE(view->GetCurrentImageState()->tracks().objects().empty()); // a creation is cancelled

    Activate(view);
    host.MouseModes().Set(MouseMode::Text);
    Click(view, {60, 60});
    ASSERT_NE(view->ActiveTracker(), nullptr);
    QTest::keyClicks(QApplication::focusWidget(), "Kept");
    frame->Grid().setFocus();
    EXPECT_EQ(view->ActiveTracker(), nullptr);
    EXPECT_EQ(NoteBox(view), nullptr);
    // A note whose box was open is finished, as a click outside would finish it.
    const auto& objects = view->GetCurrentImageState()->tracks().objects();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(dynamic_cast<const CTrackText&>(*objects[0]).text(), "Kept\n");
}

// The frame is deleted with an angle half drawn, and the main window is then left with no series
// windows.
TEST_F(Tracking, AWindowDeletedWhileTrackingEndsItQuietly) {
    CChildFrame* frame = OpenLarge();
    CPixraView* view = frame->GetView(0, 0);
    host.MouseModes().Set(MouseMode::Angle);
    Click(view, {100, 100});
    MoveTo(view, {200, 100});
    ASSERT_NE(view->ActiveTracker(), nullptr);
    // As the main window deletes its series windows when it goes.
    delete frame;
    EXPECT_TRUE(host.Area()->subWindowList().isEmpty());
}

// For each command: a fresh window of two cells, a selected region in the right cell, a note left
// open in the left one, the right cell made active, then the command. The left cell's tracker and
// box must be gone; the window is then closed and the loop waits until it is destroyed.
TEST_F(Tracking, CommandsOnTheSeriesEndTheTrackingInEveryCell) {
    const CommandId commands[] = {
        CommandId::NextSeries, CommandId::OrderBySlice,  CommandId::ResetMeasure,       CommandId::ResetClip,
        CommandId::ResetAll,   CommandId::DeleteMeasure, CommandId::DuplicateStatistic, CommandId::FileClose};
    const auto first = medium.AddSeries("1.6", Images(2, 256));
    medium.AddSeries("1.7", Images(2, 256));
    for (const CommandId id : commands) {
        CChildFrame* frame = host.Open(&medium.Catalogue(), first[0]);
        host.show();
        // QPointer reads null once the frame is destroyed, which the final wait tests; left
        // likewise reads null if its view is destroyed.
        QPointer<CChildFrame> window = frame;
        frame->SetLayout(1, 2);
        QPointer<CPixraView> left = frame->GetView(0, 0);
        CPixraView* right = frame->GetView(0, 1);
        // Something selected in the other cell, for Delete and Duplicate.
        auto region = std::make_unique<CStatisticalRect>(CDoubleRect{{10, 10}, {60, 60}});
        region->SetSelected(true);
        right->GetCurrentImageState()->tracks().Append(std::move(region));
        // The window is not active: the focus moves nowhere when the other cell becomes
        // the active one, so only the command can end the note left open in the first.
        QApplication::setActiveWindow(nullptr);
        ASSERT_FALSE(host.isActiveWindow());
        host.MouseModes().Set(MouseMode::Text);
        Click(left, {60, 60});
        ASSERT_NE(NoteBox(left), nullptr) << ToInt(id);
        QTest::keyClicks(NoteBox(left), "Open");
        frame->Grid().SetActivePane(0, 1);
        ASSERT_EQ(frame->GetActiveView(), right);
        ASSERT_TRUE(host.Router().QueryState(id).enabled) << ToInt(id);
        ASSERT_TRUE(host.Router().Execute(id)) << ToInt(id);
        EXPECT_EQ(left->ActiveTracker(), nullptr) << ToInt(id);
        EXPECT_EQ(NoteBox(left), nullptr) << ToInt(id);
        // FileClose closes the window itself, so only the other commands need the click, the
        // Escape and the close.
        if (id != CommandId::FileClose) {
            // What a tracker left open would finish now reaches nothing freed.
            Click(left, {300, 300});
            QTest::keyClick(left, Qt::Key_Escape);
            frame->close();
        }
        // The window is destroyed only after events are processed, so the test waits for it.
        ASSERT_TRUE(widgetstest::ProcessUntil([&] { return window.isNull(); })) << ToInt(id);
    }
}

// The measurement is selected once drawn; a press on its middle in no mode selects it,
// DeleteMeasure is then enabled, and running it leaves image 0 with none.
TEST_F(Tracking, DeleteRemovesTheSelectedMeasurement) {
    // Large enough that a screen point maps back to itself within the hit margin.
    const auto paths = medium.AddSeries("1.5", Images(1, 256));
    CChildFrame* frame = host.Open(&medium.Catalogue(), paths[0]);
    host.show();
    CPixraView* view = frame->GetView(0, 0);
    host.MouseModes().Set(MouseMode::Distance);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
    QTest::mouseMove(view, QPoint(160, 60));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(160, 60));
    ASSERT_EQ(frame->GetDocument().GetImage(0)->state().tracks().objects().size(), 1u);
    EXPECT_TRUE(frame->GetDocument().GetImage(0)->state().tracks().objects()[0]->IsSelected());
    host.MouseModes().Set(MouseMode::None);
    // A press on the line selects it (and tracks a move of it, which ends on release).
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(110, 60));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(110, 60));
    EXPECT_EQ(host.Router().QueryState(CommandId::DeleteMeasure).enabled, true);
    ASSERT_TRUE(host.Router().Execute(CommandId::DeleteMeasure));
    EXPECT_TRUE(frame->GetDocument().GetImage(0)->state().tracks().objects().empty());
}

} // namespace

namespace {

// Properties opens a visible dialog under the frame listing more than five items; after accept it
// is deleted, which the test waits for through the event loop.
TEST_F(ImageView, PropertiesCommandListsTheShownImage) {
    CChildFrame* frame = Open(2);
    ASSERT_TRUE(host.Router().Execute(CommandId::Properties));
    auto* dialog = frame->findChild<CPropertiesDlg*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_GT(dialog->List()->topLevelItemCount(), 5);
    dialog->accept();
    EXPECT_TRUE(widgetstest::ProcessUntil([&] { return frame->findChild<CPropertiesDlg*>() == nullptr; }));
}

} // namespace
