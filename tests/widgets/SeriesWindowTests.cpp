// The series window: browsing, layouts, the custom layout dialog, the overlay mode,
// next and previous series, scout slots and loading while the window is open.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QTest>

#include <semaphore>

#include "annotate/CClipObject.h"
#include "annotate/CTrackLine.h"
#include "app/CCustomFormatDlg.h"
#include "dcm/CDicomImage.h"
#include "display/CPixraDoc.h"
#include "display/overlay/CLayoutEngine.h"
#include "display/widgets/CGridFormatCtrl.h"
#include "display/widgets/CPixraView.h"
#include "display/widgets/PictureExport.h"
#include "tests/support/TestFiles.h"
#include "tests/widgets/WidgetFixtures.h"

namespace {

using documenttest::CTestSeriesMedium;
using widgetstest::CellIndices;
using widgetstest::CTestMainWindow;
using widgetstest::Images;
using widgetstest::ProcessUntil;

// Each test gets a fresh medium, host window and series counter, so series added by one test never
// reach another.
class SeriesWindow : public ::testing::Test {
protected:
    // Adds a series of the given number of images under a fresh UID, opens its first file in the
    // host and shows the host. Tests that call it twice get two windows on two different series.
    CChildFrame* Open(int images) {
        // The counter is bumped before use, so the first UID is "1.2.1" and each later call gets a
        // new one. The "1.2." prefix keeps these apart from the "1.4." series of the viewer-habits
        // fixture.
        const auto paths = medium.AddSeries("1.2." + std::to_string(++series), Images(images));
        CChildFrame* frame = host.Open(&medium.Catalogue(), paths[0]);
        host.show();
        return frame;
    }
    // Reads the grid's active pane as a (row, column) pair that gtest can compare.
    static std::pair<int, int> ActiveCell(CChildFrame& frame) {
        // Both outputs start at -1, so if GetActivePane writes neither of them the pair reads (-1,
        // -1).
        int r = -1;
        int c = -1;
        frame.Grid().GetActivePane(&r, &c);
        return {r, c};
    }

