// The image view: mouse modes, window/level, rotation, resets and the active frame.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include <QAction>
#include <QMouseEvent>
#include <QTest>
#include <QTreeWidget>

#include "dcm/CDicomImage.h"
#include "display/CPixraDoc.h"
#include "display/widgets/CPixraView.h"
#include "display/widgets/CPropertiesDlg.h"
#include "tests/widgets/WidgetFixtures.h"

namespace {

using documenttest::CTestSeriesMedium;
using widgetstest::CTestMainWindow;
using widgetstest::Images;

class ImageView : public ::testing::Test {
protected:
    CChildFrame* Open(int images) {
        const auto paths = medium.AddSeries("1.3", Images(images));
        CChildFrame* frame = host.Open(&medium.Catalogue(), paths[0]);
        host.show();
        return frame;
    }
    static std::vector<int> Centres(const CPixraDoc& doc) {
        std::vector<int> centres;
        for (const auto& entry : doc.images())
            centres.push_back(entry->state().lut().centre());
        return centres;
    }

    CTestSeriesMedium medium;
    CTestMainWindow host;
};

TEST_F(ImageView, ModeCommandsToggleAndSwitch) {
    Open(1);
    CCommandRouter& router = host.Router();
    ASSERT_TRUE(router.Execute(CommandId::ModeZoom));
    EXPECT_EQ(CPixraView::GetMouseMode(), MouseMode::Zoom);
    EXPECT_TRUE(router.Action(CommandId::ModeZoom)->isChecked());
    ASSERT_TRUE(router.Execute(CommandId::ModeZoom));
    EXPECT_EQ(CPixraView::GetMouseMode(), MouseMode::None);
    EXPECT_FALSE(router.Action(CommandId::ModeZoom)->isChecked());
    router.Execute(CommandId::ModeZoom);
    router.Execute(CommandId::ModePan);
    EXPECT_EQ(CPixraView::GetMouseMode(), MouseMode::Pan);
    EXPECT_FALSE(router.Action(CommandId::ModeZoom)->isChecked());
    EXPECT_TRUE(router.Action(CommandId::ModePan)->isChecked());
    EXPECT_TRUE(router.Action(CommandId::ModePan)->isEnabled());
}

TEST_F(ImageView, CommandsOnTheShownImageNeedOne) {
    CChildFrame* frame = Open(1);
    CPixraView* view = frame->GetView(0, 0);
    view->SetImageIndex(-1);
    for (CommandId id :
         {CommandId::ModeLut, CommandId::Rotate90Right, CommandId::ResetAll, CommandId::Properties}) {
        CCommandState state{true, false};
        ASSERT_TRUE(view->OnUpdateCommand(id, state));
        EXPECT_FALSE(state.enabled) << ToInt(id);
    }
    EXPECT_TRUE(view->OnCommand(CommandId::Rotate90Right)); // does nothing
    EXPECT_EQ(view->GetCurrentImageState(), nullptr);
    const QImage picture = view->RenderCell(QSize(32, 32));
    EXPECT_EQ(picture.pixelColor(16, 16), QColor(Qt::black));
}

TEST_F(ImageView, WindowDragChangesOneImageAndPassesTheDifferenceOnRelease) {
    CChildFrame* frame = Open(4);
    frame->SetLayout(2, 2);
    CPixraDoc& doc = frame->GetDocument();
    const std::vector<int> before = Centres(doc);
    const int width1 = doc.GetImage(1)->state().lut().width();
    CPixraView::SetMouseMode(MouseMode::Lut);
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

TEST_F(ImageView, MiddleButtonAdjustsTheWindowInAnotherMode) {
    CChildFrame* frame = Open(2);
    CPixraDoc& doc = frame->GetDocument();
    const std::vector<int> before = Centres(doc);
    CPixraView::SetMouseMode(MouseMode::Distance);
    CPixraView* view = frame->GetView(0, 0);
    QTest::mousePress(view, Qt::MiddleButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_EQ(CPixraView::GetMouseMode(), MouseMode::Lut);
    QMouseEvent move(QEvent::MouseMove, QPointF(50, 40), view->mapToGlobal(QPointF(50, 40)), Qt::NoButton,
                     Qt::MiddleButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, Qt::MiddleButton, Qt::NoModifier, QPoint(50, 40));
    EXPECT_EQ(CPixraView::GetMouseMode(), MouseMode::Distance);
    EXPECT_EQ(Centres(doc), (std::vector<int>{before[0] + 10, before[1] + 10}));
}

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

    const double fitted = shown.Geometry().zoom();
    ASSERT_TRUE(shown.ZoomBy(2.0, view->width(), view->height()));
    doc.PropagateState(view, shown, StateMask::kGeometry, false);
    ASSERT_TRUE(host.Router().Execute(CommandId::ResetZoomPan));
    for (const auto& entry : doc.images())
        EXPECT_DOUBLE_EQ(entry->state().Geometry().zoom(), fitted);
}

TEST_F(ImageView, ZoomDragZoomsAndPassesTheGeometryOnRelease) {
    CChildFrame* frame = Open(2);
    CPixraDoc& doc = frame->GetDocument();
    CPixraView* view = frame->GetView(0, 0);
    const double start = view->GetCurrentImageState()->Geometry().zoom();
    CPixraView::SetMouseMode(MouseMode::Zoom);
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
    const auto send = [view](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(at), view->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &event);
    };
    send(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= moves; ++i)
        send(QEvent::MouseMove, from + (to - from) * i / moves, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

TEST_F(ImageView, ADragEndsTheSameHoweverManyMovesTheMouseSends) {
    const auto paths = medium.AddSeries("1.6", Images(2, 256));
    CChildFrame* frame = host.Open(&medium.Catalogue(), paths[0]);
    host.show();
    CPixraView* view = frame->GetView(0, 0);
    CImageState& shown = *view->GetCurrentImageState();
    const CViewportRecord fitted = shown.Geometry().ViewportRecord();
    const QPoint press(40, 50);
    const QPoint release = press + QPoint(300, 170);
    std::vector<CMapEntry> pressed(1);
    pressed[0].screen = {press.x(), press.y()};
    view->PixelToMm(pressed);

    CPixraView::SetMouseMode(MouseMode::Pan);
    std::optional<CViewportRecord> panned;
    for (const int moves : {1, 3, 30}) {
        SCOPED_TRACE(moves);
        (void)shown.SetViewport(fitted.viewport, fitted.zoom);
        ASSERT_EQ(shown.Geometry().ViewportRecord(), fitted);
        Drag(view, press, release, moves);
        if (!panned)
            panned = shown.Geometry().ViewportRecord();
        EXPECT_EQ(shown.Geometry().ViewportRecord(), *panned);
        // The image point pressed is under the pointer, within half an image pixel.
        std::vector<CMapEntry> under = pressed;
        view->MmToPixel(under);
        EXPECT_NEAR(under[0].screen.x, release.x(), view->Zoom() / 2 + 1);
        EXPECT_NEAR(under[0].screen.y, release.y(), view->Zoom() / 2 + 1);
        EXPECT_EQ(frame->GetDocument().GetImage(1)->state().Geometry().ViewportRecord(), *panned);
    }

    CPixraView::SetMouseMode(MouseMode::Zoom);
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
    EXPECT_NEAR(*zoomed, fitted.zoom * std::pow(1.1, 10), 1e-9);
}

TEST_F(ImageView, ActiveCellFrameIsYellowWithFocusAndSilverWithout) {
    CChildFrame* frame = Open(4);
    frame->SetLayout(2, 2);
    host.activateWindow();
    QApplication::setActiveWindow(&host);
    CPixraView* active = frame->GetView(0, 0);
    CPixraView* other = frame->GetView(0, 1);
    other->SetImageIndex(-1); // a black cell: only a frame would show
    frame->Grid().SetActivePane(0, 0);
    active->setFocus();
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
    EXPECT_EQ(mm[0].mm.x, entries[0].mm.x);
}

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

class Tracking : public ImageView {};

TEST_F(Tracking, DistanceModeDrawsAMeasurementOnTheShownImageOnly) {
    CChildFrame* frame = Open(2);
    CPixraView* view = frame->GetView(0, 0);
    CPixraView::SetMouseMode(MouseMode::Distance);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
    ASSERT_NE(view->ActiveTracker(), nullptr);
    QTest::mouseMove(view, QPoint(120, 90));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(120, 90));
    EXPECT_EQ(view->ActiveTracker(), nullptr);
    EXPECT_EQ(frame->GetDocument().GetImage(0)->state().tracks().objects().size(), 1u);
    EXPECT_TRUE(frame->GetDocument().GetImage(1)->state().tracks().objects().empty());
}

TEST_F(Tracking, EscapeCancelsANewMeasurement) {
    CChildFrame* frame = Open(1);
    CPixraView* view = frame->GetView(0, 0);
    CPixraView::SetMouseMode(MouseMode::Distance);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
    QTest::mouseMove(view, QPoint(120, 90));
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_EQ(view->ActiveTracker(), nullptr);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(120, 90));
    EXPECT_TRUE(frame->GetDocument().GetImage(0)->state().tracks().objects().empty());
}

TEST_F(Tracking, AClipDrawnOnOneImageClipsThemAll) {
    CChildFrame* frame = Open(3);
    CPixraView* view = frame->GetView(0, 0);
    CPixraView::SetMouseMode(MouseMode::ClipRectangle);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QTest::mouseMove(view, QPoint(200, 200));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(200, 200));
    for (const auto& entry : frame->GetDocument().images())
        EXPECT_NE(entry->state().clips().clip(), nullptr);
    ASSERT_TRUE(host.Router().Execute(CommandId::ResetClip));
    for (const auto& entry : frame->GetDocument().images())
        EXPECT_EQ(entry->state().clips().clip(), nullptr);
}

TEST_F(Tracking, DeleteRemovesTheSelectedMeasurement) {
    // Large enough that a screen point maps back to itself within the hit margin.
    const auto paths = medium.AddSeries("1.5", Images(1, 256));
    CChildFrame* frame = host.Open(&medium.Catalogue(), paths[0]);
    host.show();
    CPixraView* view = frame->GetView(0, 0);
    CPixraView::SetMouseMode(MouseMode::Distance);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
    QTest::mouseMove(view, QPoint(160, 60));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(160, 60));
    ASSERT_EQ(frame->GetDocument().GetImage(0)->state().tracks().objects().size(), 1u);
    EXPECT_TRUE(frame->GetDocument().GetImage(0)->state().tracks().objects()[0]->IsSelected());
    CPixraView::SetMouseMode(MouseMode::None);
    // A press on the line selects it (and tracks a move of it, which ends on release).
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(110, 60));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(110, 60));
    EXPECT_EQ(host.Router().QueryState(CommandId::DeleteMeasure).enabled, true);
    ASSERT_TRUE(host.Router().Execute(CommandId::DeleteMeasure));
    EXPECT_TRUE(frame->GetDocument().GetImage(0)->state().tracks().objects().empty());
}

} // namespace

namespace {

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
