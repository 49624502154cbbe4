#include "tests/scout/DemoSeries.h"

#include "authoring/media/DemoMedium.h"
#include "catalogue/MediaPaths.h"

namespace scouttest {

namespace {

// The index names its files relative to the program folder, as the viewer runs from it.
class CCurrentDirectory {
public:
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

} // namespace

CDemoSeries::CDemoSeries() : m_medium(m_dir.Path() / "medium") {
    if (!Open() && m_error.empty())
        m_error = "the axial series of the head study could not be opened";
}

CDemoSeries::~CDemoSeries() = default;

bool CDemoSeries::Open() {
    authoring::MediumSummary summary;
    if (!authoring::WriteDemoMedium(m_medium, CMediaKeys::BuiltIn(), summary, m_error))
        return false;
    const CCurrentDirectory inViewer(m_medium / "VIEWER");
    std::string message;
    if (!m_catalogue.LoadMediaIndex(LocateMediaIndex(std::filesystem::current_path()), {}, message)) {
        m_error = message;
        return false;
    }
    // DEMO^HEAD: localisers, then "T1 axial".
    const CSeriesEntry& axial = m_catalogue.Patients().at(0).studies.at(0).series.at(2);
    if (axial.images.empty())
        return false;
    m_document = std::make_unique<CPixraDoc>(&m_catalogue, m_ui);
    if (!m_document->OnOpenDocument(axial.images.front().path))
        return false;
    m_document->WaitForLoad();
    return true;
}

} // namespace scouttest
