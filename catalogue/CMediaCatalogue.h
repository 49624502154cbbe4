#pragma once
// The catalogue of one medium, read once from its protected index and queried by the
// series documents for the files of a series, its scout images and its neighbours.
// Messages are handed back to the caller, which shows them; nothing here shows anything.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/CMediaKeys.h"
#include "catalogue/CatalogueEntries.h"
#include "catalogue/IndexDateTime.h"

namespace dcm {
class CDicomImage;
}
struct CCatalogueAddition;

struct CMediaIndexOptions {
    // The process command line as typed: it may hold the test switch or the access token.
    std::string commandLine;
    CMediaKeys keys = CMediaKeys::BuiltIn();
    // Labels series that have none of their own.
    DateTimeFormatter formatDateTime = FormatDateTimeDefault;
    // Finds the file of an image path; nothing leaves the image out. Unset: the path as
    // resolved, when a file exists there.
    std::function<std::optional<std::string>(const std::string& path)> locateImage;
};

class CMediaCatalogue {
public:
    // Reads, decodes and takes apart the index at `path`. On failure `message` holds the
    // text to show, or is empty when the decoded index was empty.
    [[nodiscard]] bool LoadMediaIndex(const std::filesystem::path& path, const CMediaIndexOptions& options,
                                      std::string& message);
    // The same from the plain index text, without reading or decoding a file.
    [[nodiscard]] bool LoadMediaIndexText(std::string_view text, const CMediaIndexOptions& options,
                                          std::string& message);

    // Replaces the catalogue with one read from another source (a DICOMDIR, a folder scan),
    // in the order given.
    void Assign(std::vector<CPatientEntry> patients);
    // Applies one addition of a folder scan, at the places it names; false (and nothing
    // changed) when they do not fit this catalogue, which then missed an earlier addition.
    [[nodiscard]] bool Add(const CCatalogueAddition& addition);

    // Whether an image of the catalogue is the file at `path` (as the catalogue lists it).
    [[nodiscard]] bool ContainsImageFile(std::string_view path) const;

    // The first series with this id, in catalogue order, and the study that holds it.
    [[nodiscard]] bool FindSeries(std::string_view seriesUid, CStudyEntry& study, CSeriesEntry& series) const;
    // The files of the image's series and the files of the images it references.
    [[nodiscard]] bool GetSeriesFiles(const dcm::CDicomImage& image, std::vector<std::string>& seriesFiles,
                                      std::vector<std::string>& referencedFiles) const;
    // The same for the series after (before) the image's series in its study; no wrap-around.
    [[nodiscard]] bool GetNextSeriesFiles(const dcm::CDicomImage& image,
                                          std::vector<std::string>& seriesFiles,
                                          std::vector<std::string>& referencedFiles) const;
    [[nodiscard]] bool GetPreviousSeriesFiles(const dcm::CDicomImage& image,
                                              std::vector<std::string>& seriesFiles,
                                              std::vector<std::string>& referencedFiles) const;

    const std::vector<CPatientEntry>& Patients() const { return m_patients; }
    const std::string& SoftwareRelease() const { return m_softwareRelease; }

private:
    void Build(std::string_view text, const CMediaIndexOptions& options);
    [[nodiscard]] bool GetNeighbourSeriesFiles(const dcm::CDicomImage& image, int step,
                                               std::vector<std::string>& seriesFiles,
                                               std::vector<std::string>& referencedFiles) const;

    std::vector<CPatientEntry> m_patients;
    std::string m_softwareRelease;
};

// The text after the test switch, and the index text it stands for; none without the switch.
std::optional<std::string> TestSwitchIndexText(std::string_view commandLine);

// "COM Error: Error = <code> - Description = <description>."
std::string FormatComError(std::uint32_t code, std::string_view description);
