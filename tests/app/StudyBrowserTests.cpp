// The study browser: rows built from the catalogue, their order, labels and looks, the
// keys and the mouse, and opening a series through whoever opens documents.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "app/browser/CDicomDirTreeCtrl.h"
#include "app/browser/LocaleDateTime.h"
#include "catalogue/messages.h"
#include "tests/support/CRecordingUiServices.h"
#include "tests/support/TestFiles.h"

namespace {

// A single zero byte: the files only need to exist, and their content is never read as an image
// here.
const std::uint8_t kFileBytes[] = {0};

// An index with three patients out of order (one in lower case), a patient whose study
// has no series, a series without a label and one whose images are all missing.
class StudyBrowser : public ::testing::Test {
protected:
    // The index refers to files in the temporary folder. Series 1.1 has two existing files, 1.2
    // and 3.1 have one each, and 1.3 has only a path that does not exist.
    void SetUp() override {
        m_first = m_files.Write("IM1", kFileBytes).string();
        const std::string second = m_files.Write("IM2", kFileBytes).string();
        // Study S2 of alpha^Bob has no Series element, and series 1.2 has no label text, only its
        // date and time.
        const std::string text =
            "<Media SoftwareRelease=\"R 1.0\">"
            "<Patient>Zeta^Ann"
            "<Study Id=\"S1\" Date=\"2021-03-04\" Time=\"09:00\">Brain"
            "<Series Id=\"1.1\" Date=\"2021-03-04\" Time=\"09:05\">T2 axial<Image>" +
            m_first +
            "</Image>"
            "<Image>" +
            second +
            "</Image></Series>"
            "<Series Id=\"1.2\" Date=\"2021-03-04\" Time=\"09:01\"><Image>" +
            second +
            "</Image></Series>"
            "<Series Id=\"1.3\" Date=\"2021-03-04\" "
            "Time=\"09:20\">Gone<Image>/nonexistent/IM9</Image></Series>"
            "</Study></Patient>"
            "<Patient>alpha^Bob<Study Id=\"S2\" Date=\"2020-01-01\" Time=\"08:00\">Knee</Study></Patient>"
            "<Patient>Mid^Cy<Study Id=\"S3\" Date=\"2019-05-06\" Time=\"07:00\">Spine"
            "<Series Id=\"3.1\" Date=\"2019-05-06\" Time=\"07:10\">Sag<Image>" +
            second +
            "</Image></Series>"
            "</Study></Patient></Media>";
        std::string message;
        CMediaIndexOptions options;
        // The catalogue labels unlabelled series with the same locale formatter the tests use to
        // build their expected labels.
        options.formatDateTime = [](const dcm::AutomationDate& dateTime) {
            return FormatDateTimeLocale(dateTime);
        };
        // ASSERT inside SetUp stops the test when the index fails to parse and reports the
        // reader's message.
        ASSERT_TRUE(m_catalogue.LoadMediaIndexText(text, options, message)) << message;
        // A fixed size keeps the row layout and the scroll range predictable.
        m_tree.resize(300, 400);
        m_tree.BuildTree(m_catalogue);
        // Instead of opening documents, the callback records each path and the wait depth at that
        // moment, so tests can check that the wait cursor is held during the open.
        m_tree.SetOpenDocument([this](const std::string& path) {
            m_opened.push_back(path);
            m_waitDepthWhenOpened = m_ui.WaitDepth();
        });
        // The tree is shown and focused so that key clicks and mouse events reach it.
        m_tree.show();
        m_tree.setFocus();
    }

