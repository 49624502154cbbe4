// The viewer while its medium fails: the series window keeps what it read and says so
// once, the study browser goes on opening series (or saying it cannot), and once the
// medium is back a series opens as before.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTreeWidgetItemIterator>

#include "app/CChildFrame.h"
#include "app/CMainFrame.h"
#include "app/CPixraDocTemplate.h"
#include "app/StringTable.h"
#include "app/browser/CDicomDirTreeCtrl.h"
#include "display/CPixraDoc.h"
#include "tests/app/AppFixtures.h"
#include "tests/support/CFaultyFileReader.h"
#include "tests/support/CRecordingUiServices.h"

namespace {

class MediumFaults : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_app.InitInstance(m_medium.Options()));
        m_ui.Clear();
        m_frame = m_app.MainFrame();
        m_frame->resize(1000, 700);
        m_frame->show();
        CSeriesLoaderOptions options;
        options.reader = m_reader;
        m_app.DocTemplate().SetReadOptions(options);
    }
    void TearDown() override { m_app.DocTemplate().SetReadOptions({}); }

    // The series' row of the study browser chosen and Enter pressed, as a person opens it;
    // answers once its window (if any) has loaded.
    CChildFrame* OpenRow(int series) {
        CDicomDirTreeCtrl* tree = m_frame->StudyBrowser();
        std::vector<QTreeWidgetItem*> rows;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            (*it)->setExpanded(true);
            if ((*it)->type() == CDicomDirTreeCtrl::kSeriesNode)
                rows.push_back(*it);
        }
        EXPECT_LT(series, static_cast<int>(rows.size()));
        if (series >= static_cast<int>(rows.size()))
            return nullptr;
        const auto before = m_frame->SeriesWindows().size();
        tree->setCurrentItem(rows[static_cast<std::size_t>(series)]);
        QTest::keyClick(tree, Qt::Key_Return);
        for (CPixraDoc* document : m_app.DocTemplate().Documents())
            EXPECT_TRUE(QTest::qWaitFor([&] { return !document->IsLoading(); }, 10000));
        const auto windows = m_frame->SeriesWindows();
        return windows.size() > before ? qobject_cast<CChildFrame*>(m_frame->MdiArea()->activeSubWindow())
                                       : nullptr;
    }

    apptest::CTestMedium m_medium;
    CRecordingUiServices m_ui;
    CPixraApp m_app{m_ui};
    CMainFrame* m_frame = nullptr;
    std::shared_ptr<CFaultyFileReader> m_reader = std::make_shared<CFaultyFileReader>();
};

TEST_F(MediumFaults, TheBrowserStaysUsableWhileTheMediumIsGoneAndAfterItIsBack) {
    // The disc goes while the first series loads, after its first file.
    const std::string second = m_medium.MediumFile(m_app, 'A', 1);
    m_reader->Strike(FileFault::MediumGone, second);
    CChildFrame* first = OpenRow(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetDocument().GetImageCount(), 1);
    ASSERT_EQ(m_ui.Messages().size(), 1u);
    EXPECT_EQ(m_ui.Messages()[0].icon, MessageIcon::Warning);
    EXPECT_EQ(m_ui.Messages()[0].text, "2 of 3 files of the series could not be read; the window shows the "
                                       "others. The first is \"" +
                                           second + "\": it cannot be opened.");

    // Another series cannot be read now: that is said, and nothing else changes.
    EXPECT_EQ(OpenRow(1), nullptr);
    ASSERT_EQ(m_ui.Messages().size(), 2u);
    EXPECT_EQ(m_ui.Messages()[1].text, strings::kFailedToOpen);
    EXPECT_EQ(m_frame->SeriesWindows().size(), 1);
    EXPECT_EQ(first->GetDocument().GetImageCount(), 1);

    // The disc is back: the series opens whole, and so does the first one closed and opened again.
    m_reader->Restore();
    CChildFrame* next = OpenRow(1);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetDocument().GetImageCount(), 2);
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    CChildFrame* again = OpenRow(0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetDocument().GetImageCount(), 3);
    EXPECT_EQ(m_ui.Messages().size(), 2u);
}

} // namespace
