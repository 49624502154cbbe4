// The keys of the main window and of the series window as a person presses them on the
// real windows: opening a file with Ctrl+O, a new series window with Ctrl+N, the keys that
// are bound to do nothing, and the key texts of the menus.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStyleOptionMenuItem>
#include <QTest>

#include <fstream>
#include <iterator>

#include "app/CChildFrame.h"
#include "app/CMainFrame.h"
#include "app/CPixraDocTemplate.h"
#include "app/CSourceSession.h"
#include "app/StringTable.h"
#include "app/browser/CDicomDirTreeCtrl.h"
#include "dcm/CDicomImage.h"
#include "display/CPixraDoc.h"
#include "display/widgets/CPixraView.h"
#include "tests/app/AppFixtures.h"
#include "tests/extras/QtPrinters.h"
#include "tests/support/CRecordingUiServices.h"

namespace {

class Keyboard : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_app.InitInstance(m_medium.Options()));
        // Startup's messages and beeps are dropped, so the tests count only their own.
        m_ui.Clear();
        m_frame = m_app.MainFrame();
        m_frame->resize(1200, 800);
        m_frame->show();
        m_frame->activateWindow();
        // Window shortcuts fire only in the active window, and the keys pressed later rely on
        // them.
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame));
    }
    void TearDown() override {
        // A dialog left open when a test stopped early is closed here.
        if (QFileDialog* dialog = m_app.FileOpenDialog())
            dialog->reject();
    }

    // Where a key goes: the widget with the keyboard focus, else the main window.
    QWidget* KeyTarget() const {
        // focusWidget is null while no widget has focus; the frame then takes the key.
        QWidget* focus = QApplication::focusWidget();
        return focus ? focus : m_frame;
    }
    void Press(QKeyCombination key) const {
        QTest::keyClick(KeyTarget(), key.key(), key.keyboardModifiers());
    }

    // Ctrl+O, then the path typed into the dialog's name field and Enter.
    void OpenWithCtrlO(const std::string& path) {
        // The key returns with the dialog still open, so FileOpenDialog can report it.
        Press(QKeyCombination(Qt::ControlModifier, Qt::Key_O));
        QFileDialog* dialog = m_app.FileOpenDialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        // Ctrl+O picks existing files; Ctrl+Shift+O below expects Directory.
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
        // The name field is found by object name; a dialog without it fails the assertion.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        QTest::keyClicks(name, QString::fromStdString(path));
        QTest::keyClick(name, Qt::Key_Return);
        // FileOpenDialog turns null once the dialog has closed.
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_app.FileOpenDialog() == nullptr; }));
        // The window manager gives the main window back its activation; here no one does.
        m_frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame));
        // Every document's load must finish before the test inspects windows or image counts.
        for (CPixraDoc* document : m_app.DocTemplate().Documents())
            document->WaitForLoad();
        QCoreApplication::processEvents();
    }

    apptest::CTestMedium m_medium;
    CRecordingUiServices m_ui;
    CPixraApp m_app{m_ui};
    CMainFrame* m_frame = nullptr;
};

// The commands the router carried out, in order.
class CExecuted {
public:
    explicit CExecuted(CCommandRouter& router) {
        // m_context is the connection's context: destroying CExecuted destroys it and drops the
        // connection, so the lambda never writes into a dead ids.
        QObject::connect(&router, &CCommandRouter::commandExecuted, &m_context,
                         [this](CommandId id) { ids.push_back(id); });
    }
    std::vector<CommandId> ids;

private:
    QObject m_context;
};