    CTestSeriesMedium medium;
    CTestMainWindow host;
    // Used only by Open, to number the series it adds.
    int series = 0;
};

// The browse model's answers (tests/display/BrowseModelTest.cpp) reach the real views:
// keys pressed on the window set, delete and make views and move the active cell.
TEST_F(SeriesWindow, BrowsingKeysApplyTheModelToTheViews) {
    CChildFrame* frame = Open(6);
    ASSERT_NE(frame, nullptr);
    // The bottom-right cell starts active. The first Right then moves the images rather than the
    // cell: {0,1,2,3} becomes {1,2,3,4} and (1,1) stays active.
    frame->SetLayout(2, 2);
    frame->Grid().SetActivePane(1, 1);
    // The steps run in order, and each starts from the state the step before it left. Cells lists
    // the image index of each cell in grid order, with -1 for an empty cell. Beeps counts only the
    // beeps of that step.
    const struct {
        const char* name;
        int key;
        std::vector<int> cells;
        std::pair<int, int> active;
        int beeps;
    } steps[] = {
        {"Right shifts every view", Qt::Key_Right, {1, 2, 3, 4}, {1, 1}, 0},
        {"Page Down deletes views, the active one too", Qt::Key_PageDown, {5, -1, -1, -1}, {0, 0}, 0},
        {"Up makes views again", Qt::Key_Up, {3, 4, 5, -1}, {0, 0}, 0},
        {"Down moves the active cell", Qt::Key_Down, {3, 4, 5, -1}, {1, 0}, 0},
        {"Left moves the active cell back", Qt::Key_Left, {3, 4, 5, -1}, {0, 1}, 0},
        {"Home starts at the first image", Qt::Key_Home, {0, 1, 2, 3}, {0, 0}, 0},
        {"Left on the first image beeps", Qt::Key_Left, {0, 1, 2, 3}, {0, 0}, 1},
        {"End shows the last page", Qt::Key_End, {2, 3, 4, 5}, {1, 1}, 0},
    };
    for (const auto& step : steps) {
        // Clearing the host's record before each key keeps the beep count to the current step.
        host.ui.Clear();
        // The active view is fetched again on every step, because Page Down can delete the view
        // that was active a step earlier.
        CPixraView* active = frame->GetActiveView();
        ASSERT_NE(active, nullptr) << step.name;
        // The table stores the key as an int, so it is cast back to Qt::Key for QTest.
        QTest::keyClick(active, static_cast<Qt::Key>(step.key));
        EXPECT_EQ(CellIndices(*frame), step.cells) << step.name;
        EXPECT_EQ(ActiveCell(*frame), step.active) << step.name;
        EXPECT_EQ(host.ui.Beeps(), step.beeps) << step.name;
    }
}

TEST_F(SeriesWindow, ABrowsingKeyIsHandledOnceAndMayDeleteItsView) {
    CChildFrame* frame = Open(6);
    frame->SetLayout(2, 2);
    frame->Grid().SetActivePane(1, 1);
    // A QPointer clears itself when its widget is destroyed. The test can then watch the view it
    // pressed the key on go away without holding a dangling pointer.
    QPointer<CPixraView> last = frame->GetView(1, 1);
    // Page Down deletes the view that handles the key.
    QTest::keyClick(last.data(), Qt::Key_PageDown);
    // From {0,1,2,3} a page moves four images on. Only images 4 and 5 exist, so the last two cells
    // lose their views.
    EXPECT_EQ(CellIndices(*frame), (std::vector<int>{4, 5, -1, -1}));
    // The view may outlive the key press for a while, so events are processed until the pointer
    // clears.
    ProcessUntil([&] { return last.isNull(); });
    EXPECT_TRUE(last.isNull());
    // Right in cell (0,0): the window moves the active cell once, the grid not again.
    frame->Grid().SetActivePane(0, 0);
    QTest::keyClick(frame->GetView(0, 0), Qt::Key_Right);
    // The move is one cell, from (0,0) to (0,1). If the key were handled by both the window and
    // the grid, the active cell would move past (0,1).
    EXPECT_EQ(ActiveCell(*frame), (std::pair{0, 1}));
}

TEST_F(SeriesWindow, LayoutsKeepTheActiveImageFirst) {
    CChildFrame* frame = Open(6);
    // A fresh window starts at image 0, so 2 by 2 shows images 0 to 3.
    frame->SetLayout(2, 2);
    EXPECT_EQ(CellIndices(*frame), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(host.Router().QueryState(CommandId::Layout2x2), (CCommandState{true, true}));
    // Cell (1,0) is the third cell in grid order and shows image 2. The 1 by 1 layout keeps that
    // image as its only cell.
    frame->Grid().SetActivePane(1, 0);
    frame->SetLayout(1, 1);
    EXPECT_EQ(CellIndices(*frame), (std::vector<int>{2}));
    EXPECT_EQ(host.Router().QueryState(CommandId::Layout1x1), (CCommandState{true, true}));
    // The 3 by 3 layout starts from the kept image 2, fills images 2 to 5 and leaves the remaining
    // five cells empty.
    frame->SetLayout(3, 3);
    EXPECT_EQ(CellIndices(*frame), (std::vector<int>{2, 3, 4, 5, -1, -1, -1, -1, -1}));
    // Here 3 by 3 is reported under the custom layout command, unlike 1 by 1 and 2 by 2, which
    // have commands of their own.
    EXPECT_EQ(host.Router().QueryState(CommandId::LayoutCustom), (CCommandState{true, true}));
    // A request above the limit is clamped to 10 by 10 rather than refused.
    frame->SetLayout(20, 20);
    EXPECT_EQ(frame->rows(), 10);
    EXPECT_EQ(frame->columns(), 10);
}

TEST_F(SeriesWindow, ThePickerAppliesItsChoice) {
    CChildFrame* frame = Open(6);
    // Opening the layout drop-down at a point creates the picker on demand. Before this call
    // LayoutPicker is expected to be null.
    frame->OnToolbarDropDown(CommandId::LayoutCustom, QPoint(20, 20));
    ASSERT_NE(frame->LayoutPicker(), nullptr);
    // The picker is placed one pixel below the requested point: (20,20) becomes (20,21).
    EXPECT_EQ(frame->LayoutPicker()->pos(), QPoint(20, 21));
    // The signal is emitted directly, which runs the frame's handler without any click on the
    // picker. One row by three columns shows images 0, 1 and 2.
    emit frame->LayoutPicker()->layoutChosen(1, 3);
    EXPECT_EQ(CellIndices(*frame), (std::vector<int>{0, 1, 2}));
}

TEST(CustomLayoutProposal, FollowsTheSquareRootRule) {
    struct Case {
        int images, rows, columns;
    };
    // Each case gives an image count and the layout proposed for it. The 200-image case ends at 10
    // by 10, the same cap SetLayout applies.
    const Case cases[] = {{3, 1, 3}, {5, 2, 3}, {7, 3, 3}, {2, 1, 2}, {1, 1, 1}, {16, 4, 4}, {200, 10, 10}};
    for (const Case& c : cases) {
        int rows = 0;
        int columns = 0;
        ASSERT_TRUE(CChildFrame::ProposeLayout(c.images, rows, columns)) << c.images;
        EXPECT_EQ(rows, c.rows) << c.images;
        EXPECT_EQ(columns, c.columns) << c.images;
    }
    int rows = 0;
    int columns = 0;
    // With no images there is nothing to propose, so the call reports failure.
    EXPECT_FALSE(CChildFrame::ProposeLayout(0, rows, columns));
}

TEST_F(SeriesWindow, CustomDialogValidatesAndApplies) {
    CChildFrame* frame = Open(5);
    // With five images the dialog opens prefilled with 2 by 3, the proposal ProposeLayout gives
    // for 5.
    frame->OnCustomLayout();
    auto* dialog = frame->findChild<CCustomFormatDlg*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->RowsEdit()->text(), QStringLiteral("2"));
    EXPECT_EQ(dialog->ColumnsEdit()->text(), QStringLiteral("3"));
    // The record is cleared so that only the three rejections below are counted.
    host.ui.Clear();
    // These are three invalid row entries: text that is not a number, 11 (above the limit of 10)
    // and 0 (below 1). Each accept is rejected with its own message, and the dialog stays open for
    // the next try.
    dialog->RowsEdit()->setText(QStringLiteral("x"));
    dialog->accept();
    dialog->RowsEdit()->setText(QStringLiteral("11"));
    dialog->accept();
    dialog->RowsEdit()->setText(QStringLiteral("0"));
    dialog->accept();
    ASSERT_EQ(host.ui.Messages().size(), 3u);
    EXPECT_EQ(host.ui.Messages()[0].text, CCustomFormatDlg::kNotAnInteger);
    EXPECT_EQ(host.ui.Messages()[1].text, CCustomFormatDlg::kOutOfRange);
    EXPECT_EQ(host.ui.Messages()[2].text, CCustomFormatDlg::kOutOfRange);
    // The window keeps its single row from opening, so none of the rejected entries was applied.
    EXPECT_EQ(frame->rows(), 1);
    // A valid 1 by 4 entry is applied by the same dialog instance, showing images 0 to 3.
    dialog->RowsEdit()->setText(QStringLiteral("1"));
    dialog->ColumnsEdit()->setText(QStringLiteral("4"));
    dialog->accept();
    EXPECT_EQ(CellIndices(*frame), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(SeriesWindow, OverlayModeSwitchesAndLaterViewsFollow) {
    CChildFrame* frame = Open(4);
    EXPECT_EQ(host.Router().QueryState(CommandId::DicomInfo), (CCommandState{true, true}));
    // The first DicomInfo switches the frame to overlay mode 2 with level cap 2. The existing view
    // follows.
    ASSERT_TRUE(host.Router().Execute(CommandId::DicomInfo));
    EXPECT_EQ(frame->overlayMode(), 2);
    EXPECT_EQ(frame->levelCap(), 2);
    EXPECT_EQ(frame->GetView(0, 0)->OverlayMode(), 2);
    // The cells added by the 2 by 2 layout are new views, and they take the frame's current mode
    // and cap.
    frame->SetLayout(2, 2);
    EXPECT_EQ(frame->GetView(1, 1)->OverlayMode(), 2);
    EXPECT_EQ(frame->GetView(1, 1)->LevelCap(), 2);
    // A second DicomInfo moves the mode to 1 but leaves the level cap at 2. The command stays in
    // the same state afterwards.
    ASSERT_TRUE(host.Router().Execute(CommandId::DicomInfo));
    EXPECT_EQ(frame->overlayMode(), 1);
    EXPECT_EQ(frame->levelCap(), 2);
    EXPECT_EQ(frame->GetView(1, 0)->OverlayMode(), 1);
    EXPECT_EQ(host.Router().QueryState(CommandId::DicomInfo), (CCommandState{true, true}));
}

TEST_F(SeriesWindow, NextAndPreviousSeriesStopAtTheEndsOfTheStudy) {
    // All three series share one catalogue, in UID order. The window opens the last one, 1.2.3.
    medium.AddSeries("1.2.1", Images(2));
    medium.AddSeries("1.2.2", Images(3));
    const auto third = medium.AddSeries("1.2.3", Images(1));
    CChildFrame* frame = host.Open(&medium.Catalogue(), third[0]);
    host.show();
    // From here on the beeps are counted across the whole test.
    host.ui.Clear();
    // There is no series after the last one, so the command fails and beeps.
    EXPECT_FALSE(frame->OnNextSeries());
    EXPECT_EQ(host.ui.Beeps(), 1);
    // Moving back to 1.2.2 loads asynchronously, so the test waits for loading to end before it
    // checks the document.
    EXPECT_TRUE(frame->OnPreviousSeries());
    EXPECT_TRUE(ProcessUntil([&] { return !frame->GetDocument().IsLoading(); }));
    EXPECT_EQ(frame->GetDocument().GetImageCount(), 3);
    EXPECT_EQ(frame->GetDocument().GetImage(0)->image().GetSeriesInstanceUID(), "1.2.2");
    // The new series starts in a single cell showing its first image.
    EXPECT_EQ(CellIndices(*frame), (std::vector<int>{0}));
    EXPECT_TRUE(frame->OnPreviousSeries());
    // 1.2.1 is the first series, so going back again fails. That adds the second beep.
    EXPECT_FALSE(frame->OnPreviousSeries());
    EXPECT_EQ(host.ui.Beeps(), 2);
}

TEST_F(SeriesWindow, ActivationLendsTheScoutSlots) {
    CChildFrame* first = Open(2);
    // The host's scout grid fills after activation, so the test waits until slot (0,0) has a view.
    // That view belongs to the first window.
    ASSERT_TRUE(ProcessUntil([&] { return host.ScoutGrid()->GetView(0, 0) != nullptr; }));
    EXPECT_EQ(host.ScoutGrid()->GetView(0, 0), first->ScoutViews()[0].data());
    EXPECT_TRUE(host.IsScoutBarVisible());
    CChildFrame* second = Open(2);
    // Opening a second window activates it, and its fourth scout view takes slot (0,3). The first
    // window's scout view goes back under that window as its parent.
    ASSERT_TRUE(
        ProcessUntil([&] { return host.ScoutGrid()->GetView(0, 3) == second->ScoutViews()[3].data(); }));
    EXPECT_EQ(first->ScoutViews()[0]->parentWidget(), first);
    second->close();
    first->close();
    // Once both windows are closed, the area holds no sub-windows and the scout bar is hidden.
    EXPECT_TRUE(
        ProcessUntil([&] { return host.Area()->subWindowList().isEmpty() && !host.IsScoutBarVisible(); }));
}

TEST_F(SeriesWindow, OnlyShownImagesKeepTheirCaches) {
    // Eight images in a 2 by 2 layout show images 0 to 3. GetBitmap makes each of them build its
    // caches.
    CChildFrame* frame = Open(8);
    frame->SetLayout(2, 2);
    for (int i = 0; i < 4; ++i)
        frame->GetDocument().GetImage(i)->state().GetBitmap();
    // Page Down from the last cell moves the page to images 4 to 7. Images 0 to 3 are then no
    // longer shown and are expected to drop their caches.
    frame->Grid().SetActivePane(1, 1);
    ASSERT_TRUE(frame->Browse(BrowseOp::PageDown));
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(frame->GetDocument().GetImage(i)->state().HoldsCaches()) << i;
}

TEST_F(SeriesWindow, TitleNamesThePatientAndTheSeriesDateTimeThenItsDescription) {
    struct TitleCase {
        const char* uid;
        std::string name, date, time;
        std::optional<std::string> description; // none: the writer's "TEST SERIES"
        QString expected;
    };
    // The expected date-time is built with the system locale's short format, so the test passes
    // under any locale.
    const QString when =
        QLocale::system().toString(QDateTime(QDate(2024, 3, 15), QTime(10, 35, 0)), QLocale::ShortFormat);
    // The title has the form "name (series date-time) - description", with the ^ in the patient
    // name shown as a space. An empty or impossible date (20240231 is 31 February) puts the UID in
    // the parentheses instead. With no name the title starts with the UID alone, without
    // parentheses. An empty description drops the " - " part, and trailing spaces are trimmed.
    const TitleCase cases[] = {
        {"1.20",
         "DOE^JANE",
         "20240315",
         "103500",
         {},
         QStringLiteral("DOE JANE (%1) - TEST SERIES").arg(when)},
        // Without a date there is no instant to show (never 30 December 1899).
        {"1.21", "DOE^JANE", "", "103500", {}, QStringLiteral("DOE JANE (1.21) - TEST SERIES")},
        {"1.22", "DOE^JANE", "20240231", "103500", {}, QStringLiteral("DOE JANE (1.22) - TEST SERIES")},
        {"1.23", "", "20240315", "103500", {}, QStringLiteral("1.23 - TEST SERIES")},
        // Without a description the title is what it always was.
        {"1.24", "DOE^JANE", "20240315", "103500", "", QStringLiteral("DOE JANE (%1)").arg(when)},
        {"1.25", "DOE^JANE", "", "", "t2_tse_tra ", QStringLiteral("DOE JANE (1.25) - t2_tse_tra")},
    };
    for (const TitleCase& c : cases) {
        // Each case writes its own one-image series under a distinct UID and opens a new window on
        // it.
        auto images = Images(1);
        images[0].patientName = c.name;
        images[0].seriesDate = c.date;
        images[0].seriesTime = c.time;
        images[0].seriesDescription = c.description;
        const auto paths = medium.AddSeries(c.uid, images);
        CChildFrame* frame = host.Open(&medium.Catalogue(), paths[0]);
        ASSERT_NE(frame, nullptr) << c.uid;
        EXPECT_EQ(frame->windowTitle(), c.expected) << c.uid;
    }
}

TEST_F(SeriesWindow, ASeriesKeepsLoadingIntoTheGridAndClosingStopsIt) {
    const auto paths = medium.AddSeries("1.9", Images(6));
    // The semaphore starts empty. The loader calls afterChunk after each chunk and takes one
    // permit there, so the worker stops until the test releases more permits.
    auto permits = std::make_shared<std::counting_semaphore<64>>(0);
    CSeriesLoaderOptions options;
    // The lambda holds the shared_ptr, so the semaphore stays alive for as long as the worker
    // keeps its copy of the options.
    options.afterChunk = [permits](std::size_t) { permits->acquire(); };
    // The single permit is released before opening, so the window appears with the first part of
    // the series loaded and the rest still pending.
    permits->release(1);
    CChildFrame* frame = host.Open(&medium.Catalogue(), paths[0], false, options);
    ASSERT_NE(frame, nullptr);
    host.show();
    frame->SetLayout(2, 2);
    EXPECT_TRUE(frame->GetDocument().IsLoading());
    // The first cell already shows image 0 while loading goes on.
    EXPECT_EQ(CellIndices(*frame)[0], 0);
    // Two more permits let further chunks through. The grid's third cell then fills with image 2
    // without a new layout being set.
    permits->release(2);
    EXPECT_TRUE(ProcessUntil([&] { return frame->GetDocument().GetImageCount() >= 3; }));
    EXPECT_TRUE(ProcessUntil([&] { return CellIndices(*frame)[2] == 2; }));
    QPointer<CChildFrame> guard = frame;
    // The worker goes on reading while the window closes; queued deliveries are dropped.
    permits->release(60);
    frame->close();
    EXPECT_TRUE(ProcessUntil([&] { return guard.isNull(); }));
    // One more pass of the event loop delivers anything still queued for the closed window.
    QCoreApplication::processEvents();
}

// Counts the paints of a widget.
class CPaintCounter final : public QObject {
public:
    int paints = 0;

protected:
    // Returning false passes every event on to the widget, so counting changes nothing the view
    // does.
    bool eventFilter(QObject*, QEvent* event) override {
        // The comparison converts to 0 or 1, so each paint event adds one.
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

TEST_F(SeriesWindow, ASliceFieldThatCountsTheSeriesShowsItsTotalOnceTheLoadEnds) {
    // Files without the scanner's number and without Images in Acquisition.
    const auto paths = medium.AddSeries("1.7", Images(3));
    // Starting the semaphore at 1 has the same effect as releasing one permit before opening: only
    // part of the series is read at first.
    auto permits = std::make_shared<std::counting_semaphore<64>>(1);
    CSeriesLoaderOptions options;
    options.afterChunk = [permits](std::size_t) { permits->acquire(); };
    CChildFrame* frame = host.Open(&medium.Catalogue(), paths[0], false, options);
    ASSERT_NE(frame, nullptr);
    host.show();
    CPixraView* view = frame->GetView(0, 0);
    ASSERT_NE(view, nullptr);
    // While only the first image is known, the field counts a series of one.
    EXPECT_EQ(view->Overlay().GetFieldValue("Slice_Progr_On_Series"), "1/1");
    CPaintCounter counter;
    // Events pending from opening are processed before the filter is installed, so only later
    // paints are counted.
    QCoreApplication::processEvents();
    view->installEventFilter(&counter);
    // The released permits let the rest of the three images load.
    permits->release(2);
    ASSERT_TRUE(ProcessUntil([&] { return !frame->GetDocument().IsLoading(); }));
    EXPECT_EQ(view->Overlay().GetFieldValue("Slice_Progr_On_Series"), "1/3");
    // The cell that showed "1/1" paints again with the total.
    EXPECT_TRUE(ProcessUntil([&] { return counter.paints > 0; }, 1000));
    // The filter is removed before the counter, a local, goes out of scope while the view lives on
    // in the host.
    view->removeEventFilter(&counter);
}

TEST_F(SeriesWindow, ASeriesWithoutAnImageOpensNoWindow) {
    // Files that read as DICOM but cannot be shown (no Rows or Columns).
    std::vector<documenttest::ImageSpec> specs(2);
    // With withSize false the files carry no Rows or Columns.
    for (auto& imageSpec : specs)
        imageSpec.withSize = false;
    const auto paths = medium.AddSeries("1.8", specs);
    // Opening returns no frame. The user sees exactly one error message, and no sub-window is
    // added.
    EXPECT_EQ(host.Open(&medium.Catalogue(), paths[0]), nullptr);
    ASSERT_EQ(host.ui.Messages().size(), 1u);
    EXPECT_EQ(host.ui.Messages()[0].icon, MessageIcon::Error);
    EXPECT_TRUE(host.Area()->subWindowList().isEmpty());
}

TEST_F(SeriesWindow, DropDownMenusShowTheRoutersActions) {
    CChildFrame* frame = Open(1);
    // The frame creates the menu for this id on the first request.
    QMenu* rotation = frame->DropDownMenu(168);
    ASSERT_NE(rotation, nullptr);
    ASSERT_EQ(rotation->actions().size(), 8); // six commands in three groups
    // The entries are the router's own QAction objects, compared by pointer. The menu therefore
    // reflects the state the router keeps for each command.
    EXPECT_EQ(rotation->actions().front(), host.Router().Action(CommandId::Mirror));
    EXPECT_EQ(rotation->actions().back(), host.Router().Action(CommandId::ResetRotation));
    // A second request for the same id returns the menu made the first time.
    EXPECT_EQ(frame->DropDownMenu(168), rotation); // made once
    // Each of these ids has a menu. Id 100 has none, and its request returns null.
    for (int id : {166, 169, 171, 173})
        EXPECT_NE(frame->DropDownMenu(id), nullptr) << id;
    EXPECT_EQ(frame->DropDownMenu(100), nullptr);
}

// Save As draws the picture as a cell of its own: the window keeps its state, size,
// layout and cells, and the image its zoom, whether the picture is saved or not.
TEST_F(SeriesWindow, SaveAsLeavesTheWindowAsItWas) {
    // All four images are 16 by 16 pixels of value 3000. No stored window centre is left.
    auto specs = Images(4);
    for (auto& imageSpec : specs) {
        imageSpec.pixels.assign(16 * 16, 3000); // light grey; the table's first entry is black
        imageSpec.windowCentre.reset();
    }
    const auto paths = medium.AddSeries("1.2.77", specs);
    CChildFrame* frame = host.Open(&medium.Catalogue(), paths[0]);
    host.show();
    frame->SetLayout(2, 2);
    // The maximized state is reached through events, so the test waits for it before recording the
    // geometry.
    frame->showMaximized();
    ASSERT_TRUE(ProcessUntil([&] { return frame->isMaximized(); }));
    // Cell (0,1) shows image 1, whose state receives the annotations and zoom.
    frame->Grid().SetActivePane(0, 1);
    CPixraView* active = frame->GetActiveView();
    ASSERT_EQ(active->imageIndex(), 1);
    CImageState& state = frame->GetDocument().GetImage(1)->state();
    // The track line is horizontal at y 5, running from x 2 to x 14.
    state.tracks().Append(std::make_unique<CTrackLine>(CDoublePoint{2, 5}, CDoublePoint{14, 5}));
    // The clip rectangle covers the image's lower half, from y 8 to y 16.
    state.clips().SetClip(std::make_unique<CClipRect>(CDoubleRect{{0, 8}, {16, 16}}));
    // The active view's size is passed with the zoom factor.
    ASSERT_TRUE(state.ZoomBy(1.5, active->width(), active->height()));
    // The window geometry, the cells and the image's viewport are recorded here. After each save
    // they are compared against these values.
    const QRect geometry = frame->geometry();
    const std::vector<int> cells = CellIndices(*frame);
    const CViewportRecord zoom = state.Geometry().ViewportRecord();

    testsupport::CTempDir folder;
    // The first case targets a folder that does not exist, so the save fails with one message. The
    // second writes into the temporary folder.
    const struct {
        const char* name;
        std::filesystem::path file;
        std::size_t messages;
    } cases[] = {{"failed", folder.Path() / "missing" / "cell.png", 1},
                 {"saved", folder.Path() / "cell.png", 0}};
    for (const auto& c : cases) {
        host.ui.Clear();
        const QString file = QString::fromStdString(c.file.string());
        // The save dialog is replaced by a function that always returns this file with the PNG
        // filter, so no dialog is shown.
        frame->SetSaveDialog([file](QWidget*, const QString&, const QString&) {
            return std::optional<CSaveSelection>(CSaveSelection{file, ExportFilter::Png});
        });
        host.Router().Action(CommandId::SaveAs)->trigger();
        // Events are processed before the checks, so anything the save leaves queued has run.
        QApplication::processEvents();
        EXPECT_EQ(host.ui.Messages().size(), c.messages) << c.name;
        EXPECT_TRUE(frame->isMaximized()) << c.name;
        EXPECT_EQ(frame->geometry(), geometry) << c.name;
        EXPECT_EQ(CellIndices(*frame), cells) << c.name;
        EXPECT_EQ(frame->GetActiveView(), active) << c.name;
        EXPECT_EQ(state.Geometry().ViewportRecord(), zoom) << c.name;
    }

    // The cell's view of the 16-pixel image, zoomed in around its centre: the line 3 mm
    // above the middle, the clip leaving the upper half to the background.
    const QImage picture(QString::fromStdString((folder.Path() / "cell.png").string()), "png");
    // The saved picture is 512 by 512 regardless of the maximized cell's size.
    ASSERT_EQ(picture.size(), QSize(512, 512));
    std::vector<int> lineRows;
    // The middle column is scanned over rows 60 to 239. Masking with 0xFFFFFF drops the alpha
    // byte, so only the colour is compared.
    for (int y = 60; y < 240; ++y)
        if ((picture.pixel(256, y) & 0xFFFFFF) == 0xFFFF00u)
            lineRows.push_back(y);
    EXPECT_EQ(lineRows.size(), 1u) << "the measurement";
    // Row 200 lies in the upper half, outside the clip, and shows black. Row 400 lies inside the
    // clip and shows the light grey pixels.
    EXPECT_EQ(picture.pixel(256, 200) & 0xFFFFFF, 0x000000u) << "outside the clip";
    EXPECT_GT(qGray(picture.pixel(256, 400)), 100) << "inside the clip";
}

} // namespace
