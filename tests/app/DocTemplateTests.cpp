// The document template: a file of an open series activates its window instead of
// opening the series twice; files that cannot make a series open nothing.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include "app/CMainFrame.h"
#include "app/CPixraDocTemplate.h"
#include "app/CQueuedDelivery.h"
#include "app/StringTable.h"
#include "authoring/CDicomWriter.h"
#include "display/CPixraDoc.h"
#include "tests/app/AppFixtures.h"
#include "tests/document/DocumentTestSupport.h"
#include "tests/document/SeriesFixtures.h"
#include "tests/support/CRecordingUiServices.h"

namespace {

// A series window that only owns its document, so the template is tested on its own.
class CStandInFrame final : public QMdiSubWindow {
public:
    CStandInFrame(std::unique_ptr<CPixraDoc> document, std::unique_ptr<CQueuedDelivery> delivery)
        : m_document(std::move(document)), m_delivery(std::move(delivery)) {
        setWidget(new QWidget);
        setAttribute(Qt::WA_DeleteOnClose);
    }

private:
    std::unique_ptr<CPixraDoc> m_document;
    std::unique_ptr<CQueuedDelivery> m_delivery; // goes before the document
};

class DocTemplate : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_app.InitInstance(m_medium.Options()));
        m_ui.Clear();
        m_frame = m_app.MainFrame();
        m_frame->resize(1000, 700);
        m_frame->show();
        m_app.DocTemplate().SetFrameFactory(
            [this](std::unique_ptr<CPixraDoc> document,
                   std::unique_ptr<CQueuedDelivery> delivery) -> QMdiSubWindow* {
                auto* frame = new CStandInFrame(std::move(document), std::move(delivery));
                m_frame->AddSeriesWindow(frame);
                ++m_framesMade;
                return frame;
            });
        for (auto& document : m_app.DocTemplate().Documents())
            document->WaitForLoad();
    }
    QMdiSubWindow* Open(const std::filesystem::path& path) {
        QMdiSubWindow* frame = m_app.OpenDocumentFile(path);
        for (CPixraDoc* document : m_app.DocTemplate().Documents())
            document->WaitForLoad();
        return frame;
    }

    apptest::CTestMedium m_medium;
    CRecordingUiServices m_ui;
    CPixraApp m_app{m_ui};
    CMainFrame* m_frame = nullptr;
    int m_framesMade = 0;
};

TEST_F(DocTemplate, ASecondFileOfAnOpenSeriesActivatesItsWindow) {
    QMdiSubWindow* a = Open(m_medium.MediumFile(m_app, 'A', 0));
    QMdiSubWindow* b = Open(m_medium.MediumFile(m_app, 'B', 0));
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(m_frame->MdiArea()->activeSubWindow(), b);
    ASSERT_EQ(m_app.DocTemplate().Documents().size(), 2u);
    EXPECT_EQ(m_app.DocTemplate().Documents()[0]->GetImageCount(), 3);

    a->showMinimized();
    CPixraDoc* matched = nullptr;
    EXPECT_EQ(m_app.DocTemplate().MatchDocType(m_medium.MediumFile(m_app, 'A', 2), matched),
              CPixraDocTemplate::Confidence::yesAlreadyOpen);
    EXPECT_EQ(matched, m_app.DocTemplate().Documents()[0]);
    EXPECT_FALSE(a->isMinimized());
    EXPECT_EQ(m_frame->MdiArea()->activeSubWindow(), a);

    // The source file (outside the medium) of the same series opens no second window either.
    EXPECT_EQ(Open(m_medium.Series('B')[1]), b);
    EXPECT_EQ(m_framesMade, 2);
    EXPECT_TRUE(m_ui.Messages().empty());
}