TEST_F(Keyboard, CtrlOOpensTheChosenFileAndAFileOfAnOpenSeriesBringsBackItsWindow) {
    // OpenWithCtrlO asserts inside itself, which only leaves the helper; this wrapper stops the
    // test too.
    ASSERT_NO_FATAL_FAILURE(OpenWithCtrlO(m_medium.MediumFile(m_app, 'A', 0)));
    ASSERT_EQ(m_frame->SeriesWindows().size(), 1);
    auto* window = qobject_cast<CChildFrame*>(m_frame->SeriesWindows()[0]);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetDocument().GetImageCount(), 3);
    EXPECT_EQ(m_frame->ActiveSeriesWindow(), window);

    // With the series window active and minimised, a second file of its series.
    window->showMinimized();
    QCoreApplication::processEvents();
    ASSERT_NO_FATAL_FAILURE(OpenWithCtrlO(m_medium.MediumFile(m_app, 'A', 2)));
    EXPECT_EQ(m_frame->SeriesWindows().size(), 1);
    EXPECT_FALSE(window->isMinimized());
    EXPECT_EQ(m_frame->ActiveSeriesWindow(), window);

    // A file that is no DICOM image opens nothing and says so.
    const testsupport::CTempDir scratch;
    // Plain text bytes, so opening fails for lack of a DICOM image.
    const std::uint8_t text[] = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    ASSERT_NO_FATAL_FAILURE(OpenWithCtrlO(scratch.Write("NOTE", text).string()));
    EXPECT_EQ(m_frame->SeriesWindows().size(), 1);
    // Exactly one message, possible because SetUp cleared startup's messages.
    ASSERT_EQ(m_ui.Messages().size(), 1u);
    EXPECT_EQ(m_ui.Messages()[0].text, strings::kFailedToOpen);
}

TEST_F(Keyboard, CtrlShiftOOpensAFolderAsTheSourceAndCtrlOADicomFileFromElsewhere) {
    Press(QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_O));
    QFileDialog* dialog = m_app.FileOpenDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    QTest::keyClicks(name, QString::fromStdString((m_medium.SourceFolder() / "S2").string()));
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_app.FileOpenDialog() == nullptr; }));
    // Scanning the chosen folder runs on; this waits up to 20 seconds for it to finish.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_app.Sources()->Scanning(); }, 20000));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_frame->StudyBrowser()->topLevelItemCount(), 1); // beta^two alone

    // A DICOM file outside the source shown opens its series from its own folder.
    m_frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame));
    ASSERT_NO_FATAL_FAILURE(OpenWithCtrlO(m_medium.Series('B')[1].string()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_app.DocTemplate().Documents().empty(); }, 20000));
    CPixraDoc* document = m_app.DocTemplate().Documents().front();
    document->WaitForLoad();
    // Two images: the series is read from the file's own folder, not from the source shown, and
    // without any message.
    EXPECT_EQ(document->GetImageCount(), 2);
    EXPECT_TRUE(m_ui.Messages().empty());
}

TEST_F(Keyboard, CtrlNMakesAnEmptySeriesWindowThatTheCommandsLeaveAlone) {
    Press(QKeyCombination(Qt::ControlModifier, Qt::Key_N));
    ASSERT_EQ(m_frame->SeriesWindows().size(), 1);
    auto* window = qobject_cast<CChildFrame*>(m_frame->SeriesWindows()[0]);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetDocument().GetImageCount(), 0);
    // The first empty window is numbered 1.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Pixra1"));
    EXPECT_EQ(m_app.DocTemplate().Documents().size(), 1u);
    // Whatever a person may try on it changes nothing and breaks nothing.
    using C = CommandId;
    // Results are discarded; only the window, image count and beeps are checked afterwards.
    for (const CommandId id :
         {C::BrowseFirst, C::BrowseNext, C::BrowsePrevious, C::BrowseLast, C::NextSeries, C::PreviousSeries,
          C::Layout2x2, C::Layout1x1, C::DicomInfo, C::Mirror, C::Rotate90Left, C::ResetAll, C::ResetLut,
          C::DeleteMeasure, C::DuplicateStatistic, C::OrderBySlice, C::OrderByEcho, C::Properties,
          C::ViewScoutBar})
        (void)m_frame->Router().Execute(id);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->GetDocument().GetImageCount(), 0);
    EXPECT_EQ(m_frame->SeriesWindows().size(), 1);
    // At least, not exactly: other commands in the list may beep too.
    EXPECT_GE(m_ui.Beeps(), 6); // browsing and the series steps cannot move
    // A second one is numbered on; a file still opens a series window of its own.
    Press(QKeyCombination(Qt::ControlModifier, Qt::Key_N));
    ASSERT_EQ(m_frame->SeriesWindows().size(), 2);
    EXPECT_EQ(m_frame->SeriesWindows()[1]->windowTitle(), QStringLiteral("Pixra2"));
    // The file gets a third window instead of filling an empty one.
    EXPECT_NE(m_app.OpenDocumentFile(m_medium.MediumFile(m_app, 'C', 0)), nullptr);
    EXPECT_EQ(m_frame->SeriesWindows().size(), 3);
}

