// The start-up probe the benchmark times a whole process with: it answers message boxes
// and reports the study tree's first paint, once.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

#include "app/CMainFrame.h"
#include "app/CStartupProbe.h"
#include "app/browser/CDicomDirTreeCtrl.h"
#include "tests/app/AppFixtures.h"
#include "tests/support/CRecordingUiServices.h"

namespace {

TEST(StartupProbe, AnswersAMessageBoxWithItsButton) {
    CStartupProbe probe([] {});
    QMessageBox box(QMessageBox::Warning, "Pixra", "read this", QMessageBox::Ok);
    // Without the probe the box would wait: it gives up after two seconds, and says so.
    QTimer::singleShot(2000, &box, [&box] { box.done(-2); });
    EXPECT_EQ(box.exec(), QMessageBox::Ok);
    EXPECT_FALSE(probe.Fired());
}

TEST(StartupProbe, ReportsTheFirstPaintOfTheStudyTreeOnce) {
    const apptest::CTestMedium medium;
    int reports = 0;
    CStartupProbe probe([&reports] { ++reports; });
    CRecordingUiServices ui;
    CPixraApp app(ui);
    CStartupOptions options = medium.Options();
    options.show = true; // as the program starts: the main window shown, the tree painted
    ASSERT_TRUE(app.InitInstance(options));
    QElapsedTimer waited;
    waited.start();
    while (reports == 0 && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(probe.Fired());
    app.MainFrame()->StudyBrowser()->viewport()->repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(reports, 1);
}

} // namespace
