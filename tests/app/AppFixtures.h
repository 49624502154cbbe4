#pragma once
// A small protected medium in a scratch folder, made the way pixra-media makes one, and
// start-up options that read it without showing anything.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/CPixraApp.h"
#include "tests/support/TestFiles.h"

namespace apptest {

// Changes the current directory for the lifetime of the object.
class CCurrentDirectory {
public:
    explicit CCurrentDirectory(const std::filesystem::path& directory);
    ~CCurrentDirectory();
    CCurrentDirectory(const CCurrentDirectory&) = delete;
    CCurrentDirectory& operator=(const CCurrentDirectory&) = delete;

private:
    std::filesystem::path m_previous;
};

// Two patients: "ALPHA^ONE" with series A (3 images) and B (2 images) of one study,
// "beta^two" with series C (1 image). MEDIUM/VIEWER becomes the current directory.
class CTestMedium {
public:
    CTestMedium();
    std::filesystem::path Index() const { return m_medium / "VIEWER" / "PIXRA.XML"; }
    const std::filesystem::path& Root() const { return m_medium; }
    // The plain DICOM files the medium was made from, one folder per series.
    std::filesystem::path SourceFolder() const { return m_dir.Path() / "sources"; }
    // The source files of each series (the medium holds copies under other names).
    const std::vector<std::filesystem::path>& Series(char name) const;
    // The medium's copy of a series' n-th image, as the catalogue lists it.
    std::string MediumFile(const CPixraApp& app, char series, std::size_t n) const;
    CStartupOptions Options(std::vector<StartupStep>* steps = nullptr) const;

private:
    testsupport::CTempDir m_dir;
    std::filesystem::path m_medium;
    std::vector<std::vector<std::filesystem::path>> m_series;
    std::optional<CCurrentDirectory> m_inViewer;
};

inline const char* kSeriesUids[] = {"1.2.826.0.1.9.1", "1.2.826.0.1.9.2", "1.2.826.0.1.9.3"};

} // namespace apptest
