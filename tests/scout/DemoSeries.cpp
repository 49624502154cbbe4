/*
 * Builds, once per test program, a demonstration medium in a scratch folder and opens one series
 * of it in a CPixraDoc. The medium's index is loaded while the working folder is its VIEWER
 * folder. Failures are kept in m_error rather than thrown.
 */
#include "tests/scout/DemoSeries.h"

#include "authoring/media/DemoMedium.h"
#include "catalogue/MediaPaths.h"

namespace scouttest {

namespace {

// The index names its files relative to the program folder, as the viewer runs from it.
class CCurrentDirectory {
public:
    // Switches the working folder for the object's lifetime. The destructor switches back with the
    // error_code overload, so it never throws.
    explicit CCurrentDirectory(const std::filesystem::path& directory)
        : m_previous(std::filesystem::current_path()) {
        std::filesystem::current_path(directory);
    }
    ~CCurrentDirectory() {
        std::error_code ignored;
        std::filesystem::current_path(m_previous, ignored);
    }
    CCurrentDirectory(const CCurrentDirectory&) = delete;
    CCurrentDirectory& operator=(const CCurrentDirectory&) = delete;

private:
    std::filesystem::path m_previous;
};

// Written once per test program: every series opened comes from the same medium.
std::filesystem::path SharedMedium(std::string& error) {
    // Function-local statics, so the medium is written on the first call only. Later calls get the
    // same path and the same message. When writing fails without a message, a fixed one is used
    // instead.
    static testsupport::CTempDir dir;
    static std::string written = [&] {
        authoring::MediumSummary summary;
        std::string message;
        if (!authoring::WriteDemoMedium(dir.Path() / "medium", CMediaKeys::BuiltIn(), summary, message) &&
            message.empty())
            message = "the medium could not be written";
        return message;
    }();
    error = written;
    return dir.Path() / "medium";
}

} // namespace

CDemoSeries::CDemoSeries(int patient, int series) {
    m_medium = SharedMedium(m_error);
    // A failed Open that leaves no message of its own still sets m_error.
    if (!Open(patient, series) && m_error.empty())
        m_error = "the series could not be opened";
}

CDemoSeries::~CDemoSeries() = default;

bool CDemoSeries::Open(int patient, int series) {
    if (!m_error.empty())
        return false;
    // The index's file names are relative, so the working folder stays inside VIEWER until the
    // document has loaded.
    const CCurrentDirectory inViewer(m_medium / "VIEWER");
    std::string message;
    if (!m_catalogue.LoadMediaIndex(LocateMediaIndex(std::filesystem::current_path()), {}, message)) {
        m_error = message;
        return false;
    }
    // DEMO^HEAD: localisers, then "T1 axial".
    const CSeriesEntry& opened = m_catalogue.Patients().at(patient).studies.at(0).series.at(series);
    if (opened.images.empty())
        return false;
    m_document = std::make_unique<CPixraDoc>(&m_catalogue, m_ui);
    if (!m_document->OnOpenDocument(opened.images.front().path))
        return false;
    m_document->WaitForLoad();
    return true;
}

} // namespace scouttest
