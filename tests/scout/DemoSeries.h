#pragma once
// The demonstration medium written once per test program into a scratch folder, and one of its series
// opened in a series document: by default the axial T1 series of the head study, with
// both localisers as its scouts.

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
    CDemoSeries() : CDemoSeries(0, 2) {}
    // The series `series` of the first study of patient `patient`, in catalogue order.
    CDemoSeries(int patient, int series);
    ~CDemoSeries();
    CDemoSeries(const CDemoSeries&) = delete;
    CDemoSeries& operator=(const CDemoSeries&) = delete;

    const std::string& Error() const { return m_error; }
    CPixraDoc& Document() { return *m_document; }
    CRecordingUiServices& Ui() { return m_ui; }
    const std::filesystem::path& Medium() const { return m_medium; }

private:
    bool Open(int patient, int series);

    std::filesystem::path m_medium;
    CMediaCatalogue m_catalogue;
    CRecordingUiServices m_ui;
    std::unique_ptr<CPixraDoc> m_document;
    std::string m_error;
};

} // namespace scouttest
