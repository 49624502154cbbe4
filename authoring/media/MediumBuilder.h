#pragma once
// Makes a medium from DICOM files: reads them with the toolkit, groups them by patient
// name, Study Instance UID and Series Instance UID, copies them to MEDIUM/DICOM under
// short unique names and writes the protected index MEDIUM/VIEWER/PIXRA.XML. Input
// files are only ever read.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/media/IndexWriter.h"
#include "catalogue/CMediaKeys.h"

namespace authoring {

inline constexpr std::string_view kMediumSoftwareRelease = "Pixra media 1.0";

// What the index needs of one image file.
struct ScannedImage {
    std::filesystem::path source;
    std::string patientName;
    std::string studyUid, studyDate, studyTime, studyDescription; // dates "YYYY-MM-DD", times "HH:MM"
    std::string seriesUid, seriesDate, seriesTime, seriesDescription;
    int seriesNumber = 0;
    int instanceNumber = 0;
    std::string sopClassUid, sopInstanceUid;
};

struct SkippedFile {
    std::filesystem::path path;
    std::string reason;
};

struct ScanResult {
    std::vector<ScannedImage> images;
    std::vector<SkippedFile> skipped;
};

struct MediumSummary {
    std::size_t patients = 0, studies = 0, series = 0, images = 0;
    std::vector<SkippedFile> skipped;
    std::vector<std::string> warnings; // texts that the index cannot carry unchanged
};

// (stage, done, total); called often, the caller decides what to show.
using ProgressCallback = std::function<void(std::string_view stage, std::size_t done, std::size_t total)>;

// Every regular file under the folders (not following links to folders), sorted by path.
std::vector<std::filesystem::path> ListFiles(const std::vector<std::filesystem::path>& folders);

// The files of each source: a protected medium's or a DICOMDIR's images (what a DICOMDIR
// names and cannot be had is added to `skipped`), else every file under a folder or the file.
std::vector<std::filesystem::path> ListSourceFiles(const std::vector<std::filesystem::path>& sources,
                                                   const CMediaKeys& keys, std::vector<SkippedFile>& skipped);

// Reads each file; those that do not read, or hold no image of a series, are skipped.
ScanResult ScanDicomFiles(const std::vector<std::filesystem::path>& files,
                          const ProgressCallback& progress = {});

// The index of the scanned images: patients by name, studies by date, series by number,
// images by instance number. `fileName` gives each image's index text, in that order.
MediumIndex GroupImages(const std::vector<ScannedImage>& images,
                        const std::function<std::string(const ScannedImage&, std::size_t ordinal)>& fileName,
                        MediumSummary& summary);

// Makes MEDIUM/DICOM and MEDIUM/VIEWER; refuses a folder that exists and is not empty.
[[nodiscard]] bool PrepareMediumFolder(const std::filesystem::path& medium, std::string& error);

// Protects the index text as VIEWER/PIXRA.XML under `medium`.
void WriteProtectedIndex(const std::filesystem::path& medium, const MediumIndex& index,
                         const CMediaKeys& keys);

struct BuildOptions {
    std::filesystem::path out;
    std::vector<std::filesystem::path> inputs;
    CMediaKeys keys = CMediaKeys::BuiltIn();
};

// The whole medium. Refuses an output folder that exists and is not empty.
[[nodiscard]] bool BuildMedium(const BuildOptions& options, MediumSummary& summary, std::string& error,
                               const ProgressCallback& progress = {});

// Indexes the files already in MEDIUM/DICOM (as the demonstration medium writes them).
[[nodiscard]] bool IndexMediumInPlace(const std::filesystem::path& medium, const CMediaKeys& keys,
                                      MediumSummary& summary, std::string& error,
                                      const ProgressCallback& progress = {});

} // namespace authoring
