#pragma once
// The catalogue of a standard DICOM medium, read from the DICOMDIR at its root: the
// records PATIENT, STUDY, SERIES and IMAGE reached through the root offsets and each
// record's next and lower-level offsets, each IMAGE's Referenced File ID resolved under
// the root. Real media break the rules; what is read still gives what can be had:
//   - an offset that names no record is read with the shift common to the file (offsets
//     counted from another origin), else as the nearest record; records no offset reaches
//     take their place by record order, and a loop in the offsets ends its walk;
//   - a record of one kind under a record of an unexpected kind is placed by its kind;
//   - names are matched as CMediumFiles matches them; a name that leaves the root is refused;
//   - files that are missing, or a DICOMDIR that cannot be read whole (it vanished, shrank
//     or gave an I/O error while read), are reported with a message and the advice to scan
//     the folder instead.
// Time and memory grow with the size of the file: each record is visited once.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "catalogue/CFileReader.h"
#include "catalogue/CatalogueEntries.h"
#include "catalogue/IndexDateTime.h"

struct CSkippedFile {
    std::string path;
    std::string reason;
    bool operator==(const CSkippedFile&) const = default;
};

struct CDicomDirResult {
    std::vector<CPatientEntry> patients;
    std::size_t images = 0;
    std::vector<CSkippedFile> skipped;
    std::string message;               // to show; empty when all was read and found
    bool fallBackToFolderScan = false; // the medium is better scanned than read from here
};

struct CDicomDirOptions {
    DateTimeFormatter formatDateTime = FormatDateTimeDefault;
    const CFileReader* reader = nullptr; // none: the files as they are
};

// Reads the DICOMDIR at `path`; its folder is the root of the medium.
CDicomDirResult ReadDicomDir(const std::filesystem::path& path, const CDicomDirOptions& options = {});

// The same from the bytes of a DICOMDIR whose files lie under `root`; `name` is how
// messages name it.
CDicomDirResult ReadDicomDirBytes(std::span<const std::uint8_t> bytes, const std::filesystem::path& root,
                                  const std::string& name, const CDicomDirOptions& options = {});
