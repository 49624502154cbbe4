// What the archive client and source guarantee whatever the server does: credentials only
// to the archive's own origin, plain HTTP elsewhere than this machine only when allowed,
// secrets only from private files, answers bounded and checked. The servers here are
// scripted on loopback addresses, each answering with what the test gives it.
#include <gtest/gtest.h>

#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <functional>
#include <sys/stat.h>

#include "authoring/CDicomWriter.h"
#include "catalogue/ArchiveCredentials.h"
#include "catalogue/CDicomWebArchive.h"
#include "catalogue/messages.h"
#include "dcm/codecs/CFrameDecoder.h"
#include "dicomweb/CQtArchiveHttp.h"
#include "tests/support/TestFiles.h"

namespace {

// Answers every request with `answer(request head)`, and keeps the request heads.
class CScriptedServer {
public:
    CScriptedServer(const char* address, std::function<QByteArray(const QByteArray&)> answer)
        : m_answer(std::move(answer)) {
        EXPECT_TRUE(m_server.listen(QHostAddress(QString::fromLatin1(address)), 0)) << address;
        // Several connections may be pending at one signal, so the loop takes them all.
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                // One buffer per connection gathers data across readyRead signals until the header
                // ends; a request body is not waited for.
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    // Without the blank line the head is incomplete, and the next readyRead adds
                    // to the buffer.
                    if (!buffer->contains("\r\n\r\n"))
                        return;
                    // The head is recorded before answering, so a test sees every request even if
                    // the client drops the answer. Each connection gets one answer and is then
                    // closed.
                    requests.push_back(*buffer);
                    socket->write(m_answer(*buffer));
                    socket->disconnectFromHost();
                });
                // Using the socket as context, both connections go with the socket when
                // deleteLater frees it.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    std::string Url(const char* address, const std::string& path) const {
        return "http://" + std::string(address) + ":" + std::to_string(m_server.serverPort()) + path;
    }

    // Filled in arrival order; the tests read it after the client call returns.
    std::vector<QByteArray> requests;

private:
    QTcpServer m_server;
    std::function<QByteArray(const QByteArray&)> m_answer;
};

// A whole HTTP/1.1 answer with Connection: close, matching the server's one answer per connection.
// Each header in `extra` must end with CRLF. For body "[]" the length header reads
// "Content-Length: 2".
QByteArray Response(const QByteArray& status, const QByteArray& type, const QByteArray& body,
                    const QByteArray& extra = {}) {
    return "HTTP/1.1 " + status + "\r\nContent-Type: " + type +
           "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n" + extra +
           "\r\n" + body;
}

// A bearer token with an empty user; its distinct text lets the tests search requests and errors
// for it.
const CArchiveCredentials kToken{ArchiveAuthentication::Bearer, "", "tok-5ecret"};

TEST(ArchiveClient, CredentialsGoOnlyToTheArchivesOwnOrigin) {
    CScriptedServer other(
        "127.0.0.2", [](const QByteArray&) { return Response("200 OK", "application/dicom+json", "[]"); });
    // Computed before the archive's lambda, which captures it by reference.
    const std::string elsewhere = other.Url("127.0.0.2", "/elsewhere/studies");
    // The studies search is sent within the archive to /dicom-web/moved, and that path is sent on
    // to the other host, a different origin.
    CScriptedServer archive("127.0.0.1", [&](const QByteArray& request) {
        if (request.startsWith("GET /dicom-web/studies"))
            return Response("302 Found", "text/plain", "", "Location: /dicom-web/moved\r\n");
        return Response("302 Found", "text/plain", "",
                        "Location: " + QByteArray::fromStdString(elsewhere) + "\r\n");
    });
    const std::string base = archive.Url("127.0.0.1", "/dicom-web");
    CQtArchiveHttp http(base, kToken, nullptr);
    CDicomWebArchive source(base, http);
    std::vector<CArchiveStudy> studies;
    std::string error;
    // The search ends at the other host's empty JSON array, so it succeeds with no studies.
    ASSERT_TRUE(source.SearchStudies({}, studies, error)) << error;
    // Followed within the archive with the token, then to another host without it.
    ASSERT_EQ(archive.requests.size(), 2u);
    ASSERT_EQ(other.requests.size(), 1u);
    for (const auto& request : archive.requests)
        EXPECT_TRUE(request.contains("Authorization: Bearer tok-5ecret")) << request.toStdString();
    EXPECT_FALSE(other.requests[0].contains("tok-5ecret")) << other.requests[0].toStdString();
    // Lowercased, so a header of any spelling is caught.
    EXPECT_FALSE(other.requests[0].toLower().contains("authorization"));
}

