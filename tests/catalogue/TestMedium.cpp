/*
 * Implements the catalogue test fixtures as scope guards. TempFolder makes a unique folder under
 * the temporary directory and removes its whole tree on destruction. CurrentDirectory and
 * EnvironmentVariable record the previous state before changing it and put it back when destroyed.
 * MediumFolder builds VIEWER and DICOM inside a TempFolder, then moves into VIEWER.
 */
#include "tests/catalogue/TestMedium.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace cataloguetest {

TempFolder::TempFolder() {
    // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a mutable string, and
    // it then holds the new path.
    std::string pattern = (std::filesystem::temp_directory_path() / "pixra-catalogue-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    m_path = pattern;
}

TempFolder::~TempFolder() {
    std::error_code error;
    // The error_code overload keeps the destructor from throwing; a failed removal is ignored.
    std::filesystem::remove_all(m_path, error);
}

CurrentDirectory::CurrentDirectory(const std::filesystem::path& directory)
    : m_previous(std::filesystem::current_path()) {
    std::filesystem::current_path(directory);
}

CurrentDirectory::~CurrentDirectory() {
    std::error_code error;
    std::filesystem::current_path(m_previous, error);
}

// The old value is saved before the change, as nullopt when the variable was unset, so the
// destructor can restore either state.
EnvironmentVariable::EnvironmentVariable(const char* name, std::optional<std::string> value) : m_name(name) {
    if (const char* old = std::getenv(name))
        m_previous = old;
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

EnvironmentVariable::~EnvironmentVariable() {
    if (m_previous)
        ::setenv(m_name.c_str(), m_previous->c_str(), 1);
    else
        ::unsetenv(m_name.c_str());
}

MediumFolder::MediumFolder(std::initializer_list<std::string_view> dicomFiles) {
    std::filesystem::create_directories(Viewer());
    std::filesystem::create_directories(Dicom());
    for (const auto name : dicomFiles)
        AddDicomFile(name);
    // VIEWER is entered last. m_inViewer is declared after m_root, so the old directory is
    // restored before the tree is removed.
    m_inViewer.emplace(Viewer());
}

void MediumFolder::AddDicomFile(std::string_view name, std::span<const std::uint8_t> bytes) const {
    const auto path = Dicom() / name;
    // Parent folders are made so that names with slashes land in subfolders; with no bytes given,
    // an empty file is written.
    std::filesystem::create_directories(path.parent_path());
    WriteBytes(path, bytes);
}

std::vector<std::uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

void WriteBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Checking the stream after the write catches both a failed open and a failed write.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace cataloguetest
