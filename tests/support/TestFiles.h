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

// Caps the size of the files this process writes, as a full disc would: a write past
// the cap fails (EFBIG) instead of ending the process. Restores the cap on destruction.
class CFileSizeLimit {
public:
    explicit CFileSizeLimit(std::uint64_t bytes);
    ~CFileSizeLimit();
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;

private:
    std::uint64_t m_previousSoft = 0;
    void (*m_previousHandler)(int) = nullptr;
};

} // namespace testsupport
