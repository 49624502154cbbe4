// The catalogue's queries for the series documents.
#include <utility>

#include "catalogue/CMediaCatalogue.h"
#include "dcm/CDicomImage.h"

// Searches every patient and study and copies out the first series whose id matches. Both outputs
// are reset first, so a miss leaves them empty.
bool CMediaCatalogue::FindSeries(std::string_view seriesUid, CStudyEntry& study, CSeriesEntry& series) const {
    study = {};
    series = {};
    for (const auto& patient : m_patients)
        for (const auto& candidateStudy : patient.studies)
            for (const auto& candidate : candidateStudy.series)
                if (candidate.id == seriesUid) {
                    study = candidateStudy;
                    series = candidate;
                    return true;
                }
    return false;
}

bool CMediaCatalogue::GetSeriesFiles(const dcm::CDicomImage& image, std::vector<std::string>& seriesFiles,
                                     std::vector<std::string>& referencedFiles) const {
    // References are looked up across the whole study, including the image's own series. An image
    // that is referenced and also belongs to the series appears in both lists.
    seriesFiles.clear();
    referencedFiles.clear();
    const std::string uid = image.GetSeriesInstanceUID();
    CStudyEntry study;
    CSeriesEntry found;
    if (!FindSeries(uid, study, found))
        return false;
    // (class UID, instance UID) of each item of the Referenced Image Sequence.
    std::vector<std::pair<std::string, std::string>> references;
    image.GetReferencedImages(references);
    for (const auto& series : study.series)
        for (const auto& entry : series.images) {
            if (series.id == uid)
                seriesFiles.push_back(entry.path);
            // An image referenced twice is listed twice.
            for (const auto& [classUid, instanceUid] : references)
                if (classUid == entry.sopClassUid && instanceUid == entry.sopInstanceUid)
                    referencedFiles.push_back(entry.path);
        }
    // The result depends only on seriesFiles. A series with no images returns false even if
    // referencedFiles was filled.
    return !seriesFiles.empty();
}

bool CMediaCatalogue::GetNextSeriesFiles(const dcm::CDicomImage& image, std::vector<std::string>& seriesFiles,
                                         std::vector<std::string>& referencedFiles) const {
    return GetNeighbourSeriesFiles(image, +1, seriesFiles, referencedFiles);
}

bool CMediaCatalogue::GetPreviousSeriesFiles(const dcm::CDicomImage& image,
                                             std::vector<std::string>& seriesFiles,
                                             std::vector<std::string>& referencedFiles) const {
    return GetNeighbourSeriesFiles(image, -1, seriesFiles, referencedFiles);
}

// Moves one series forward or back within the found study's catalogue order. It then reads the
// first image of that series that loads and collects files through GetSeriesFiles, using the
// series UID of the loaded image.
bool CMediaCatalogue::GetNeighbourSeriesFiles(const dcm::CDicomImage& image, int step,
                                              std::vector<std::string>& seriesFiles,
                                              std::vector<std::string>& referencedFiles) const {
    seriesFiles.clear();
    referencedFiles.clear();
    const std::string uid = image.GetSeriesInstanceUID();
    CStudyEntry study;
    CSeriesEntry found;
    if (!FindSeries(uid, study, found))
        return false;
    std::size_t index = 0;
    // This loop always stops, because FindSeries has just found the series in this same study
    // copy.
    while (study.series[index].id != uid)
        ++index;
    // Within the study only: no wrap-around, no crossing into another study or patient.
    if ((step < 0 && index == 0) || (step > 0 && index + 1 >= study.series.size()))
        return false;
    // Example: for series [A, B, C] with the image in C, step +1 gives index 2, and 3 >= 3 returns
    // false before this line. Step -1 selects B.
    const auto& neighbour = study.series[step < 0 ? index - 1 : index + 1];
    for (const auto& entry : neighbour.images) {
        dcm::CDicomImage first;
        if (first.LoadFile(entry.path))
            return GetSeriesFiles(first, seriesFiles, referencedFiles);
    }
    return false;
}

// Compares the path string exactly as stored in the catalogue, with no normalising and no case
// folding.
bool CMediaCatalogue::ContainsImageFile(std::string_view path) const {
    for (const CPatientEntry& patient : m_patients)
        for (const CStudyEntry& study : patient.studies)
            for (const CSeriesEntry& series : study.series)
                for (const CImageEntry& image : series.images)
                    if (image.path == path)
                        return true;
    return false;
}
