// The archive source and its Qt client against a real archive (Orthanc with DICOMweb),
// started by each test process on a port of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <set>
#include <stop_token>

#include "authoring/CDicomWriter.h"
#include "catalogue/CArchiveCache.h"
#include "catalogue/CDicomWebArchive.h"
#include "catalogue/messages.h"
#include "dicomweb/CQtArchiveHttp.h"
#include "display/CArchiveSeriesFeed.h"
#include "display/CPixraDoc.h"
#include "tests/dicomweb/COrthancServer.h"
#include "tests/support/CRecordingUiServices.h"
#include "tests/support/RealData.h"
#include "tests/support/RunForOutput.h"
#include "tests/support/TestFiles.h"

namespace {

using dicomwebtest::COrthancServer;

// Reads a whole file into a byte vector; a path that cannot be opened gives an empty vector,
// because the stream iterators then meet the end at once.
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Study A holds series T1 and T2, and study B holds series B alone. The series and instance counts
// the tests expect rest on this split.
constexpr const char* kStudyA = "1.2.826.0.1.3680043.9.7433.20.1";
constexpr const char* kStudyB = "1.2.826.0.1.3680043.9.7433.20.2";
constexpr const char* kSeriesT1 = "1.2.826.0.1.3680043.9.7433.21.1";
constexpr const char* kSeriesT2 = "1.2.826.0.1.3680043.9.7433.21.2";
constexpr const char* kSeriesB = "1.2.826.0.1.3680043.9.7433.21.3";

// Builds a DICOM file in memory with `size` by `size` pixels. The retrieve test calls it again
// with the same arguments to get the bytes it expects back, so the output must depend on the
// arguments alone.
std::vector<std::uint8_t> Image(const std::string& patient, const std::string& study,
                                const std::string& series, int seriesNumber, int image, int size = 8) {
    authoring::ImageParams params;
    params.rows = params.columns = size;
    params.patientName = patient;
    // Only the two test patients are told apart: any name other than "DOE^JANE" gets the ID
    // "PX-ROE".
    params.patientId = patient == "DOE^JANE" ? "PX-JANE" : "PX-ROE";
    params.studyUid = study;
    params.seriesUid = series;
    params.seriesNumber = seriesNumber;
    params.imageNumber = image;
    // For example, series kSeriesT1 with image 2 gives kSeriesT1 + ".2". The retrieve test
    // recovers the image number by cutting off the series UID and the dot.
    params.sopInstanceUid = series + "." + std::to_string(image);
    authoring::FileOptions options;
    // The file options carry the same SOP Instance UID as the data set.
    options.sopInstanceUid = params.sopInstanceUid;
    return authoring::WriteDicomFile(authoring::MakeImageDataSet(params), authoring::Syntax::ExplicitLittle,
                                     options);
}

class OrthancArchive : public ::testing::Test {
protected:
    // A fatal assertion in SetUp stops gtest from running the test body, so no test runs against a
    // missing server.
    void SetUp() override {
        std::string error;
        m_server = COrthancServer::Start(error);
        // A test that cannot start its archive fails: it never passes without one.
        ASSERT_TRUE(m_server) << error;
    }

    // With the defaults this uploads 3 T1 images and 2 T2 images into study A, then 1 image into
    // study B. Study A thus has 2 series and 5 instances. Only the T1 images take `size`; the
    // cancellation test raises it to make the retrieval large.
    void UploadStudies(int t1Images = 3, int size = 8) {
        std::string error;
        for (int i = 1; i <= t1Images; ++i)
            ASSERT_TRUE(m_server->Upload(Image("DOE^JANE", kStudyA, kSeriesT1, 1, i, size), error)) << error;
        for (int i = 1; i <= 2; ++i)
            ASSERT_TRUE(m_server->Upload(Image("DOE^JANE", kStudyA, kSeriesT2, 2, i), error)) << error;
        ASSERT_TRUE(m_server->Upload(Image("ROE^RICHARD", kStudyB, kSeriesB, 1, 1), error)) << error;
    }

    // Uses Basic authentication with the server's user. Passing a different password lets a test
    // provoke a refusal.
    CQtArchiveHttp Client(const std::string& password = COrthancServer::kPassword) const {
        return CQtArchiveHttp(m_server->DicomWebUrl(),
                              {ArchiveAuthentication::Basic, COrthancServer::kUser, password}, nullptr);
    }