// The keys that are bound but do nothing, in the main window and in a series window.
TEST_F(Keyboard, TheEditingPaneAndSaveKeysReachTheirCommandsAndChangeNothing) {
    struct Case {
        QKeyCombination key;
        CommandId id;
    };
    // Each key with the single command it must reach; alternates such as Alt+Backspace and Ctrl+Z
    // share one command.
    const Case cases[] = {
        {QKeyCombination(Qt::ControlModifier, Qt::Key_S), CommandId::FileSave},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_Z), CommandId::EditUndo},
        {QKeyCombination(Qt::AltModifier, Qt::Key_Backspace), CommandId::EditUndo},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_X), CommandId::EditCut},
        {QKeyCombination(Qt::ShiftModifier, Qt::Key_Delete), CommandId::EditCut},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_C), CommandId::EditCopy},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_Insert), CommandId::EditCopy},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_V), CommandId::EditPaste},
        {QKeyCombination(Qt::ShiftModifier, Qt::Key_Insert), CommandId::EditPaste},
        {QKeyCombination(Qt::Key_F6), CommandId::NextPane},
        {QKeyCombination(Qt::ShiftModifier, Qt::Key_F6), CommandId::PrevPane},
    };
    const std::string file = m_medium.MediumFile(m_app, 'A', 0);
    // The whole file as bytes, read before and after, so any write by the save or edit commands
    // shows as a difference.
    auto bytes = [&file] {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = bytes();
    CExecuted executed(m_frame->Router());
    // First with the study browser focused and no series window, then with a series view focused;
    // the keys must reach the same commands both times.
    for (const bool withSeries : {false, true}) {
        if (withSeries) {
            ASSERT_NE(m_app.OpenDocumentFile(file), nullptr);
            m_app.DocTemplate().Documents()[0]->WaitForLoad();
            QCoreApplication::processEvents();
            // The keys go to the focus widget, so the view must hold focus for the series case.
            ASSERT_TRUE(qobject_cast<CPixraView*>(QApplication::focusWidget()));
        } else {
            m_frame->StudyBrowser()->setFocus();
        }
        for (const Case& c : cases) {
            // Cleared per key, so the expectation demands exactly one command. None, or two from
            // one key, both fail.
            executed.ids.clear();
            Press(c.key);
            EXPECT_EQ(executed.ids, std::vector<CommandId>{c.id})
                << QKeySequence(c.key).toString().toStdString() << (withSeries ? " with a series" : "");
        }
        // The keys opened no window, and with a series only the one opened stays.
        EXPECT_EQ(m_frame->SeriesWindows().size(), withSeries ? 1 : 0);
    }
    EXPECT_EQ(bytes(), before);
    EXPECT_TRUE(m_ui.Messages().empty());
}

