#pragma once
// A real archive for the tests: Orthanc with its DICOMweb plugin, started on a free loopback
// port with a configuration and storage of its own in a scratch folder, so that tests run in
// parallel each have their own. It requires a user name and password. It is stopped (and its
// folder removed) with the object, and it dies with the test process if that ends first.

#include <QtCore/QByteArray>

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <sys/types.h>

#include "tests/support/TestFiles.h"

namespace dicomwebtest {

class COrthancServer {
public:
    static constexpr const char* kUser = "pixra";
    static constexpr const char* kPassword = "orthanc-test-password";

    // Starts the server and waits until it answers; none, with `error` set, when it cannot.
    static std::unique_ptr<COrthancServer> Start(std::string& error);
    ~COrthancServer();
    COrthancServer(const COrthancServer&) = delete;
    COrthancServer& operator=(const COrthancServer&) = delete;

    int Port() const { return m_port; }
    // "http://127.0.0.1:<port>/dicom-web"
    std::string DicomWebUrl() const;
    // Stores one DICOM file through the REST API.
    [[nodiscard]] bool Upload(std::span<const std::uint8_t> file, std::string& error) const;
    // Ends the server at once (SIGKILL), as a crash would.
    void Kill();

    // A GET on the REST API with the test credentials; the status, and the body in `body`.
    int RestGet(const std::string& path, QByteArray& body) const;

private:
    COrthancServer() = default;
    bool Launch(std::string& error);

    testsupport::CTempDir m_dir;
    int m_port = 0;
    pid_t m_pid = -1;
};

} // namespace dicomwebtest
