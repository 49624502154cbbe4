/*
 * Takes files out of mirrored git repositories into a per-process scratch folder that is removed
 * at exit, running git through the shell with single-quoted arguments. A file already taken out is
 * reused, not extracted again.
 */
#include "tests/support/RealData.h"

#include <cstdlib>
#include <system_error>
#include <unistd.h>

namespace testsupport {

namespace {

// Each embedded quote closes the quoting, adds an escaped quote and reopens it, so it's becomes
// 'it'\''s'.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

struct CScratch {
    std::filesystem::path path;
    CScratch() {
        path = std::filesystem::temp_directory_path() / ("pixra-real-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
    }
    ~CScratch() {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
};

} // namespace

const std::filesystem::path& RealDataScratch() {
    // Made on the first call; its destructor runs at program exit and removes the folder with
    // every extracted file.
    static const CScratch scratch;
    return scratch.path;
}

bool RunCommand(const std::string& command) {
    // std::system returns -1 when no shell can start, otherwise a status that is 0 only when the
    // command exits with 0.
    return std::system(command.c_str()) == 0;
}

std::optional<std::filesystem::path> RealFile(const std::string& repo, const std::string& path) {
    const char* root = std::getenv("PIXRA_REAL_DATA");
    if (!root || !*root)
        return std::nullopt;
    const auto gitDir = std::filesystem::path(root) / repo / "repo";
    std::error_code error;
    if (!std::filesystem::is_directory(gitDir, error))
        return std::nullopt;
    // Named repo--filename, so files of one name taken from different repositories do not collide.
    const auto target = RealDataScratch() / (repo + "--" + std::filesystem::path(path).filename().string());
    if (std::filesystem::exists(target, error))
        return target;
    // Written under a .part name and renamed only after git succeeds, so a failed extraction never
    // leaves a file that the exists check above would reuse.
    const auto partial = target.string() + ".part";
    if (!RunCommand("git -C " + Quoted(gitDir.string()) + " show " + Quoted("HEAD:" + path) + " > " +
                    Quoted(partial) + " 2>/dev/null")) {
        std::filesystem::remove(partial, error);
        return std::nullopt;
    }
    std::filesystem::rename(partial, target, error);
    if (error)
        return std::nullopt;
    return target;
}

} // namespace testsupport
