// The study browser over an archive (a real Orthanc of this test process): the search
// bar's query fills the tree without blocking, a study's series come when it is expanded,
// a series opens from what arrives, and wrong credentials or Cancel end a query cleanly.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "app/CArchiveSession.h"
#include "app/CArchiveSettings.h"
#include "app/browser/CArchiveSearchBar.h"
#include "app/browser/CDicomDirTreeCtrl.h"
#include "authoring/CDicomWriter.h"
#include "catalogue/messages.h"
#include "display/CPixraDoc.h"
#include "tests/dicomweb/COrthancServer.h"
#include "tests/support/CRecordingUiServices.h"

namespace {

using dicomwebtest::COrthancServer;

// DOE^JANE's series go into this study; other patients get this UID with ".9" appended.
constexpr const char* kStudy = "1.2.826.0.1.3680043.9.7433.30.1";

void Upload(const COrthancServer& server, const std::string& patient, const std::string& series,
            int seriesNumber, int images) {
    for (int i = 1; i <= images; ++i) {
        authoring::ImageParams params;
        params.patientName = patient;
        // Both DOE^JANE series share one study UID, so a search for her finds one study holding
        // two series.
        params.studyUid = patient == "DOE^JANE" ? kStudy : std::string(kStudy) + ".9";
        params.seriesUid = series;
        params.seriesNumber = seriesNumber;
        params.imageNumber = i;
        // The SOP instance UIDs follow the series UID and image number, so each uploaded file is
        // distinct.
        params.sopInstanceUid = series + "." + std::to_string(i);
        authoring::FileOptions options;
        options.sopInstanceUid = params.sopInstanceUid;
        std::string error;
        // ASSERT inside a void helper returns only from Upload; the test continues with fewer
        // images.
        ASSERT_TRUE(server.Upload(authoring::WriteDicomFile(authoring::MakeImageDataSet(params),
                                                            authoring::Syntax::ExplicitLittle, options),
                                  error))
            << error;
    }
}

class ArchiveBrowser : public ::testing::Test {
protected:
    // The server holds DOE^JANE with series 1 (3 images) and series 2 (2 images), and ROE^RICHARD
    // with 1 image. The name search and the "(3)" label below depend on these counts.
    void SetUp() override {
        std::string error;
        m_server = COrthancServer::Start(error);
        ASSERT_TRUE(m_server) << error;
        Upload(*m_server, "DOE^JANE", "1.2.826.0.1.3680043.9.7433.31.1", 1, 3);
        Upload(*m_server, "DOE^JANE", "1.2.826.0.1.3680043.9.7433.31.2", 2, 2);
        Upload(*m_server, "ROE^RICHARD", "1.2.826.0.1.3680043.9.7433.31.3", 1, 1);
        // XDG_CACHE_HOME points at the per-test temporary folder, so anything placed under that
        // variable stays out of the user's cache.
        qputenv("XDG_CACHE_HOME", m_cache.path().toUtf8());
        // An environment token would override the stored secret, as the dialog tests show, so it
        // is cleared before each test.
        qunsetenv("PIXRA_ARCHIVE_TOKEN");
        // One Basic archive with the server's URL and user; each test stores the password itself
        // with StorePassword.
        CArchiveSettings::Save({{"Test archive", QString::fromStdString(m_server->DicomWebUrl()),
                                 ArchiveAuthentication::Basic, QString::fromLatin1(COrthancServer::kUser)}});
    }
    void TearDown() override {
        // The secret is forgotten and the archive list emptied, so nothing carries over into the
        // next test.
        CArchiveSettings::ForgetSecret("Test archive");
        CArchiveSettings::Save({});
        qunsetenv("XDG_CACHE_HOME");
    }

    void StorePassword(const QString& password) {
        QString error;
        ASSERT_TRUE(CArchiveSettings::StoreSecret("Test archive", password, error)) << error.toStdString();
    }

