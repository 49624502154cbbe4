/*
 * Provides scratch folders that are removed with their contents on destruction, and a scoped limit
 * on the size of files this process writes, restored together with its signal handler on
 * destruction.
 */
#include "tests/support/TestFiles.h"

#include <atomic>
#include <fstream>
#include <random>
#include <stdexcept>

#include <csignal>

#include <sys/resource.h>
#include <unistd.h>

namespace testsupport {

CTempDir::CTempDir() {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    // Each name combines the process id, a per-process counter and a random number;
    // create_directory returns false when the name exists, so up to 100 names are tried before
    // throwing.
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = std::filesystem::temp_directory_path() /
                         ("pixra-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
                          std::to_string(random() % 100000));
        if (std::filesystem::create_directory(candidate)) {
            m_path = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

CTempDir::~CTempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::filesystem::path CTempDir::Write(const std::string& name, std::span<const std::uint8_t> bytes) const {
    const auto path = m_path / name;
    // A name may hold subfolders, e.g. a/b.dcm creates a first; an existing file is truncated.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

CFileSizeLimit::CFileSizeLimit(std::uint64_t bytes) {
    // SIGXFSZ is ignored so a write past the limit fails with an error instead of ending the
    // process.
    m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    m_previousSoft = limit.rlim_cur;
    // Only the soft limit is lowered and the hard limit stays, so the destructor can raise the
    // soft limit back.
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    setrlimit(RLIMIT_FSIZE, &limit);
}

CFileSizeLimit::~CFileSizeLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(m_previousSoft);
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, m_previousHandler);
}

} // namespace testsupport