TEST(ArchiveClient, PlainHttpAwayFromThisMachineIsAskedOnceAndRefused) {
    int asked = 0;
    // The callback stands for the user's answer to plain HTTP off this machine; here it always
    // refuses and counts the questions.
    CQtArchiveHttp http("http://archive.invalid/dicom-web", kToken, [&](const std::string& host) {
        ++asked;
        EXPECT_EQ(host, "archive.invalid");
        return false;
    });
    CDicomWebArchive source("http://archive.invalid/dicom-web", http);
    std::vector<CArchiveStudy> studies;
    // Two searches but one question: the refusal is remembered by the same http object.
    for (int i = 0; i < 2; ++i) {
        std::string error;
        EXPECT_FALSE(source.SearchStudies({}, studies, error));
        EXPECT_NE(error.find("Plain HTTP to archive.invalid was not allowed"), std::string::npos) << error;
        EXPECT_EQ(error.find("tok-5ecret"), std::string::npos);
    }
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(CQtArchiveHttp::IsLoopbackHost("127.0.0.2"));
    EXPECT_TRUE(CQtArchiveHttp::IsLoopbackHost("::1"));
    EXPECT_TRUE(CQtArchiveHttp::IsLoopbackHost("LocalHost"));
    EXPECT_FALSE(CQtArchiveHttp::IsLoopbackHost("10.0.0.1"));
}

// The SOP instance UID goes into both the data set and the file options, so each file carries one
// UID.
std::vector<std::uint8_t> Instance(const std::string& series, const std::string& sop) {
    authoring::ImageParams params;
    params.seriesUid = series;
    params.sopInstanceUid = sop;
    authoring::FileOptions options;
    options.sopInstanceUid = sop;
    return authoring::WriteDicomFile(authoring::MakeImageDataSet(params), authoring::Syntax::ExplicitLittle,
                                     options);
}

// Every part is announced by the boundary XyZ with an application/dicom header, and the body ends
// with the closing boundary "--XyZ--".
QByteArray Multipart(const std::vector<QByteArray>& parts) {
    QByteArray body;
    for (const auto& part : parts)
        body += "--XyZ\r\nContent-Type: application/dicom\r\n\r\n" + part + "\r\n";
    return body + "--XyZ--\r\n";
}