    std::unique_ptr<COrthancServer> m_server;
    testsupport::CTempDir m_dir;
};

TEST_F(OrthancArchive, SearchesExpandsAndRetrievesASeriesInstanceByInstance) {
    UploadStudies();
    auto http = Client();
    // The base URL is given with a trailing slash here and without one in the other tests, so the
    // archive has to accept both forms.
    CDicomWebArchive archive(m_server->DicomWebUrl() + "/", http);
    std::string error;

    CArchiveQuery query;
    // The pattern "DOE*" matches DOE^JANE but not ROE^RICHARD, so only study A is found.
    query.patientName = "DOE*";
    std::vector<CArchiveStudy> studies;
    ASSERT_TRUE(archive.SearchStudies(query, studies, error)) << error;
    ASSERT_EQ(studies.size(), 1u);
    EXPECT_EQ(studies[0].studyUid, kStudyA);
    EXPECT_EQ(studies[0].patientName, "DOE^JANE");
    EXPECT_EQ(studies[0].patientId, "PX-JANE");
    EXPECT_EQ(studies[0].date, "20050131"); // the writer's
    // The 2 series are T1 and T2, and the 5 instances are 3 + 2 from UploadStudies.
    EXPECT_EQ(studies[0].seriesCount, 2);
    EXPECT_EQ(studies[0].instanceCount, 5);

    // With the name filter cleared, both studies come back. Adding modality "CT" then matches no
    // uploaded study, and the result vector ends up empty rather than keeping the earlier answer.
    query.patientName.clear();
    ASSERT_TRUE(archive.SearchStudies(query, studies, error)) << error;
    EXPECT_EQ(studies.size(), 2u);
    query.modality = "CT";
    ASSERT_TRUE(archive.SearchStudies(query, studies, error)) << error;
    EXPECT_TRUE(studies.empty());

    std::vector<CArchiveSeries> series;
    ASSERT_TRUE(archive.SearchSeries(kStudyA, series, error)) << error;
    ASSERT_EQ(series.size(), 2u);
    std::set<std::string> uids;
    for (const auto& entry : series) {
        uids.insert(entry.seriesUid);
        EXPECT_EQ(entry.instanceCount, entry.seriesUid == kSeriesT1 ? 3 : 2);
        EXPECT_EQ(entry.modality, "MR");
    }
    EXPECT_EQ(uids, (std::set<std::string>{kSeriesT1, kSeriesT2}));

    std::vector<CRetrievedFile> files;
    // Asks for 3 instances into the t1 subfolder. The callback runs once per stored file, with
    // progress in done and total.
    ASSERT_TRUE(archive.RetrieveSeries(
        kStudyA, kSeriesT1, 3, m_dir.Path() / "t1",
        [&](const CRetrievedFile& file) { files.push_back(file); }, error))
        << error;
    ASSERT_EQ(files.size(), 3u);
    std::set<std::string> sops;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // done counts up from 1 in the order files are handed over, and total is the count passed
        // to RetrieveSeries.
        EXPECT_EQ(files[i].done, i + 1);
        EXPECT_EQ(files[i].total, 3u);
        sops.insert(files[i].sopInstanceUid);
        // The very bytes uploaded come back.
        const int image = std::stoi(files[i].sopInstanceUid.substr(std::string(kSeriesT1).size() + 1));
        EXPECT_EQ(ReadBytes(files[i].path), Image("DOE^JANE", kStudyA, kSeriesT1, 1, image));
    }
    EXPECT_EQ(sops.size(), 3u);
    // A successful retrieve leaves no ".arriving" entry in the target folder.
    EXPECT_FALSE(std::filesystem::exists(m_dir.Path() / "t1" / ".arriving"));
}

TEST_F(OrthancArchive, WrongCredentialsGiveOneClearMessage) {
    UploadStudies();
    auto http = Client("not-the-password");
    // The wrong password must fail searching and retrieving alike with the same fixed message, and
    // the message must not echo the password.
    CDicomWebArchive archive(m_server->DicomWebUrl(), http);
    std::vector<CArchiveStudy> studies;
    std::string error;
    EXPECT_FALSE(archive.SearchStudies({}, studies, error));
    EXPECT_EQ(error, catalogue::msg::kArchiveRefusedCredentials);
    EXPECT_EQ(error.find("not-the-password"), std::string::npos);
    // Even with a count of 0 and no callback, the retrieve reports the refusal rather than
    // anything else.
    EXPECT_FALSE(archive.RetrieveSeries(kStudyA, kSeriesT1, 0, m_dir.Path(), nullptr, error));
    EXPECT_EQ(error, catalogue::msg::kArchiveRefusedCredentials);
}

