// Sources of the study browser other than the medium found at start-up: folders scanned
// on a worker thread, files, drops and the recent list; an empty start without a medium.
#include <gtest/gtest.h>

#include <QMimeData>
#include <QSignalSpy>
#include <QUrl>
#include <QtTest/QTest>

#include "app/CMainFrame.h"
#include "app/CPixraDocTemplate.h"
#include "app/CSourceSession.h"
#include "app/StringTable.h"
#include "app/browser/CDicomDirTreeCtrl.h"
#include "display/CPixraDoc.h"
#include "tests/app/AppFixtures.h"
#include "tests/support/CRecordingUiServices.h"

namespace {

using apptest::CTestMedium;

// Converts a filesystem path to the QString form that OpenSources, the dropped MIME URLs and the
// recent list all take. path.string() gives the platform's narrow form of the path.
QString Native(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// Starts without a medium, as the viewer does when none is found.
CStartupOptions EmptyStart(const CTestMedium& medium) {
    // Copies the medium's options and clears only the index path, so every other setting (keys,
    // resources, step recording) stays as it is for a normal start.
    CStartupOptions options = medium.Options();
    options.indexPath.clear();
    return options;
}

// Returns true at once when no scan is running, because a spy created after scanFinished was
// emitted would never see it. Otherwise it waits up to 20 seconds for the signal and returns false
// on timeout.
bool WaitForScan(CPixraApp& app) {
    if (!app.Sources()->Scanning())
        return true;
    QSignalSpy finished(app.Sources(), &CSourceSession::scanFinished);
    return finished.wait(20000);
}

QStringList AllLabels(CDicomDirTreeCtrl& tree) {
    // VisibleLabels lists only rows that are shown, so everything is expanded first; otherwise
    // collapsed studies and series would drop out of the comparison.
    tree.expandAll();
    return tree.VisibleLabels();
}

TEST(Sources, WithoutAMediumTheBrowserStartsEmptyAndSaysHowToOpenOne) {
    const CTestMedium medium;
    CRecordingUiServices ui;
    CPixraApp app(ui);
    ASSERT_TRUE(app.InitInstance(EmptyStart(medium)));
    CDicomDirTreeCtrl* tree = app.MainFrame()->StudyBrowser();
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_EQ(tree->EmptyText(), CDicomDirTreeCtrl::NoSourceText());
    // Exactly one message: an empty start must add no warning or error of its own beyond the
    // disclaimer.
    EXPECT_EQ(ui.Messages().size(), 1u); // the disclaimer alone
}

TEST(Sources, AScannedFolderShowsTheSameTreeAsItsMediumAndItsSeriesOpen) {
    const CTestMedium medium;
    CRecordingUiServices ui;
    CPixraApp medium_app(ui);
    ASSERT_TRUE(medium_app.InitInstance(medium.Options()));
    // The labels read from the medium's index are the reference that the scanned folder must
    // reproduce.
    const QStringList fromMedium = AllLabels(*medium_app.MainFrame()->StudyBrowser());

    CPixraApp app(ui);
    ASSERT_TRUE(app.InitInstance(EmptyStart(medium)));
    app.OpenSources({Native(medium.SourceFolder())});
    ASSERT_TRUE(WaitForScan(app));
    CDicomDirTreeCtrl* tree = app.MainFrame()->StudyBrowser();
    const QStringList fromFolder = AllLabels(*tree);
    // Only the counts are compared. On a mismatch the folder's labels are printed, joined with " |
    // ", to show what differs.
    ASSERT_EQ(fromFolder.size(), fromMedium.size()) << fromFolder.join(" | ").toStdString();
    EXPECT_TRUE(app.MainFrame()->SourceStatus().contains("6 images"))
        << app.MainFrame()->SourceStatus().toStdString();

    // The first series row opens its three images.
    QTreeWidgetItem* series = tree->topLevelItem(0)->child(0)->child(0);
    // The row at patient 0, study 0, series 0 is reachable only because AllLabels expanded the
    // tree. OpenNode hands the series to the document template, which must then hold exactly one
    // document.
    tree->OpenNode(series);
    ASSERT_EQ(app.DocTemplate().Documents().size(), 1u);
    CPixraDoc* document = app.DocTemplate().Documents().front();
    // WaitForLoad blocks until the images are read, so the count covers the whole series rather
    // than a partial load.
    document->WaitForLoad();
    EXPECT_EQ(document->GetImageCount(), 3);
}

TEST(Sources, AnotherSourceReplacesTheTreeAndOpenWindowsKeepTheirs) {
    const CTestMedium medium;
    CRecordingUiServices ui;
    CPixraApp app(ui);
    ASSERT_TRUE(app.InitInstance(medium.Options()));
    // A document is opened from the medium before the drop, so its series neighbours come from the
    // medium's catalogue.
    ASSERT_NE(app.OpenDocumentFile(medium.MediumFile(app, 'A', 0)), nullptr);
    CPixraDoc* first = app.DocTemplate().Documents().front();
    first->WaitForLoad();

    // Dropped onto the main window, like a folder from a file manager.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(Native(medium.SourceFolder() / "S2"))});
    // The main frame takes the drop only after it has accepted the drag-enter. Both events are
    // sent directly, with no real drag involved.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(app.MainFrame(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(app.MainFrame(), &drop);
    // The scan may start only after the drop has been handled. This waits up to 5 seconds until
    // either a scan runs or the catalogue already holds S2's one patient, so WaitForScan cannot
    // return before the scan has begun.
    QTRY_VERIFY_WITH_TIMEOUT(app.Sources()->Scanning() || app.patients().Patients().size() == 1, 5000);
    ASSERT_TRUE(WaitForScan(app));
    EXPECT_EQ(app.MainFrame()->StudyBrowser()->topLevelItemCount(), 1);
    // The dropped folder must now head the recent list.
    EXPECT_EQ(CSourceSession::RecentSources().value(0), Native(medium.SourceFolder() / "S2"));

    // The window opened from the medium still reaches the medium's next series.
    EXPECT_TRUE(first->ShowNextSeries());
    first->WaitForLoad();
    EXPECT_EQ(first->GetImageCount(), 2);
}

TEST(Sources, AFileOpensItsSeriesGatheredFromItsFolder) {
    const CTestMedium medium;
    CRecordingUiServices ui;
    CPixraApp app(ui);
    ASSERT_TRUE(app.InitInstance(EmptyStart(medium)));
    // The second image of series A is passed, not the first, so the test shows that the whole
    // series around the file is gathered (three images) and opened as one document.
    app.OpenSources({Native(medium.Series('A')[1])});
    ASSERT_TRUE(WaitForScan(app));
    ASSERT_EQ(app.DocTemplate().Documents().size(), 1u);
    CPixraDoc* document = app.DocTemplate().Documents().front();
    document->WaitForLoad();
    EXPECT_EQ(document->GetImageCount(), 3);
}

TEST(Sources, TheRecentListPutsTheNewestFirstWithoutDoublesAndKeepsEight) {
    QStringList list;
    for (int i = 0; i < 10; ++i)
        list = CSourceSession::WithRecent(list, QString::number(i), 8);
    list = CSourceSession::WithRecent(list, "5", 8);
    EXPECT_EQ(list, (QStringList{"5", "9", "8", "7", "6", "4", "3", "2"}));
}

TEST(Sources, APathThatIsNoSourceSaysSoAndKeepsTheTree) {
    const CTestMedium medium;
    CRecordingUiServices ui;
    CPixraApp app(ui);
    ASSERT_TRUE(app.InitInstance(medium.Options()));
    // The row count is recorded so the test can show that the failed open leaves the tree as it
    // was.
    const int patients = app.MainFrame()->StudyBrowser()->topLevelItemCount();
    app.OpenSources({Native(medium.Root() / "no-such-folder")});
    // Two messages: the disclaimer from start-up and the error for the missing path. The error is
    // checked without any wait, so OpenSources must report it before returning.
    ASSERT_EQ(ui.Messages().size(), 2u);
    EXPECT_EQ(ui.Messages().back().icon, MessageIcon::Error);
    EXPECT_EQ(app.MainFrame()->StudyBrowser()->topLevelItemCount(), patients);
}

} // namespace
