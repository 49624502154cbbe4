/*
 * Writes six small DICOM images for two patients into per-series folders under a scratch "sources"
 * directory, builds a protected medium from them with BuildMedium, and then makes the medium's
 * VIEWER folder the current directory for as long as the fixture lives. Series letters 'A', 'B'
 * and 'C' index both kSeriesUids and m_series in the same order. The sources must exist before
 * BuildMedium runs. The directory change comes last, so a failed build throws without ever
 * changing the current directory.
 */
#include "tests/app/AppFixtures.h"

#include <stdexcept>

#include "authoring/CDicomWriter.h"
#include "authoring/media/MediumBuilder.h"
#include "display/CPixraDoc.h"

namespace apptest {

// m_previous is set in the initializer list, so the old directory is saved before the body changes
// it.
CCurrentDirectory::CCurrentDirectory(const std::filesystem::path& directory)
    : m_previous(std::filesystem::current_path()) {
    std::filesystem::current_path(directory);
}

CCurrentDirectory::~CCurrentDirectory() {
    std::error_code error;
    // The error_code overload keeps the destructor from throwing; a failure to go back is ignored.
    std::filesystem::current_path(m_previous, error);
}

namespace {

// series is the index into kSeriesUids, and series + 1 is the DICOM series number.
struct SeriesPlan {
    const char* patient;
    const char* studyUid;
    int series;
    int images;
};

} // namespace

CTestMedium::CTestMedium() {
    // The plans run in this order, so m_series[0..2] hold series A, B and C, which is what
    // Series() and MediumFile() rely on.
    const SeriesPlan plans[] = {
        {"ALPHA^ONE", "1.2.826.0.1.8.1", 0, 3},
        {"ALPHA^ONE", "1.2.826.0.1.8.1", 1, 2},
        {"beta^two", "1.2.826.0.1.8.2", 2, 1},
    };
    const auto sources = m_dir.Path() / "sources";
    // number runs across all series, so the file names are unique: A gets F1 to F3, B gets F4 and
    // F5, and C gets F6.
    int number = 0;
    for (const SeriesPlan& plan : plans) {
        std::vector<std::filesystem::path> files;
        for (int i = 0; i < plan.images; ++i) {
            authoring::ImageParams params;
            params.rows = params.columns = 8;
            params.patientName = plan.patient;
            params.patientId = plan.patient;
            params.studyUid = plan.studyUid;
            params.seriesUid = kSeriesUids[plan.series];
            params.seriesNumber = plan.series + 1;
            params.imageNumber = i + 1;
            // For example, the second image of series 0 gets kSeriesUids[0] + ".2".
            params.sopInstanceUid = std::string(kSeriesUids[plan.series]) + "." + std::to_string(i + 1);
            authoring::FileOptions fileOptions;
            fileOptions.sopInstanceUid = params.sopInstanceUid;
            const auto bytes = authoring::WriteDicomFile(authoring::MakeImageDataSet(params),
                                                         authoring::Syntax::ExplicitLittle, fileOptions);
            const auto path =
                sources / ("S" + std::to_string(plan.series)) / ("F" + std::to_string(++number));
            std::filesystem::create_directories(path.parent_path());
            authoring::SaveFile(path, bytes);
            files.push_back(path);
        }
        m_series.push_back(std::move(files));
    }
    m_medium = m_dir.Path() / "MEDIUM";
    authoring::BuildOptions options;
    options.out = m_medium;
    options.inputs = {sources};
    authoring::MediumSummary summary;
    std::string error;
    if (!authoring::BuildMedium(options, summary, error))
        throw std::runtime_error("medium: " + error);
    m_inViewer.emplace(m_medium / "VIEWER");
}

const std::vector<std::filesystem::path>& CTestMedium::Series(char name) const {
    // 'B' - 'A' gives index 1; at() throws out_of_range for any letter past 'C'.
    return m_series.at(static_cast<std::size_t>(name - 'A'));
}

std::string CTestMedium::MediumFile(const CPixraApp& app, char series, std::size_t n) const {
    CStudyEntry study;
    CSeriesEntry entry;
    // The series is looked up by its UID in the app's catalogue, so this returns the medium's
    // copy, not the source path; an index n at or beyond the image count throws.
    if (!app.patients().FindSeries(kSeriesUids[series - 'A'], study, entry) || n >= entry.images.size())
        throw std::runtime_error("no such image in the catalogue");
    return entry.images[n].path;
}

CStartupOptions CTestMedium::Options(std::vector<StartupStep>* steps) const {
    CStartupOptions options;
    options.indexPath = Index();
    options.keys = CMediaKeys::BuiltIn();
    options.show = false;
    // With a null steps pointer no callback is set; otherwise the lambda keeps the pointer, so the
    // vector must outlive start-up.
    if (steps)
        options.onStep = [steps](StartupStep step) { steps->push_back(step); };
    return options;
}

} // namespace apptest
