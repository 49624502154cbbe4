/*
 * Runs a real Orthanc process for the tests and talks to it over HTTP on the loopback address.
 * Start checks for a Qt application and for the Orthanc paths the build found, then calls Launch
 * up to five times. Each Launch takes a fresh port, writes the JSON configuration into the scratch
 * folder, forks and execs Orthanc with its output going to a log, and polls /system until it
 * answers 200. Polling, RestGet and Upload all go through Request with the test user's Basic
 * credentials. m_pid is -1 whenever no child is running; the destructor and Kill reap the child
 * before resetting it.
 */
#include "tests/dicomweb/COrthancServer.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace dicomwebtest {

namespace {

// A port the system has just handed out and taken back: free unless another process takes
// it in the moment before the server binds it, which Start retries.
int FreeLoopbackPort() {
    // When no socket can be made the port is 0, and Launch then writes a configuration with
    // HttpPort 0.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // sin_port stays 0 from the value initialisation, so bind lets the system choose a port, and
    // getsockname reads back which one.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Stays 0 when bind or getsockname fails.
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

QByteArray BasicAuthorization() {
    // The user and password from the header, joined by a colon and base64-encoded, as HTTP Basic
    // authentication expects.
    return "Basic " +
           (QByteArray(COrthancServer::kUser) + ":" + QByteArray(COrthancServer::kPassword)).toBase64();
}

// One request with a deadline, waiting in a local loop.
int Request(const QString& url, const QByteArray* post, QByteArray& body, int timeoutMs = 10000) {
    // The reply is declared after the manager, so it is destroyed first, while the manager that
    // made it still exists.
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("Authorization", BasicAuthorization());
    // The transfer timeout aborts a request that moves no data for timeoutMs; the aborted reply
    // then finishes like any other.
    request.setTransferTimeout(timeoutMs);
    std::unique_ptr<QNetworkReply> reply;
    if (post) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/dicom");
        reply.reset(manager.post(request, *post));
    } else {
        reply.reset(manager.get(request));
    }
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that is already finished has already sent its signal, and exec would never be told
    // to quit.
    if (!reply->isFinished())
        loop.exec();
    body = reply->readAll();
    // With no HTTP answer (refused, timed out) the status attribute is empty and toInt gives 0,
    // which every caller treats as a failure.
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

} // namespace

std::unique_ptr<COrthancServer> COrthancServer::Start(std::string& error) {
    // Request runs a QEventLoop, which needs an application instance.
    if (QCoreApplication::instance() == nullptr) {
        error = "the tests need a QCoreApplication";
        return nullptr;
    }
    // Both macros come from the build configuration; an empty one means that program or plugin was
    // not found.
    if (std::string(PIXRA_ORTHANC).empty() || std::string(PIXRA_ORTHANC_DICOMWEB).empty()) {
        error = "Orthanc or its DICOMweb plugin was not found when the build was configured "
                "(Debian packages orthanc and orthanc-dicomweb)";
        return nullptr;
    }
    std::unique_ptr<COrthancServer> server(new COrthancServer);
    // Another process may take the port between the look and the bind: try a few.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (server->Launch(error))
            return server;
    }
    return nullptr;
}

bool COrthancServer::Launch(std::string& error) {
    m_port = FreeLoopbackPort();
    // The storage folder is named after the port, so each attempt gets its own; the configuration
    // and log are overwritten.
    const auto storage = m_dir.Path() / ("storage-" + std::to_string(m_port));
    const auto config = m_dir.Path() / "orthanc.json";
    const auto log = m_dir.Path() / "orthanc.log";
    {
        std::ofstream out(config);
        out << "{\n"
            << "  \"Name\": \"pixra-test\",\n"
            << "  \"HttpPort\": " << m_port << ",\n"
            << "  \"DicomServerEnabled\": false,\n"
            << "  \"StorageDirectory\": \"" << storage.string() << "\",\n"
            << "  \"IndexDirectory\": \"" << storage.string() << "\",\n"
            << "  \"Plugins\": [\"" << PIXRA_ORTHANC_DICOMWEB << "\"],\n"
            << "  \"DicomWeb\": {\"Enable\": true, \"Root\": \"/dicom-web/\"},\n"
            << "  \"RemoteAccessAllowed\": false,\n"
            << "  \"AuthenticationEnabled\": true,\n"
            << "  \"RegisteredUsers\": {\"" << kUser << "\": \"" << kPassword << "\"}\n"
            << "}\n";
        // flush returns the stream, which tests false when any of the writes failed.
        if (!out.flush()) {
            error = "cannot write the Orthanc configuration";
            return false;
        }
    }
    // Taken before the fork so that the child can tell whether the parent it started under is
    // still its parent.
    const pid_t parent = ::getpid();
    m_pid = ::fork();
    if (m_pid < 0) {
        error = "cannot start Orthanc: fork failed";
        return false;
    }
    if (m_pid == 0) {
        // The server must not outlive the test, whatever ends it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        // Orthanc's standard output and error both go to the log that Launch shows on failure; if
        // the log cannot be opened they stay the test's own.
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            ::close(fd);
        }
        ::execl(PIXRA_ORTHANC, PIXRA_ORTHANC, config.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // The child ended before answering, for example on a port taken meanwhile; waitpid has
        // reaped it. Only the log's last 2000 characters are kept: for a log of 5000, from
        // character 3000.
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            std::ifstream in(log);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            error = "Orthanc ended while starting; its log:\n" +
                    text.substr(text.size() > 2000 ? text.size() - 2000 : 0);
            return false;
        }
        QByteArray body;
        // Any status other than 200, including 0 while nothing listens yet, keeps polling every
        // 100 ms.
        if (RestGet("/system", body) == 200)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    error = "Orthanc did not answer within 30 s";
    // Kill also reaps the child, so a timed-out attempt leaves neither a process nor a zombie
    // behind.
    Kill();
    return false;
}

COrthancServer::~COrthancServer() {
    // Nothing to stop: never started, failed to start, or already killed.
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    // Up to 100 checks 50 ms apart, about 5 s, for Orthanc to end on SIGTERM; m_dir is removed
    // only after this body returns.
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            m_pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Kill();
}

void COrthancServer::Kill() {
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

std::string COrthancServer::DicomWebUrl() const {
    // The path matches the DicomWeb Root written into the configuration.
    return "http://127.0.0.1:" + std::to_string(m_port) + "/dicom-web";
}

int COrthancServer::RestGet(const std::string& path, QByteArray& body) const {
    // A 2 s deadline instead of Request's 10 s, so each startup poll fails quickly while Orthanc
    // is not yet listening.
    return Request(QString::fromStdString("http://127.0.0.1:" + std::to_string(m_port) + path), nullptr, body,
                   2000);
}

bool COrthancServer::Upload(std::span<const std::uint8_t> file, std::string& error) const {
    // QByteArray copies the bytes, so the span need not outlive the call.
    const QByteArray bytes(reinterpret_cast<const char*>(file.data()), static_cast<qsizetype>(file.size()));
    QByteArray body;
    const int status = Request(
        QString::fromStdString("http://127.0.0.1:" + std::to_string(m_port) + "/instances"), &bytes, body);
    // Only 200 counts; a status of 0 means no answer at all. The body is cut to 300 characters for
    // the message.
    if (status != 200) {
        error = "Orthanc refused an upload (HTTP " + std::to_string(status) +
                "): " + body.left(300).toStdString();
        return false;
    }
    return true;
}

} // namespace dicomwebtest