    // Finds a row by its exact label anywhere in the tree, collapsed children included. It returns
    // null when nothing matches and the first match when several do.
    QTreeWidgetItem* Row(const QString& label) const {
        const auto found = m_tree.findItems(label, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(&m_tree, Qt::Key(key), modifiers);
    }
    // The centre of the row's rectangle, which lands on its label when clicked.
    QPoint LabelCentre(const QTreeWidgetItem* item) const { return m_tree.visualItemRect(item).center(); }

    testsupport::CTempDir m_files;
    std::string m_first;
    CMediaCatalogue m_catalogue;
    CRecordingUiServices m_ui;
    // Declared after m_ui, so the tree is constructed with a UI-services member that already
    // exists; members are built in declaration order.
    CDicomDirTreeCtrl m_tree{m_ui};
    std::vector<std::string> m_opened;
    // Stays -1 until the callback runs.
    int m_waitDepthWhenOpened = -1;
};

TEST_F(StudyBrowser, ShowsOnlyPatientsInCaseInsensitiveOrderAtFirst) {
    // Only the top-level rows are visible, sorted without regard to case, so "alpha" comes before
    // "Mid" and "Zeta". The first row is current.
    EXPECT_EQ(m_tree.VisibleLabels(), (QStringList{"alpha^Bob", "Mid^Cy", "Zeta^Ann"}));
    ASSERT_NE(m_tree.currentItem(), nullptr);
    EXPECT_EQ(m_tree.currentItem()->text(0), "alpha^Bob");
}

TEST_F(StudyBrowser, PatientsAreBoldAndLabelsBlue) {
    const QTreeWidgetItem* patient = Row("Zeta^Ann");
    const QTreeWidgetItem* study = Row("Brain");
    ASSERT_TRUE(patient && study);
    EXPECT_TRUE(patient->font(0).bold());
    EXPECT_FALSE(study->font(0).bold());
    // Blue applies to both patient and study rows.
    for (const QTreeWidgetItem* item : {patient, study})
        EXPECT_EQ(item->foreground(0).color(), QColor(0, 0, 255));
}

TEST_F(StudyBrowser, ExpandingShowsStudiesCollapsedThenSeriesInTimeOrder) {
    Row("Zeta^Ann")->setExpanded(true);
    // Expanding a patient shows its study but leaves that study collapsed.
    EXPECT_EQ(m_tree.VisibleLabels(), (QStringList{"alpha^Bob", "Mid^Cy", "Zeta^Ann", "Brain"}));
    Row("Brain")->setExpanded(true);
    // The unlabelled series (09:01) carries its date-time and comes first; the series whose
    // files are all missing still has its row.
    const QString unlabelled =
        QString::fromStdString(FormatDateTimeLocale(dcm::AutomationDate::FromParts(2021, 3, 4, 9, 1)));
    // Series are ordered by time, not by their order in the index: 09:01 (unlabelled), 09:05 T2
    // axial, 09:20 Gone.
    EXPECT_EQ(m_tree.VisibleLabels(),
              (QStringList{"alpha^Bob", "Mid^Cy", "Zeta^Ann", "Brain", unlabelled, "T2 axial", "Gone"}));
}

TEST_F(StudyBrowser, AStudyWithoutSeriesHasNoExpansionBox) {
    Row("alpha^Bob")->setExpanded(true);
    const QTreeWidgetItem* knee = Row("Knee");
    ASSERT_NE(knee, nullptr);
    // The study has no child rows and so no expansion box. Expanding the patient shows Knee with
    // nothing beneath it.
    EXPECT_EQ(knee->childCount(), 0);
    EXPECT_EQ(m_tree.VisibleLabels(), (QStringList{"alpha^Bob", "Knee", "Mid^Cy", "Zeta^Ann"}));
}

TEST_F(StudyBrowser, EnterAndSpaceRightAfterStartToggleTheFirstPatient) {
    // Right after start the current row is the first patient, so Return and Space act on it.
    // Toggling a patient never opens a document.
    Key(Qt::Key_Return);
    EXPECT_TRUE(Row("alpha^Bob")->isExpanded());
    Key(Qt::Key_Space);
    EXPECT_FALSE(Row("alpha^Bob")->isExpanded());
    EXPECT_TRUE(m_opened.empty());
}

TEST_F(StudyBrowser, OpeningASeriesHandsOverItsFirstImageUnderTheWaitCursor) {
    Row("Zeta^Ann")->setExpanded(true);
    Row("Brain")->setExpanded(true);
    const QStringList before = m_tree.VisibleLabels();
    m_tree.setCurrentItem(Row("T2 axial"));
    // Key_Enter opens the series just as Return would, and the callback receives the path of the
    // series' first image.
    Key(Qt::Key_Enter);
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(m_opened[0], m_first);
    // A depth of 1 inside the callback shows the wait cursor is held during the open; a depth of 0
    // afterwards shows it has been released.
    EXPECT_EQ(m_waitDepthWhenOpened, 1);
    EXPECT_EQ(m_ui.WaitDepth(), 0);
    // Opening a series leaves the set of shown rows unchanged.
    EXPECT_EQ(m_tree.VisibleLabels(), before);

    // A double click on the label does the same (once the expansions' clicks are over);
    // one without images does nothing.
    QApplication::processEvents();
    QTest::mouseDClick(m_tree.viewport(), Qt::LeftButton, {}, LabelCentre(Row("T2 axial")));
    EXPECT_EQ(m_opened.size(), 2u);
    m_tree.setCurrentItem(Row("Gone"));
    Key(Qt::Key_Return);
    // Gone's only image does not exist, so nothing opens. The wait cursor was shown twice in
    // total, once for each of the two opens that happened.
    EXPECT_EQ(m_opened.size(), 2u);
    EXPECT_EQ(m_ui.WaitCursorsShown(), 2);
}

TEST_F(StudyBrowser, DoubleClickOnAPatientTogglesIt) {
    // A double click on a patient expands it and makes it the current row.
    QTest::mouseDClick(m_tree.viewport(), Qt::LeftButton, {}, LabelCentre(Row("Mid^Cy")));
    EXPECT_TRUE(Row("Mid^Cy")->isExpanded());
    EXPECT_EQ(m_tree.currentItem(), Row("Mid^Cy"));
}

TEST_F(StudyBrowser, CollapsingMovesTheCurrentNodeUpAndForgetsInnerExpansion) {
    Row("Zeta^Ann")->setExpanded(true);
    Row("Brain")->setExpanded(true);
    m_tree.setCurrentItem(Row("T2 axial"));
    // Collapsing an ancestor of the current row moves the current row up to the collapsed one. It
    // also clears the study's expansion, so re-expanding the patient shows Brain collapsed.
    Row("Zeta^Ann")->setExpanded(false);
    EXPECT_EQ(m_tree.currentItem(), Row("Zeta^Ann"));
    EXPECT_FALSE(Row("Brain")->isExpanded());
    Row("Zeta^Ann")->setExpanded(true);
    EXPECT_EQ(m_tree.VisibleLabels(), (QStringList{"alpha^Bob", "Mid^Cy", "Zeta^Ann", "Brain"}));
}

TEST_F(StudyBrowser, UpAndDownMoveAndSelectPageKeysStopAtTheEnds) {
    // Down moves the current row and the selection together.
    Key(Qt::Key_Down);
    EXPECT_EQ(m_tree.currentItem(), Row("Mid^Cy"));
    EXPECT_EQ(m_tree.selectedItems(), QList<QTreeWidgetItem*>{Row("Mid^Cy")});
    Key(Qt::Key_Down);
    // There are three rows, so two presses of Down already reach the last one.
    Key(Qt::Key_Down); // past the last row: stays
    EXPECT_EQ(m_tree.currentItem(), Row("Zeta^Ann"));
    Key(Qt::Key_Up);
    EXPECT_EQ(m_tree.currentItem(), Row("Mid^Cy"));
    // With only three rows, PageUp and PageDown go to the first and last row and stay there when
    // repeated.
    Key(Qt::Key_PageUp);
    EXPECT_EQ(m_tree.currentItem(), Row("alpha^Bob"));
    Key(Qt::Key_PageUp);
    EXPECT_EQ(m_tree.currentItem(), Row("alpha^Bob"));
    Key(Qt::Key_PageDown);
    EXPECT_EQ(m_tree.currentItem(), Row("Zeta^Ann"));
}

TEST_F(StudyBrowser, CtrlTogglesAndShiftSelectsARange) {
    QTest::mouseClick(m_tree.viewport(), Qt::LeftButton, {}, LabelCentre(Row("alpha^Bob")));
    // Shift extends the selection from alpha^Bob to Zeta^Ann, taking all three rows. Control then
    // toggles Mid^Cy off, leaving two selected.
    QTest::mouseClick(m_tree.viewport(), Qt::LeftButton, Qt::ShiftModifier, LabelCentre(Row("Zeta^Ann")));
    EXPECT_EQ(m_tree.selectedItems().size(), 3);
    QTest::mouseClick(m_tree.viewport(), Qt::LeftButton, Qt::ControlModifier, LabelCentre(Row("Mid^Cy")));
    EXPECT_EQ(m_tree.selectedItems().size(), 2);
    EXPECT_FALSE(Row("Mid^Cy")->isSelected());
}

TEST_F(StudyBrowser, WheelScrollsOneRowPerNotchAddingUpSmallSteps) {
    // With every row expanded there are more rows than a 60-pixel height shows, which the
    // scroll-range check below confirms.
    for (QTreeWidgetItem* item :
         {Row("Zeta^Ann"), Row("Brain"), Row("Mid^Cy"), Row("Spine"), Row("alpha^Bob")})
        item->setExpanded(true);
    m_tree.resize(300, 60); // a few rows fit
    QApplication::processEvents();
    ASSERT_GT(m_tree.verticalScrollBar()->maximum(), 2);
    auto wheel = [this](int delta) {
        // The angle delta is vertical, with 120 as one notch and a negative value scrolling down.
        QWheelEvent event(QPointF(10, 10), m_tree.viewport()->mapToGlobal(QPointF(10, 10)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_tree.viewport(), &event);
    };
    wheel(-120);
    EXPECT_EQ(m_tree.verticalScrollBar()->value(), 1);
    // Two steps of 40 add up to 80, short of a notch, so the value stays at 1. The third step
    // brings the sum to 120 and moves one row. Then +240 is two notches up, taking the value from
    // 2 to 0.
    wheel(-40);
    wheel(-40);
    EXPECT_EQ(m_tree.verticalScrollBar()->value(), 1);
    wheel(-40);
    EXPECT_EQ(m_tree.verticalScrollBar()->value(), 2);
    wheel(240);
    EXPECT_EQ(m_tree.verticalScrollBar()->value(), 0);
}

TEST(StudyBrowserCreation, AnIndexThatCannotBeReadFailsWithTheReadersMessage) {
    const testsupport::CTempDir folder;
    CRecordingUiServices ui;
    CDicomDirTreeCtrl tree(ui);
    CMediaCatalogue catalogue;
    // The folder is empty, so this index file does not exist.
    const auto path = folder.Path() / "PIXRA.XML";
    // Create fails on the missing file, shows the reader's message as an error and leaves the tree
    // without rows.
    EXPECT_FALSE(tree.Create(catalogue, path, {}));
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].text, "Error: opening source file \"" + path.string() + "\".");
    EXPECT_EQ(ui.Messages()[0].icon, MessageIcon::Error);
    EXPECT_EQ(tree.topLevelItemCount(), 0);
}

// Each case gives a locale, the date-time parts, a fragment the formatted text must contain, and
// whether a time is shown.
struct LocaleCase {
    const char* locale;
    dcm::DateTimeParts parts;
    const char* contains; // the locale's own separators vary between data versions
    bool hasTime;
};

TEST(SeriesLabels, FollowTheLocaleWithSecondsAndNoTimeAtMidnight) {
    // In de_DE, midnight with zero seconds shows the date alone. In en_US, 00:00:01 still shows a
    // time because a seconds part is nonzero, in 12-hour form as 12:00:01.
    const LocaleCase cases[] = {
        {"de_DE", {2021, 3, 4, 9, 5, 7}, "04.03.21 09:05:07", true},
        {"de_DE", {2021, 3, 4, 0, 0, 0}, "04.03.21", false},
        {"en_US", {2021, 3, 4, 15, 5, 0}, "3/4/21 3:05:00", true},
        {"en_US", {2021, 3, 4, 0, 0, 1}, "3/4/21 12:00:01", true},
    };
    for (const auto& c : cases) {
        const std::string text =
            FormatDateTimeLocale(dcm::AutomationDate::FromParts(c.parts), QLocale(c.locale));
        EXPECT_NE(text.find(c.contains), std::string::npos) << c.locale << ": " << text;
        // A colon in the text is taken as the sign that a time is shown.
        EXPECT_EQ(text.find(':') != std::string::npos, c.hasTime) << text;
    }
    dcm::AutomationDate invalid;
    invalid.valid = false;
    // An invalid date-time gives the catalogue's fixed invalid text, whatever the locale.
    EXPECT_EQ(FormatDateTimeLocale(invalid, QLocale("de_DE")), catalogue::msg::kInvalidDateTime);
}

} // namespace
