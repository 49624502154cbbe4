#pragma once
// The demonstration medium written once into a scratch folder, and its axial T1 series
// of the head study opened in a series document with both localisers as its scouts.

#include <filesystem>
#include <memory>
#include <string>

#include "catalogue/CMediaCatalogue.h"
#include "display/CPixraDoc.h"
#include "tests/support/CRecordingUiServices.h"
#include "tests/support/TestFiles.h"

namespace scouttest {

class CDemoSeries {
public:
    // Writes the medium and opens the series; Error() says what failed, if anything.
    CDemoSeries();
    ~CDemoSeries();
    CDemoSeries(const CDemoSeries&) = delete;
    CDemoSeries& operator=(const CDemoSeries&) = delete;

    const std::string& Error() const { return m_error; }
    CPixraDoc& Document() { return *m_document; }
    CRecordingUiServices& Ui() { return m_ui; }
    const std::filesystem::path& Medium() const { return m_medium; }

private:
    bool Open();

    testsupport::CTempDir m_dir;
    std::filesystem::path m_medium;
    CMediaCatalogue m_catalogue;
    CRecordingUiServices m_ui;
    std::unique_ptr<CPixraDoc> m_document;
    std::string m_error;
};

} // namespace scouttest
