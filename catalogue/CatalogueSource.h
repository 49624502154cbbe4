#pragma once
// One entry for every kind of source a catalogue is made from. For a path it decides:
//   - a folder that is the root of a protected medium (VIEWER/PIXRA.XML or PIXRA.XML, any
//     letter case), or that index file itself: the protected index, read as today;
//   - a folder with a DICOMDIR at its root (any case, with or without ";1"), or a DICOMDIR
//     given itself (by name or by content): the directory;
//   - any other folder: a folder scan of everything under it;
//   - any other file: a scan of its own folder (not below), so that its series and their
//     neighbours are known.
// Protected media and directories are read at once; a scan is handed back to be run on a
// worker thread (CFolderScan), as is the scan advised when a directory failed.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/CFolderScan.h"
#include "catalogue/CMediaCatalogue.h"
#include "catalogue/DicomDirReader.h"

enum class CatalogueSourceKind { None, ProtectedMedium, DicomDir, Folder, SingleFile };

struct COpenedSource {
    CatalogueSourceKind kind = CatalogueSourceKind::None;
    std::filesystem::path indexFile;   // the PIXRA.XML or DICOMDIR read; empty otherwise
    std::filesystem::path root;        // where its files are: the medium root, folder, file's folder
    bool loaded = false;               // the catalogue was filled (also with what a faulty DICOMDIR had)
    std::vector<CSkippedFile> skipped; // what a DICOMDIR listed and could not be had
    std::string message;               // to show; empty when there is nothing to say
    // A scan to run on a worker: the folder, a single file's folder, or the medium whose
    // DICOMDIR could not be read whole. Its additions start from an empty catalogue.
    std::optional<CFolderScan> scan;
};

// Fills `catalogue` for a protected medium or a DICOMDIR and empties it otherwise. The
// index options serve protected media (image paths are found beside the index file, through
// `locateImage` when it is set) and their formatter labels the other sources too.
COpenedSource OpenCatalogueSource(const std::filesystem::path& path, const CMediaIndexOptions& options,
                                  CMediaCatalogue& catalogue);

// "protected medium", "DICOMDIR", "folder", "file", "nothing".
const char* CatalogueSourceName(CatalogueSourceKind kind);

// Whether the file is a DICOM directory by content (its meta group's SOP class).
bool IsDicomDirFile(const std::filesystem::path& path);
// Whether the file is DICOM by content, or names a source by itself (an index, a DICOMDIR).
bool IsSourceFile(const std::filesystem::path& path);