QByteArray Bytes(const std::vector<std::uint8_t>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

TEST(ArchiveClient, AnswersThatAreNotWhatWasAskedFailWithAMessage) {
    const std::string series = "1.2.826.0.1.3680043.9.7433.3.1";
    // A valid instance of the series asked for, placed in several answers so that a fault is found
    // only after a good part.
    const QByteArray good = Bytes(Instance(series, "1.2.3.1"));
    const struct {
        const char* what;
        QByteArray answer;
        bool retrieve;
        std::string says;
    } cases[] = {
        {"html", Response("200 OK", "text/html", "<html>Log in</html>"), false, "not JSON"},
        {"huge", Response("200 OK", "application/dicom+json", QByteArray(5000, ' ')), false,
         "larger than 1000 bytes"},
        {"server error", Response("503 Busy", "text/plain", ""), false, "HTTP status 503"},
        {"not multipart", Response("200 OK", "application/dicom", good), true, "not multipart/related"},
        {"not dicom", Response("200 OK", "multipart/related; boundary=XyZ", Multipart({good, "plain text"})),
         true, "part 2 of the answer is not DICOM"},
        {"other series",
         Response("200 OK", "multipart/related; boundary=XyZ",
                  Multipart({Bytes(Instance("1.2.9", "1.2.9.1"))})),
         true, "part 1 of the answer is not of the series asked for"},
        {"unsafe uid",
         Response("200 OK", "multipart/related; boundary=XyZ",
                  Multipart({Bytes(Instance(series, "../../x"))})),
         true, "not of the series asked for"},
        {"broken boundary",
         Response("200 OK", "multipart/related; boundary=XyZ", "--XyZ\r\n\r\n" + good + "\r\n--XyZ!\r\n"),
         true, "broken boundary after part 1"},
    };
    // Each case gets its own server, client and folder; maxSearchBytes is 1000, so the 5000-byte
    // search answer is over it.
    for (const auto& c : cases) {
        // The lambda holds c by reference; the server lives only for this iteration.
        CScriptedServer server("127.0.0.1", [&](const QByteArray&) { return c.answer; });
        const std::string base = server.Url("127.0.0.1", "/dicom-web");
        // No credentials and no prompt: the archive is on loopback, where plain HTTP needs no
        // consent.
        CQtArchiveHttp http(base, {}, nullptr);
        CArchiveLimits limits;
        limits.maxSearchBytes = 1000;
        CDicomWebArchive source(base, http, limits);
        std::string error;
        testsupport::CTempDir dir;
        std::size_t handed = 0;
        // The retrieve cases count each file the source hands to the callback.
        if (c.retrieve) {
            EXPECT_FALSE(source.RetrieveSeries(
                "1.2.826.0.1.3680043.9.7433.2.1", series, 0, dir.Path(),
                [&](const CRetrievedFile&) { ++handed; }, error))
                << c.what;
        } else {
            std::vector<CArchiveStudy> studies;
            EXPECT_FALSE(source.SearchStudies({}, studies, error)) << c.what;
        }
        // Every case must fail with its own message, not merely fail.
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
        // Only the good part before the fault was handed over, and nothing left the folder.
        EXPECT_EQ(handed,
                  std::string(c.what) == "not dicom" || std::string(c.what) == "broken boundary" ? 1u : 0u)
            << c.what;
        // Any entry below the folder's top level fails the check; a folder left empty passes.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path()))
            EXPECT_EQ(entry.path().parent_path(), dir.Path()) << entry.path();
    }
}

TEST(ArchiveClient, UidsFromAnArchiveMustBeUids) {
    // Accepted: digit groups separated by single dots, including the lone "0".
    for (const char* uid : {"1.2.840.10008", "0", "1.22.333"})
        EXPECT_TRUE(IsSafeUid(uid)) << uid;
    // Rejected: empty, leading, trailing or doubled dots, slashes, whitespace, newlines and
    // percent escapes.
    for (const char* uid : {"", "../1.2", "1..2", ".1", "1.", "1.2/3", "1.2 ", "1.2\n", "1.2%2F"})
        EXPECT_FALSE(IsSafeUid(uid)) << uid;
    // 65 characters, one over the 64 that DICOM allows for a UID.
    EXPECT_FALSE(IsSafeUid(std::string(65, '1')));
}

TEST(ArchiveClient, AsksForWhatTheDecodersRead) {
    const std::string accept = CDicomWebArchive::RetrieveAccept();
    for (const auto& syntax : DecodableTransferSyntaxes()) {
        EXPECT_NE(accept.find("transfer-syntax=" + syntax), std::string::npos) << syntax;
        // These four are the uncompressed and deflated syntaxes, read without a frame decoder;
        // every other syntax offered must have one.
        const bool native = syntax == "1.2.840.10008.1.2" || syntax == "1.2.840.10008.1.2.1" ||
                            syntax == "1.2.840.10008.1.2.2" || syntax == "1.2.840.10008.1.2.1.99";
        EXPECT_TRUE(native || dcm::codecs::FrameDecoderFor(syntax) != nullptr) << syntax;
    }
    // Explicit little endian is wanted most and named last.
    EXPECT_TRUE(accept.ends_with("transfer-syntax=1.2.840.10008.1.2.1")) << accept;
}

TEST(ArchiveCredentials, SecretsComeOnlyFromPrivateFiles) {
    testsupport::CTempDir dir;
    const auto file = dir.Path() / "secret";
    std::string error;
    ASSERT_TRUE(WriteSecretFile(file, "pa55\n", error)) << error;
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // Masked with 0777 to drop the file-type bits, leaving only owner read and write.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The trailing newline written is not part of the secret read back.
    EXPECT_EQ(ReadSecretFile(file, error), std::optional<std::string>("pa55"));

    ::chmod(file.c_str(), 0640);
    // Readable by the group now, so the secret is refused; the message suggests chmod 600 and
    // never repeats the secret.
    EXPECT_FALSE(ReadSecretFile(file, error));
    EXPECT_NE(error.find("chmod 600"), std::string::npos) << error;
    EXPECT_EQ(error.find("pa55"), std::string::npos);
    // Writing again makes it private whatever it was.
    ASSERT_TRUE(WriteSecretFile(file, "new", error)) << error;
    EXPECT_EQ(ReadSecretFile(file, error), std::optional<std::string>("new"));

    // Basic is the base64 of user, colon and password.
    EXPECT_EQ(AuthorizationHeader({ArchiveAuthentication::Basic, "Aladdin", "open sesame"}),
              "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    EXPECT_EQ(AuthorizationHeader({ArchiveAuthentication::Basic, "a", "bc"}), "Basic YTpiYw==");
    EXPECT_EQ(AuthorizationHeader({ArchiveAuthentication::Bearer, "", "t"}), "Bearer t");
    // Default credentials give an empty header, which means none is sent.
    EXPECT_EQ(AuthorizationHeader({}), "");
}

} // namespace
