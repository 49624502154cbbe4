// Help > Keyboard and Mouse: the table lists every key the windows bind and every key
// their menus name, explains every tool, and the user manual holds the same table.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTest>
#include <QTreeWidget>

#include "app/CChildFrame.h"
#include "app/CKeyboardMouseDlg.h"
#include "app/CMainFrame.h"
#include "app/KeyboardMouseHelp.h"
#include "display/CPixraDoc.h"
#include "display/widgets/CPixraView.h"
#include "display/widgets/ViewKeys.h"
#include "tests/app/AppFixtures.h"
#include "tests/support/CRecordingUiServices.h"

namespace {

// Matched with indexOf, so it must equal one whole line of the manual exactly. Because the file is
// split on '\n' alone, a line ending in '\r' would not match.
const QString kManualHeading = QStringLiteral("### Every key and mouse action");

// Every key a row names: "Ctrl+C, Ctrl+Insert" is two, "1 ... 9" nine.
QSet<QString> ListedKeys(const std::vector<CHelpRow>& rows) {
    // A set, so a key named by several rows counts once.
    QSet<QString> keys;
    for (const CHelpRow& row : rows) {
        for (const QString& key : row.input.split(QStringLiteral(", "))) {
            const QStringList range = key.split(QStringLiteral(" ... "));
            // A range expands only when both ends are single characters, so "1 ... 9" becomes '1'
            // through '9' (nine keys). "F1 ... F12" would stay one literal key.
            if (range.size() == 2 && range[0].size() == 1 && range[1].size() == 1)
                for (QChar c = range[0][0]; c <= range[1][0]; c = QChar(c.unicode() + 1))
                    keys.insert(QString(c));
            else
                keys.insert(key);
        }
    }
    return keys;
}

// The key a menu text names after its tab ("Ctrl + Right", "Del"), as the table writes it.
QString MenuKey(const QString& text) {
    // The text after the first tab: "&Next\tRight" gives "Right". With no tab the result is empty,
    // which means the item names no key.
    QString key = text.section(QLatin1Char('\t'), 1);
    if (key.isEmpty())
        return {};
    // "Ctrl + Right" becomes "Ctrl+Right", the form PortableText parses.
    key.replace(QStringLiteral(" + "), QStringLiteral("+"));
    const QKeySequence sequence = QKeySequence::fromString(key, QKeySequence::PortableText);
    // Only the first key of a sequence is compared. Text that does not parse yields a marker that
    // no row lists, so the check fails and prints it.
    return sequence.isEmpty() ? QStringLiteral("<unreadable: %1>").arg(key) : KeyText(sequence[0]);
}

class KeyboardMouseHelp : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps gtest from running the test body.
        ASSERT_TRUE(m_app.InitInstance(m_medium.Options()));
        m_frame = m_app.MainFrame();
        m_frame->resize(1200, 800);
        m_frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame));
    }
    // Returns null when the opened window is not a CChildFrame, and waits for a load only when
    // there is a window. processEvents lets the events queued by opening and loading run before
    // the caller looks.
    CChildFrame* OpenSeries(char series) {
        auto* window =
            qobject_cast<CChildFrame*>(m_app.OpenDocumentFile(m_medium.MediumFile(m_app, series, 0)));
        if (window)
            window->GetDocument().WaitForLoad();
        QCoreApplication::processEvents();
        return window;
    }
    // The Help menu is matched by its exact text, mnemonic included, and the item by its object
    // name. A miss at either step gives nullptr.
    QAction* HelpAction() const {
        for (QAction* menu : m_frame->menuBar()->actions())
            if (menu->menu() && menu->text() == QStringLiteral("&Help"))
                for (QAction* item : menu->menu()->actions())
                    if (item->objectName() == QStringLiteral("KeyboardAndMouse"))
                        return item;
        return nullptr;
    }

    apptest::CTestMedium m_medium;
    CRecordingUiServices m_ui;
    // Members are built in declaration order, so m_ui exists before m_app takes it and is
    // destroyed after m_app.
    CPixraApp m_app{m_ui};
    CMainFrame* m_frame = nullptr;
};

TEST_F(KeyboardMouseHelp, ListsEveryShortcutAndMenuKeyOfTheMainAndSeriesWindows) {
    const QSet<QString> listed = ListedKeys(KeyboardMouseRows());
    // Router actions are added to the frame's child actions. One found both ways is only checked
    // twice, which does no harm.
    const auto check = [&](const char* state) {
        QList<QAction*> actions = m_frame->findChildren<QAction*>();
        for (CommandId id : kAllCommandIds)
            actions.push_back(m_frame->Router().Action(id));
        for (QAction* action : actions) {
            // Each key of a multi-key sequence is looked up separately.
            for (const QKeySequence& shortcut : action->shortcuts())
                for (int i = 0; i < shortcut.count(); ++i)
                    EXPECT_TRUE(listed.contains(KeyText(shortcut[i])))
                        << state << ": " << action->text().toStdString() << " has the shortcut "
                        << KeyText(shortcut[i]).toStdString()
                        << " that Help > Keyboard and Mouse does not list";
            const QString menuKey = MenuKey(action->text());
            // An empty menu key means the text has no tab, which passes.
            EXPECT_TRUE(menuKey.isEmpty() || listed.contains(menuKey))
                << state << ": the menu item " << action->text().toStdString() << " names the key "
                << menuKey.toStdString() << " that Help > Keyboard and Mouse does not list";
        }
    };
    // The same check runs without and with a series window; state names which run failed.
    check("no series window");
    CChildFrame* window = OpenSeries('A');
    ASSERT_NE(window, nullptr);
    // Stops here if the window opened but has no active view.
    ASSERT_TRUE(window->GetActiveView() != nullptr);
    check("a series window");
    // The view's own keys, which no action carries.
    for (const CViewKey& binding : ViewKeys())
        EXPECT_TRUE(!binding.listed || listed.contains(KeyText(binding.key)))
            << KeyText(binding.key).toStdString();
}

