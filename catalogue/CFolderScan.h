#pragma once
// The catalogue of a folder without a directory file: every file that is DICOM by its
// content is read up to its pixel data and placed by patient, study and series. The
// DICOMDIR itself and objects that hold no image are passed over, with their reasons.
//
// The scan runs on a thread of the caller's (the viewer's worker): it stops promptly when
// its stop token is requested, between files and between the reads of one file, and
// reports as it goes: the files seen, and each image placed (CCatalogueAddition, whose
// newSeries tells a series found from one grown). The callbacks run on the scanning thread.
// A file or folder that cannot be read (a medium taken out meanwhile) is listed among the
// skipped, with its reason, and the scan goes on.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "catalogue/CCatalogueBuilder.h"
#include "catalogue/DicomDirReader.h"
#include "catalogue/DicomHeader.h"
#include "catalogue/IndexDateTime.h"

struct CFolderScanOptions {
    bool recursive = true; // false: the folder's own files only (a single file's folder)
    DateTimeFormatter formatDateTime = FormatDateTimeDefault;
    const CFileReader* reader = nullptr; // none: the files as they are
    std::size_t firstPrefix = 16 * 1024; // bytes read first of each file
};

struct CScanProgress {
    std::size_t filesSeen = 0;
    std::size_t images = 0;
};

struct CFolderScanCallbacks {
    std::function<void(const CScanProgress&)> progress;   // after each file
    std::function<void(const CCatalogueAddition&)> added; // each image placed, in order
};

struct CFolderScanResult {
    std::vector<CPatientEntry> patients; // in catalogue order; what was found before a stop
    std::size_t filesSeen = 0;
    std::size_t images = 0;
    std::vector<CSkippedFile> skipped;
    bool cancelled = false;
};

class CFolderScan {
public:
    explicit CFolderScan(std::filesystem::path folder, CFolderScanOptions options = {});

    CFolderScanResult Run(std::stop_token stop = {}, const CFolderScanCallbacks& callbacks = {}) const;

    const std::filesystem::path& Folder() const { return m_folder; }

private:
    std::filesystem::path m_folder;
    CFolderScanOptions m_options;
};