TEST_F(DocTemplate, OpeningASeriesReadsEachOfItsFilesOnce) {
    documenttest::CReadCounter reads;
    m_app.DocTemplate().SetReadOptions(reads.Options());
    const auto medium = [this](char series, std::size_t n) { return m_medium.MediumFile(m_app, series, n); };
    // The match parses the file; the document and its loader take that image.
    ASSERT_NE(Open(medium('A', 1)), nullptr);
    for (std::size_t n = 0; n < 3; ++n)
        EXPECT_EQ(reads.Reads(medium('A', n)), 1) << n;
    EXPECT_EQ(reads.Total(), 3);
    // A source file the medium lists under another name: it and each listed file once.
    ASSERT_NE(Open(m_medium.Series('B')[0]), nullptr);
    EXPECT_EQ(reads.Reads(m_medium.Series('B')[0]), 1);
    EXPECT_EQ(reads.Reads(medium('B', 0)), 1);
    EXPECT_EQ(reads.Reads(medium('B', 1)), 1);
    EXPECT_EQ(reads.Total(), 6);
    // A file of an open series is read by the match alone.
    ASSERT_NE(Open(medium('A', 2)), nullptr);
    EXPECT_EQ(reads.Reads(medium('A', 2)), 2);
    EXPECT_EQ(reads.Total(), 7);
    const auto documents = m_app.DocTemplate().Documents();
    ASSERT_EQ(documents.size(), 2u);
    EXPECT_EQ(documents[0]->GetImageCount(), 3);
    EXPECT_EQ(documents[1]->GetImageCount(), 2);
    EXPECT_TRUE(m_ui.Messages().empty());
    m_app.DocTemplate().SetReadOptions({});
}

TEST_F(DocTemplate, AClosedSeriesOpensAgain) {
    QMdiSubWindow* a = Open(m_medium.MediumFile(m_app, 'A', 0));
    a->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(m_app.DocTemplate().Documents().empty());
    EXPECT_NE(Open(m_medium.MediumFile(m_app, 'A', 1)), nullptr);
    EXPECT_EQ(m_framesMade, 2);
}

TEST_F(DocTemplate, FilesThatMakeNoSeriesOpenNothingAndSaySo) {
    const testsupport::CTempDir scratch;
    const std::uint8_t text[] = {'h', 'e', 'l', 'l', 'o'};
    // Only the file meta group: it reads, but holds no Series Instance UID.
    authoring::FileOptions options;
    options.sopInstanceUid = "1.2.3";
    auto metaOnly =
        authoring::WriteDicomFile(authoring::CDataSetBuilder(), authoring::Syntax::ExplicitLittle, options);
    const auto cut = scratch.Write("CUT", metaOnly);
    for (const auto& path : {scratch.Write("TEXT", text), cut}) {
        m_ui.Clear();
        {
            const CWaitCursor wait(m_ui);
            EXPECT_EQ(Open(path), nullptr) << path;
        }
        ASSERT_EQ(m_ui.Messages().size(), 1u) << path;
        EXPECT_EQ(m_ui.Messages()[0].text, strings::kFailedToOpen);
        EXPECT_EQ(m_ui.WaitDepth(), 0);
    }
    EXPECT_EQ(m_framesMade, 0);
    EXPECT_TRUE(m_frame->SeriesWindows().isEmpty());
}

TEST_F(DocTemplate, UnreadableSavedGraphicsAreReportedOnceForEachSeriesTheWindowShows) {
    documenttest::CTestSeriesMedium series;
    documenttest::ImageSpec broken;
    broken.unreadableGraphics = true;
    const auto first = series.AddSeries("1.1", {broken, {}, broken});
    series.AddSeries("1.2", {{}, broken});
    m_app.DocTemplate().SetDocumentFactory(
        [&] { return std::make_unique<CPixraDoc>(&series.Catalogue(), m_ui); });
    const CRecordingUiServices::Message unsupported{strings::kUnsupportedGraphics, MessageIcon::Warning,
                                                    MessageButtons::Ok};
    QMdiSubWindow* frame = Open(first[0]);
    ASSERT_NE(frame, nullptr);
    // The first image's report waited for the window; the third image's made no second.
    EXPECT_EQ(m_ui.Messages(), (std::vector{unsupported}));
    // The next series reports when its second image arrives.
    CPixraDoc* document = m_app.DocTemplate().Documents().at(0);
    ASSERT_TRUE(document->ShowNextSeries());
    EXPECT_EQ(m_ui.Messages().size(), 1u);
    document->WaitForLoad();
    EXPECT_EQ(m_ui.Messages(), (std::vector{unsupported, unsupported}));
    frame->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