TEST_F(KeyboardMouseHelp, ExplainsEveryRowAndEveryToolOfTheCommandTable) {
    const std::vector<CHelpRow> rows = KeyboardMouseRows();
    for (const CHelpRow& row : rows) {
        EXPECT_FALSE(row.where.isEmpty());
        EXPECT_FALSE(row.input.isEmpty()) << row.does.toStdString();
        EXPECT_FALSE(row.does.isEmpty()) << row.where.toStdString() << ": " << row.input.toStdString();
    }
    int tools = 0;
    for (CommandId id : kAllCommandIds) {
        MouseMode mode{};
        // Commands that select no mouse mode are no tools and are skipped.
        if (!CPixraView::ModeOfCommand(id, mode))
            continue;
        ++tools;
        const CMouseModeHelp* help = FindMouseModeHelp(mode);
        ASSERT_NE(help, nullptr) << "the tool of command " << ToInt(id) << " has no help";
        // The table must hold this exact row: place, "left button, tool X" and the tool's help
        // text, compared through CHelpRow equality.
        EXPECT_NE(
            std::find(rows.begin(), rows.end(),
                      CHelpRow{QStringLiteral("Mouse in an image"),
                               QStringLiteral("left button, tool %1").arg(QString::fromLatin1(help->tool)),
                               QString::fromLatin1(help->does)}),
            rows.end())
            << help->tool;
    }
    // The number of commands with a tool; adding or removing one changes it.
    EXPECT_EQ(tools, 13);

    // The menu opens the dialog, one part per heading with its rows under it.
    QAction* open = HelpAction();
    ASSERT_NE(open, nullptr);
    // Triggering opens the dialog, found afterwards as a child of the main frame.
    open->trigger();
    auto* dialog = m_frame->findChild<CKeyboardMouseDlg*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    int shown = 0;
    // Rows are consumed in order across the parts, and each child's part heading must equal its
    // row's where. Rows [A:x, A:y, B:z] need part A with two children, then part B with one, so
    // rows of one place must be consecutive.
    for (int i = 0; i < dialog->List()->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* part = dialog->List()->topLevelItem(i);
        for (int j = 0; j < part->childCount(); ++j, ++shown) {
            // Checked before indexing so extra tree items fail instead of reading past rows.
            ASSERT_LT(shown, static_cast<int>(rows.size()));
            const CHelpRow& row = rows[static_cast<std::size_t>(shown)];
            EXPECT_EQ(part->text(0), row.where);
            EXPECT_EQ(part->child(j)->text(0), row.input);
            EXPECT_EQ(part->child(j)->text(1), row.does);
        }
    }
    EXPECT_EQ(shown, static_cast<int>(rows.size()));
    // The second trigger must reuse the first dialog, not add another child.
    open->trigger(); // a second time: the same window again
    EXPECT_EQ(m_frame->findChildren<CKeyboardMouseDlg*>().size(), 1);
}

TEST(KeyboardMouseManual, HoldsTheTableTheProgramGenerates) {
    // Read from the Qt resources, so an edited manual counts only once it is built in again.
    QFile file(QStringLiteral(":/docs/manual.md"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // -1 when the heading is absent; table then stays empty and the comparison fails, printing the
    // expected table.
    const qsizetype heading = lines.indexOf(kManualHeading);
    QString table;
    if (heading >= 0) {
        // Skips text between the heading and the table, but stops at the next heading so a table
        // under a later heading is never taken.
        qsizetype line = heading + 1;
        while (line < lines.size() && !lines[line].startsWith(QLatin1Char('|')) &&
               !lines[line].startsWith(QLatin1Char('#')))
            ++line;
        // Takes the consecutive '|' lines, each ending in '\n'. The comparison is exact, so the
        // generated markdown must end every line the same way.
        for (; line < lines.size() && lines[line].startsWith(QLatin1Char('|')); ++line)
            table += lines[line] + QLatin1Char('\n');
    }
    const QString expected = KeyboardMouseMarkdown(KeyboardMouseRows());
    EXPECT_EQ(table, expected) << "docs/manual.md must hold, under the heading \""
                               << kManualHeading.toStdString()
                               << "\", the table of keys the program has. Replace the table there with the "
                                  "lines below and build again:\n"
                               << expected.toStdString();
}

} // namespace