TEST_F(Keyboard, TheSeriesWindowsKeysWorkOnlyWhileOneIsActive) {
    CExecuted executed(m_frame->Router());
    m_frame->StudyBrowser()->setFocus();
    // With no series window open, Ctrl+Right runs nothing.
    Press(QKeyCombination(Qt::ControlModifier, Qt::Key_Right));
    EXPECT_TRUE(executed.ids.empty());

    ASSERT_NE(m_app.OpenDocumentFile(m_medium.MediumFile(m_app, 'A', 0)), nullptr);
    m_app.DocTemplate().Documents()[0]->WaitForLoad();
    QCoreApplication::processEvents();
    Press(QKeyCombination(Qt::ControlModifier, Qt::Key_Right));
    EXPECT_EQ(executed.ids, std::vector<CommandId>{CommandId::NextSeries});
    // The same document now holds the next series: its first image carries the second UID.
    EXPECT_EQ(m_app.DocTemplate().Documents()[0]->GetImage(0)->image().GetSeriesInstanceUID(),
              apptest::kSeriesUids[1]);
}

TEST(Accelerators, AKeyOfBothTablesSendsTheSeriesWindowsCommand) {
    const CAccelerator series[] = {{QKeyCombination(Qt::Key_Delete), CommandId::DeleteMeasure}};
    const CAccelerator main[] = {{QKeyCombination(Qt::Key_Delete), CommandId::EditCut},
                                 {QKeyCombination(Qt::ControlModifier, Qt::Key_O), CommandId::FileOpen}};
    // Delete is in both tables and the series table comes first. The result holds Delete once,
    // bound to DeleteMeasure, followed by Ctrl+O, so two entries.
    const auto bound = CCommandRouter::ResolveAccelerators({series, main});
    ASSERT_EQ(bound.size(), 2u);
    EXPECT_EQ(bound[0].key, QKeyCombination(Qt::Key_Delete));
    EXPECT_EQ(bound[0].id, CommandId::DeleteMeasure);
    EXPECT_EQ(bound[1].id, CommandId::FileOpen);
}

// QMenu's own text of an item: what the menu draws, the key right of the tab.
class CMenuProbe final : public QMenu {
public:
    // initStyleOption is protected in QMenu, hence the subclass. The option's text is what the
    // menu draws, key after the tab.
    QString ShownText(QAction* action) const {
        QStyleOptionMenuItem option;
        initStyleOption(&option, action);
        return option.text;
    }
};

TEST_F(Keyboard, MenusShowTheKeyOfEveryItemThatNamesOne) {
    // With a series window the series keys are bound too: the menu still shows our text.
    ASSERT_NE(m_app.OpenDocumentFile(m_medium.MediumFile(m_app, 'A', 0)), nullptr);
    struct Case {
        CommandId id;
        const char* shown;
        const char* tip;
    };
    // The tooltip is the bare name, without mnemonic or key. Mirror names no key, so its text has
    // no tab.
    const Case cases[] = {
        {CommandId::BrowseFirst, "&First\tHome", "First"},
        {CommandId::BrowseNext, "&Next\tRight", "Next"},
        {CommandId::BrowsePrevious, "&Previous\tLeft", "Previous"},
        {CommandId::BrowseLast, "&Last\tEnd", "Last"},
        {CommandId::NextSeries, "N&ext Series\tCtrl + Right", "Next Series"},
        {CommandId::PreviousSeries, "P&revious Series\tCtrl + Left", "Previous Series"},
        {CommandId::DeleteMeasure, "&Delete\tDel", "Delete"},
        {CommandId::Mirror, "&Mirror", "Mirror"},
    };
    // Never shown; used only to compute the style option for actions it does not hold.
    CMenuProbe probe;
    for (const Case& c : cases) {
        QAction* action = m_frame->Router().Action(c.id);
        EXPECT_EQ(probe.ShownText(action), QString::fromLatin1(c.shown)) << c.shown;
        EXPECT_EQ(action->toolTip(), QString::fromLatin1(c.tip)) << c.shown;
    }
}

} // namespace
