// Series opened from the study tree into real series windows through the document
// template, and start-up under a language whose numbers take a decimal comma.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QTest>

#include "app/CChildFrame.h"
#include "app/CMainFrame.h"
#include "app/CPixraDocTemplate.h"
#include "app/browser/CDicomDirTreeCtrl.h"
#include "dcm/CDicomImage.h"
#include "display/CPixraDoc.h"
#include "display/overlay/CLayoutEngine.h"
#include "display/widgets/CPixraScoutView.h"
#include "display/widgets/CPixraView.h"
#include "tests/app/AppFixtures.h"
#include "tests/support/CRecordingUiServices.h"
#include "tests/support/CommaLocale.h"

namespace {

class SeriesFromTree : public ::testing::Test {
protected:
    void SetUp() override { Start(); }

    void Start() {
        ASSERT_TRUE(m_app.InitInstance(m_medium.Options()));
        m_ui.Clear();
        m_frame = m_app.MainFrame();
        m_frame->resize(1200, 800);
        m_frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame));
    }

    // The n-th series row of the tree, top to bottom with every node expanded.
    QTreeWidgetItem* SeriesRow(int n) const {
        CDicomDirTreeCtrl* tree = m_frame->StudyBrowser();
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->type() == CDicomDirTreeCtrl::kSeriesNode && n-- == 0)
                return *it;
        return nullptr;
    }

    // Shows the row (expanding its patient and study) and double-clicks its label.
    void DoubleClick(QTreeWidgetItem* row) {
        CDicomDirTreeCtrl* tree = m_frame->StudyBrowser();
        for (QTreeWidgetItem* up = row->parent(); up; up = up->parent())
            up->setExpanded(true);
        tree->scrollToItem(row);
        // The expansions' own clicks are over once the queued events ran.
        QCoreApplication::processEvents();
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(row).center());
    }

    // The series window of the n-th window opened, its series fully read.
    CChildFrame* Loaded(int n) const {
        const auto windows = m_frame->SeriesWindows();
        if (n >= windows.size())
            return nullptr;
        auto* child = qobject_cast<CChildFrame*>(windows[n]);
        if (child) {
            child->GetDocument().WaitForLoad();
            QCoreApplication::processEvents();
        }
        return child;
    }

    static std::string SeriesUidOf(const QTreeWidgetItem* row) {
        dcm::CDicomImage image;
        const std::string path =
            row->data(0, CDicomDirTreeCtrl::kFirstImagePathRole).toString().toStdString();
        return image.LoadFile(path) ? image.GetSeriesInstanceUID() : std::string();
    }

    apptest::CTestMedium m_medium;
    CRecordingUiServices m_ui;
    CPixraApp m_app{m_ui};
    CMainFrame* m_frame = nullptr;
};

TEST_F(SeriesFromTree, ADoubleClickOpensTheSeriesInAWindowShowingItsFirstImage) {
    QTreeWidgetItem* row = SeriesRow(0);
    ASSERT_NE(row, nullptr);
    DoubleClick(row);

    CChildFrame* child = Loaded(0);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(m_frame->SeriesWindows().size(), 1);
    EXPECT_EQ(m_frame->ActiveSeriesWindow(), child);
    EXPECT_EQ(m_frame->CurrentMenuId(), 130);
    EXPECT_EQ(child->GetDocument().GetImageCount(), 3);
    EXPECT_EQ(child->ImageIndexAt(0, 0), 0);
    CPixraView* view = child->GetActiveView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->ShowsImage());
    EXPECT_EQ(view->GetCurrentDicomImage()->GetSeriesInstanceUID(), SeriesUidOf(row));
    // Its four scout views are in the Scout bar, which shows while the window is active.
    ASSERT_EQ(child->ScoutViews().size(), 4u);
    for (const auto& scout : child->ScoutViews())
        EXPECT_NE(qobject_cast<CPixraScoutView*>(scout.data()), nullptr);
    EXPECT_TRUE(m_frame->IsScoutBarVisible());
    // The window fills the area as it appears (its first image is not kept waiting for
    // the delayed arrangement), and the wait cursor has ended.
    EXPECT_EQ(child->geometry(), m_frame->MdiArea()->viewport()->rect());
    EXPECT_EQ(m_ui.WaitDepth(), 0);
    EXPECT_TRUE(m_ui.Messages().empty());
}

TEST_F(SeriesFromTree, AnOpenSeriesIsActivatedAndAnotherOpensBesideIt) {
    DoubleClick(SeriesRow(0));
    DoubleClick(SeriesRow(1));
    CChildFrame* first = Loaded(0);
    CChildFrame* second = Loaded(1);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->GetDocument().GetImage(0)->image().GetSeriesInstanceUID(),
              second->GetDocument().GetImage(0)->image().GetSeriesInstanceUID());
    EXPECT_EQ(m_frame->ActiveSeriesWindow(), second);

    // The first series again: its window comes forward, no third window opens.
    DoubleClick(SeriesRow(0));
    EXPECT_EQ(m_frame->SeriesWindows().size(), 2);
    EXPECT_EQ(m_frame->ActiveSeriesWindow(), first);

    // Side by side in the order they were opened, equal widths, full height.
    QTest::qWait(CMainFrame::kArrangeDelayMs + 50);
    const QRect area = m_frame->MdiArea()->viewport()->rect();
    EXPECT_EQ(first->geometry(), QRect(0, 0, area.width() / 2, area.height()));
    EXPECT_EQ(second->geometry().left(), area.width() / 2);
    EXPECT_EQ(second->geometry().height(), area.height());

    first->close();
    second->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_frame->CurrentMenuId(), 128);
    EXPECT_TRUE(m_app.DocTemplate().Documents().empty());
    EXPECT_TRUE(m_ui.Messages().empty());
}

std::string Formatted(double value) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

class CommaDecimalLocale : public SeriesFromTree {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        if (!testsupport::UseCommaDecimalCLocale() || Formatted(5.0) != "5,0") {
            std::setlocale(LC_NUMERIC, "C");
            GTEST_SKIP() << "no comma-decimal C locale could be made on this machine";
        }
        Start();
    }
    void TearDown() override {
        std::setlocale(LC_NUMERIC, "C");
        QLocale::setDefault(m_previous);
    }

    const QLocale m_previous;
};

TEST_F(CommaDecimalLocale, StartUpPutsNumbersBackToThePointAndSeriesStillOpen) {
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    EXPECT_EQ(Formatted(5.0), "5.0");
    EXPECT_GT(m_app.dictionary().GetCount(), 1000u);
    EXPECT_FALSE(m_app.layoutText().empty());

    DoubleClick(SeriesRow(0));
    CChildFrame* child = Loaded(0);
    ASSERT_NE(child, nullptr);
    CPixraView* view = child->GetActiveView();
    ASSERT_TRUE(view && view->ShowsImage());
    EXPECT_EQ(view->GetCurrentImageState()->InitialWindow().centre, 2048);
    // The 8 x 8 images are zoomed by a fraction to fit their cell: shown with a point.
    const QString zoom = QString::fromStdString(view->Overlay().GetFieldValue("Zoom_Factor"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]+\\.[0-9]+$")).match(zoom).hasMatch())
        << zoom.toStdString();
    EXPECT_EQ(view->Overlay().GetFieldValue("Window_Center"), "2048");
    EXPECT_TRUE(m_ui.Messages().empty());
}

} // namespace
