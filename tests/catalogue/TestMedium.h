#pragma once
// Small fixtures for the catalogue tests: a temporary folder tree laid out like a medium
// (VIEWER/ as the current directory, DICOM/ beside it) and environment overrides.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cataloguetest {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Changes the current directory for the lifetime of the object.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const std::filesystem::path& directory);
    ~CurrentDirectory();
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;

private:
    std::filesystem::path m_previous;
};

// Sets (or with nullopt removes) an environment variable and restores it afterwards.
class EnvironmentVariable {
public:
    EnvironmentVariable(const char* name, std::optional<std::string> value);
    ~EnvironmentVariable();
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_previous;
};

// MEDIUM/VIEWER (made the current directory) and MEDIUM/DICOM holding the named files.
class MediumFolder {
public:
    explicit MediumFolder(std::initializer_list<std::string_view> dicomFiles = {});
    const std::filesystem::path& Root() const { return m_root.Path(); }
    std::filesystem::path Viewer() const { return Root() / "VIEWER"; }
    std::filesystem::path Dicom() const { return Root() / "DICOM"; }
    void AddDicomFile(std::string_view name, std::span<const std::uint8_t> bytes = {}) const;

private:
    TempFolder m_root;
    std::optional<CurrentDirectory> m_inViewer;
};

std::vector<std::uint8_t> Bytes(std::string_view text);
void WriteBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path);

} // namespace cataloguetest