TEST_F(OrthancArchive, CancellingOrLosingTheServerStopsARetrieveWithAMessage) {
    // Big enough (30 MB) that the answer cannot sit whole in the socket buffers.
    UploadStudies(60, 512);
    auto http = Client();
    CDicomWebArchive archive(m_server->DicomWebUrl(), http);
    std::string error;

    // The callback requests a stop once the second file is handed over. RetrieveSeries then gives
    // up with "Cancelled." before all 60 files arrive.
    std::stop_source cancel;
    std::size_t handed = 0;
    EXPECT_FALSE(archive.RetrieveSeries(
        kStudyA, kSeriesT1, 60, m_dir.Path() / "cancelled",
        [&](const CRetrievedFile&) {
            if (++handed == 2)
                cancel.request_stop();
        },
        error, cancel.get_token()));
    EXPECT_EQ(error, "Cancelled.");
    EXPECT_LT(handed, 60u);

    // The second run has no stop token. Killing the server after the first file must still end the
    // retrieve with a failure.
    handed = 0;
    EXPECT_FALSE(archive.RetrieveSeries(
        kStudyA, kSeriesT1, 60, m_dir.Path() / "killed",
        [&](const CRetrievedFile&) {
            if (++handed == 1)
                m_server->Kill();
        },
        error));
    EXPECT_LT(handed, 60u);
    // Depending on how much had arrived before the end, the client or the reader notices.
    EXPECT_TRUE(error.find("closed the connection") != std::string::npos ||
                error.find("breaks off inside part") != std::string::npos)
        << error;
    // Nothing half-written is left as an instance.
    std::size_t kept = 0;
    // Only files with the ".dcm" extension count as kept instances. Their number must equal the
    // files handed to the callback, so a partly received instance leaves no ".dcm" file.
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path() / "killed"))
        kept += entry.path().extension() == ".dcm" ? 1 : 0;
    EXPECT_EQ(kept, handed);
    std::vector<CArchiveSeries> series;
    // Once the server is gone, a fresh search fails with a connection-refused message.
    EXPECT_FALSE(archive.SearchSeries(kStudyA, series, error));
    EXPECT_NE(error.find("refuses connections"), std::string::npos) << error;
}

TEST_F(OrthancArchive, ASeriesOpensAsItArrivesAndAgainFromTheCacheWithoutTheArchive) {
    UploadStudies();
    auto http = Client();
    const CDicomWebArchive archive(m_server->DicomWebUrl(), http);
    // The cache is shared by every feed below, which is what lets the second T1 feed find the
    // series without the archive.
    const CArchiveCache cache(m_dir.Path() / "cache", CArchiveCache::kDefaultCap);
    CRecordingUiServices ui;

    // The first feed for T1 finds nothing cached, so it retrieves from the archive. WaitForLoad
    // blocks until all 3 images are in, and progress then reads 3 of 3.
    auto retrieved = std::make_shared<CArchiveSeriesFeed>(archive, cache, kStudyA, kSeriesT1, 3);
    EXPECT_FALSE(retrieved->FromCache());
    CPixraDoc document(nullptr, ui);
    ASSERT_TRUE(document.LoadArrivingSeries(retrieved));
    document.WaitForLoad();
    EXPECT_EQ(document.GetImageCount(), 3);
    EXPECT_EQ(document.LoadProgress(), (CLoadProgress{3, 3}));
    EXPECT_EQ(retrieved->Failure(), "");

    // After the kill, a feed for the same series reports FromCache and still yields all 3 images.
    m_server->Kill();
    auto cached = std::make_shared<CArchiveSeriesFeed>(archive, cache, kStudyA, kSeriesT1, 3);
    EXPECT_TRUE(cached->FromCache());
    CPixraDoc again(nullptr, ui);
    ASSERT_TRUE(again.LoadArrivingSeries(cached));
    again.WaitForLoad();
    EXPECT_EQ(again.GetImageCount(), 3);

    // A series never retrieved whole needs the archive, which is gone.
    auto missing = std::make_shared<CArchiveSeriesFeed>(archive, cache, kStudyA, kSeriesT2, 2);
    CPixraDoc failed(nullptr, ui);
    // T2 was never retrieved, so LoadArrivingSeries fails at once, and the feed's Failure holds
    // the archive's connection error.
    EXPECT_FALSE(failed.LoadArrivingSeries(missing));
    EXPECT_NE(missing->Failure().find("refuses connections"), std::string::npos) << missing->Failure();
}

struct ToolRun {
    // The status starts at -1 until RunForOutput supplies it.
    int status = -1;
    std::string out;
    std::string err;
};

// pixra-media with its output and its standard error apart: Qt may add warnings of its own
// to the latter.
ToolRun RunTool(const std::string& arguments, const std::filesystem::path& errFile) {
    // Standard error goes to errFile and standard input comes from /dev/null, so the tool cannot
    // wait on input. The `2>` redirection rewrites errFile on each run, so the three runs below
    // can share one file.
    auto ran = testsupport::RunForOutput(arguments + " 2>'" + errFile.string() + "' </dev/null");
    ToolRun run{ran.status, std::move(ran.out), {}};
    const auto err = ReadBytes(errFile);
    run.err.assign(err.begin(), err.end());
    return run;
}

