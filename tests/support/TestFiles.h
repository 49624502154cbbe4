#pragma once
// Helpers shared by the test executables: scratch folders and reading fixtures.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace testsupport {

// A fresh folder under the system's temporary folder, removed with the object.
class CTempDir {
public:
    CTempDir();
    ~CTempDir();
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;
    const std::filesystem::path& Path() const { return m_path; }
    // Writes the bytes to a file in the folder and answers its path.
    std::filesystem::path Write(const std::string& name, std::span<const std::uint8_t> bytes) const;

private:
    std::filesystem::path m_path;
};

} // namespace testsupport
