#pragma once
// Made-up DICOMDIRs for the catalogue tests (explicit VR little endian), with correct
// offsets or deliberately broken ones, and the made-up images they list.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "authoring/CDicomWriter.h"
#include "catalogue/CatalogueEntries.h"

namespace cataloguetest {

struct DirRecord {
    std::string type;   // "PATIENT", "STUDY", "SERIES", "IMAGE", or anything else
    int above = -1;     // the record whose lower level this is; -1 at the root
    std::string fileId; // IMAGE: the Referenced File ID as written ("DICOM\\IM1")
    authoring::CDataSetBuilder attributes;
    bool inUse = true;
};

// How the records are laid out and which offsets are written instead of the true ones.
struct DirLayout {
    std::vector<int> fileOrder;                      // the records' order in the file; empty: as listed
    std::int64_t shift = 0;                          // added to every offset written
    bool zeroOffsets = false;                        // every offset 0, the root's too
    std::map<int, std::int64_t> nextAt, lowerAt;     // record -> record it names instead (-1: 0)
    std::map<int, std::int64_t> nextPlus, lowerPlus; // record -> bytes added to its true offset
};

struct WrittenDir {
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint32_t> offsets; // of each record's item, by record
};

WrittenDir WriteDicomDir(const std::vector<DirRecord>& records, const DirLayout& layout = {},
                         const std::string& charset = {});

// The records of a made-up medium: patient, study, series and image records in order.
struct MadeUpImage {
    std::string patientId, patientName;
    std::string studyUid, studyDate, studyDescription;
    std::string seriesUid, seriesDescription;
    int seriesNumber = 1;
    int instanceNumber = 1;
    std::string file; // under the medium root, "/" between folders
};

// One record per patient, study and series in the order first met, then the images.
std::vector<DirRecord> RecordsFor(const std::vector<MadeUpImage>& images);

// The image file of `image` (4 x 4 MR) with every attribute the catalogue reads.
authoring::CDataSetBuilder ImageDataSet(const MadeUpImage& image);
void WriteImageFile(const std::filesystem::path& path, const MadeUpImage& image);

// The catalogue as text, each file as its path under `root` in the form names are matched:
// "NAME\n  study label\n    series label: dicom/im1 dicom/im2\n".
std::string Outline(const std::vector<CPatientEntry>& patients, const std::filesystem::path& root);

} // namespace cataloguetest