    std::unique_ptr<COrthancServer> m_server;
    QTemporaryDir m_cache;
    CRecordingUiServices m_ui;
    // m_ui is declared before m_tree, so it exists when the tree is constructed with it.
    CDicomDirTreeCtrl m_tree{m_ui};
    CArchiveSearchBar m_bar;
    QString m_status;
    std::vector<std::shared_ptr<ISeriesFileSource>> m_opened;
};

TEST_F(ArchiveBrowser, SearchesByNameExpandsAStudyAndOpensASeries) {
    StorePassword(QString::fromLatin1(COrthancServer::kPassword));
    CArchiveSession session(
        m_tree, m_bar, m_ui, [&](std::shared_ptr<ISeriesFileSource> source) { m_opened.push_back(source); },
        [&](const QString& text) { m_status = text; });
    EXPECT_FALSE(m_bar.isHidden());
    m_bar.findChild<QLineEdit*>("SearchPatientName")->setText("DOE*");
    // The spy must exist before Search() so it catches the answer.
    QSignalSpy answered(&session, &CArchiveSession::answered);
    session.Search();
    // The query runs on a worker: the call came back at once.
    EXPECT_TRUE(session.Busy());
    // The wait allows up to 20 seconds for the worker's answer.
    ASSERT_TRUE(answered.wait(20000));
    EXPECT_FALSE(session.Busy());
    ASSERT_EQ(m_tree.topLevelItemCount(), 1) << m_status.toStdString();
    QTreeWidgetItem* patient = m_tree.topLevelItem(0);
    EXPECT_EQ(patient->text(0), "DOE^JANE");
    ASSERT_EQ(patient->childCount(), 1);
    QTreeWidgetItem* study = patient->child(0);
    // No series yet: they are only requested when the study is expanded.
    EXPECT_EQ(study->childCount(), 0);

    EXPECT_EQ(m_status, "1 study found.");
    // Enter or a double click on the study expands it, which asks for its series.
    m_tree.OpenNode(patient);
    m_tree.OpenNode(study);
    EXPECT_TRUE(study->isExpanded());
    ASSERT_TRUE(answered.wait(20000));
    ASSERT_EQ(study->childCount(), 2) << m_status.toStdString();
    // The first series has series number 1 and 3 images, so its label starts with "1" and ends
    // with "(3)".
    EXPECT_TRUE(study->child(0)->text(0).startsWith("1")) << study->child(0)->text(0).toStdString();
    EXPECT_TRUE(study->child(0)->text(0).endsWith("(3)")) << study->child(0)->text(0).toStdString();

    m_tree.OpenNode(study->child(0));
    ASSERT_EQ(m_opened.size(), 1u);
    CPixraDoc document(nullptr, m_ui);
    // The series is loaded from the source the session handed over, and WaitForLoad blocks until
    // all 3 images are in.
    ASSERT_TRUE(document.LoadArrivingSeries(m_opened[0]));
    document.WaitForLoad();
    EXPECT_EQ(document.GetImageCount(), 3);
}

TEST_F(ArchiveBrowser, WrongCredentialsAndCancelEndAQueryCleanly) {
    // The wrong password makes the server refuse the query.
    StorePassword("not-the-password");
    CArchiveSession session(
        m_tree, m_bar, m_ui, [&](std::shared_ptr<ISeriesFileSource> source) { m_opened.push_back(source); },
        [&](const QString& text) { m_status = text; });
    QSignalSpy answered(&session, &CArchiveSession::answered);
    session.Search();
    ASSERT_TRUE(answered.wait(20000));
    EXPECT_EQ(m_status.toStdString(), catalogue::msg::kArchiveRefusedCredentials);
    EXPECT_EQ(m_tree.topLevelItemCount(), 0);
    // The status text must not echo the password back.
    EXPECT_FALSE(m_status.contains("not-the-password"));
    // The refusal shows up only as status text, with no message box through m_ui.
    EXPECT_TRUE(m_ui.Messages().empty());

    session.Search();
    // Cancel right after Search ends the busy state at once, without waiting for the worker.
    session.Cancel();
    EXPECT_FALSE(session.Busy());
    EXPECT_EQ(m_status, "Search cancelled.");
    // What the cancelled query might still bring is dropped.
    EXPECT_FALSE(answered.wait(1500));
    EXPECT_EQ(m_status, "Search cancelled.");
}

} // namespace