TEST_F(OrthancArchive, TheToolListsAnArchiveAsItListsAFolderOfTheSameFiles) {
    UploadStudies();
    // The same files in a folder.
    for (int i = 1; i <= 3; ++i)
        authoring::SaveFile(m_dir.Path() / ("t1-" + std::to_string(i)),
                            Image("DOE^JANE", kStudyA, kSeriesT1, 1, i));
    for (int i = 1; i <= 2; ++i)
        authoring::SaveFile(m_dir.Path() / ("t2-" + std::to_string(i)),
                            Image("DOE^JANE", kStudyA, kSeriesT2, 2, i));
    authoring::SaveFile(m_dir.Path() / "b-1", Image("ROE^RICHARD", kStudyB, kSeriesB, 1, 1));
    // errFile lives outside m_dir so that it does not appear in the folder listing.
    const testsupport::CTempDir elsewhere; // not in the listed folder
    const auto errFile = elsewhere.Path() / "stderr.txt";
    const auto folder = RunTool(std::string(PIXRA_MEDIA_TOOL) + " list " + m_dir.Path().string(), errFile);
    ASSERT_EQ(folder.status, 0) << folder.out << folder.err;

    // The password goes in the PIXRA_ARCHIVE_TOKEN environment variable, which the shell sets for
    // that one command, rather than as an argument.
    const std::string tool =
        std::string("PIXRA_ARCHIVE_TOKEN=") + COrthancServer::kPassword + " " + PIXRA_MEDIA_TOOL;
    const auto archive =
        RunTool(tool + " list --user " + COrthancServer::kUser + " " + m_server->DicomWebUrl(), errFile);
    ASSERT_EQ(archive.status, 0) << archive.out << archive.err;
    // The archive listing differs from the folder listing only in its first line, which names the
    // archive URL. Everything after the first newline must match.
    EXPECT_EQ(archive.out.substr(0, archive.out.find('\n')), "archive: " + m_server->DicomWebUrl());
    EXPECT_EQ(archive.out.substr(archive.out.find('\n')), folder.out.substr(folder.out.find('\n')))
        << archive.out;
    // The password appears in neither output stream.
    EXPECT_EQ(archive.out.find(COrthancServer::kPassword), std::string::npos);
    EXPECT_EQ(archive.err.find(COrthancServer::kPassword), std::string::npos);

    // A wrong token gives exit status 1. Standard output holds only the header line, and standard
    // error holds the refusal message prefixed with "pixra-media: ".
    const auto refused = RunTool("PIXRA_ARCHIVE_TOKEN=wrong-pw " + std::string(PIXRA_MEDIA_TOOL) +
                                     " list --user " + COrthancServer::kUser + " " + m_server->DicomWebUrl(),
                                 errFile);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "archive: " + m_server->DicomWebUrl() + "\n");
    EXPECT_NE(
        refused.err.find("pixra-media: " + std::string(catalogue::msg::kArchiveRefusedCredentials) + "\n"),
        std::string::npos)
        << refused.err;
}

TEST_F(OrthancArchive, RealFilesRoundTrip) {
    // The test uses a file from the external real-data set and is skipped when the file is absent.
    const auto file = testsupport::RealFile("pydicom+pydicom", "src/pydicom/data/test_files/MR_small.dcm");
    if (!file)
        GTEST_SKIP() << "PIXRA_REAL_DATA does not hold pydicom's MR_small.dcm";
    const auto bytes = ReadBytes(*file);
    std::string error;
    ASSERT_TRUE(m_server->Upload(bytes, error)) << error;
    auto http = Client();
    CDicomWebArchive archive(m_server->DicomWebUrl(), http);
    std::vector<CArchiveStudy> studies;
    ASSERT_TRUE(archive.SearchStudies({}, studies, error)) << error;
    ASSERT_EQ(studies.size(), 1u);
    std::vector<CArchiveSeries> series;
    ASSERT_TRUE(archive.SearchSeries(studies[0].studyUid, series, error)) << error;
    ASSERT_EQ(series.size(), 1u);
    std::vector<CRetrievedFile> files;
    // As with the refused retrieve, a count of 0 is passed here. The one retrieved file must still
    // be byte-for-byte the uploaded one.
    ASSERT_TRUE(archive.RetrieveSeries(
        studies[0].studyUid, series[0].seriesUid, 0, m_dir.Path(),
        [&](const CRetrievedFile& f) { files.push_back(f); }, error))
        << error;
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(ReadBytes(files[0].path), bytes);
}

} // namespace
