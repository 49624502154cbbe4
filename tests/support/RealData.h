#pragma once
// Real files written by other systems, kept outside the repository. PIXRA_REAL_DATA
// names a folder of mirrored repositories (<owner>+<name>/repo, git directories); a
// file is taken out of one at test time. Tests skip when the variable or the file is
// missing.

#include <filesystem>
#include <optional>
#include <string>

namespace testsupport {

// The file `path` of the mirrored repository `repo` ("pydicom+pydicom"), written to a
// scratch folder of this process; none when it cannot be had.
std::optional<std::filesystem::path> RealFile(const std::string& repo, const std::string& path);

// Runs a shell command line; true when it exits with 0.
bool RunCommand(const std::string& command);

// A scratch folder for files made from real ones, removed at exit.
const std::filesystem::path& RealDataScratch();

} // namespace testsupport
