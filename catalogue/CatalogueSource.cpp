/*
 * Decides which kind of catalogue source a path is and opens it. Folders are tried as a protected
 * medium, then as a DICOMDIR, then as a folder scan. Files are tried by name or content as an
 * index or a DICOMDIR, and otherwise their own folder is scanned. Name lookups go through
 * CMediumFiles, so letter case, a ";version" and a trailing dot do not matter. Protected media and
 * DICOMDIRs fill the catalogue at once. Scans are only set up in COpenedSource for the caller to
 * run.
 */
#include "catalogue/CatalogueSource.h"

#include <array>

#include "catalogue/CMediumFiles.h"
#include "catalogue/DicomHeader.h"
#include "catalogue/MediaPaths.h"
#include "catalogue/messages.h"
#include "dcm/CDicomDictionary.h"
#include "dcm/CDicomException.h"
#include "dcm/CDicomStream.h"
#include "dcm/CDicomTagStream.h"
#include "dcm/Tag.h"

namespace {

constexpr const char* kIndexName = "PIXRA.XML";

// Resolves a single name inside `folder` using the folder's own listing. The failure reason is
// discarded, and only whether a regular file was found matters.
std::optional<std::filesystem::path> FileIn(const std::filesystem::path& folder, const char* name) {
    CMediumFiles files(folder);
    std::string reason;
    return files.Resolve({name}, reason);
}

// The protected index of the medium at `root`, by the viewer's rules: VIEWER/PIXRA.XML first.
std::optional<std::filesystem::path> ProtectedIndexIn(const std::filesystem::path& root) {
    if (const auto viewer = FindPathIgnoringCase(root / "VIEWER"))
        if (auto index = FileIn(*viewer, kIndexName))
            return index;
    return FileIn(root, kIndexName);
}

// Compares in matching form, so "DICOMDIR;1" and "DicomDir." both match "dicomdir".
bool IsNamed(const std::filesystem::path& path, std::string_view matchingName) {
    return CMediumFiles::MatchingName(path.filename().string()) == matchingName;
}

std::filesystem::path Absolute(const std::filesystem::path& path) {
    std::error_code error;
    const auto absolute = std::filesystem::absolute(path, error);
    // If the path cannot be made absolute, it is used as given.
    return error ? path : absolute.lexically_normal();
}

void LoadProtected(const std::filesystem::path& index, const CMediaIndexOptions& options,
                   CMediaCatalogue& catalogue, COpenedSource& opened) {
    opened.kind = CatalogueSourceKind::ProtectedMedium;
    opened.indexFile = index;
    opened.root = index.parent_path();
    // Image paths of the index are relative to the program folder, the index's own.
    CMediaIndexOptions located = options;
    const auto locate = options.locateImage ? options.locateImage : LocateImageFile;
    // Relative image paths in the index are joined to the index's folder before being located.
    // Example: with the index at /m/VIEWER/PIXRA.XML, "../IMG/1.dcm" becomes /m/IMG/1.dcm.
    // Absolute paths pass through unchanged.
    located.locateImage = [folder = index.parent_path(), locate](const std::string& path) {
        const std::filesystem::path imagePath(path);
        return locate(imagePath.is_absolute() ? path : (folder / imagePath).lexically_normal().string());
    };
    opened.loaded = catalogue.LoadMediaIndex(index, located, opened.message);
}

void LoadDicomDir(const std::filesystem::path& dicomDir, const CMediaIndexOptions& options,
                  CMediaCatalogue& catalogue, COpenedSource& opened) {
    opened.kind = CatalogueSourceKind::DicomDir;
    opened.indexFile = dicomDir;
    opened.root = dicomDir.parent_path();
    CDicomDirOptions dirOptions;
    if (options.formatDateTime)
        dirOptions.formatDateTime = options.formatDateTime;
    auto result = ReadDicomDir(dicomDir, dirOptions);
    // The load counts as done whenever any patient was read, even if a message reports faults.
    opened.loaded = !result.patients.empty();
    catalogue.Assign(std::move(result.patients));
    opened.skipped = std::move(result.skipped);
    opened.message = std::move(result.message);
    // The advised scan covers the whole medium root, recursively, with the same formatter.
    if (result.fallBackToFolderScan)
        opened.scan.emplace(opened.root, CFolderScanOptions{true, dirOptions.formatDateTime});
}

} // namespace

bool IsDicomDirFile(const std::filesystem::path& path) {
    // Only the first 4096 bytes are read, which is enough for the layout check and the meta group.
    std::array<std::uint8_t, 4096> start{};
    const auto got = CFileReader().ReadAt(path, 0, start);
    if (!got || DetectDicomLayout({start.data(), *got}) != DicomLayout::Part10)
        return false;
    dcm::CDicomTagStream meta;
    CHeaderTagFactory factory;
    dcm::CDicomIFStream in(dcm::CFileBuffer::FromBytes({start.data(), *got}));
    // The meta group may be cut off at 4096 bytes. A parse error is tolerated because the elements
    // before the cut are kept.
    try {
        meta.ReadGroup(in, dcm::BuiltinDictionary(), factory);
    } catch (const dcm::CDicomException&) {
        // what was read of the group still names the class
    }
    // Reads (0002,0002), the Media Storage SOP Class UID, from the meta group and compares it with
    // the class checked for.
    return RawText(meta, dcm::MakeTag(0x0002, 0x0002)) == "1.2.840.10008.1.3.10";
}

bool IsSourceFile(const std::filesystem::path& path) {
    // Name checks come first, so an index or DICOMDIR counts as a source without reading it. Any
    // other file needs a detected DICOM layout.
    if (IsNamed(path, "pixra.xml") || IsNamed(path, "dicomdir"))
        return true;
    std::array<std::uint8_t, 4096> start{};
    const auto got = CFileReader().ReadAt(path, 0, start);
    return got && DetectDicomLayout({start.data(), *got}) != DicomLayout::NotDicom;
}

const char* CatalogueSourceName(CatalogueSourceKind kind) {
    switch (kind) {
    case CatalogueSourceKind::ProtectedMedium:
        return "protected medium";
    case CatalogueSourceKind::DicomDir:
        return "DICOMDIR";
    case CatalogueSourceKind::Folder:
        return "folder";
    case CatalogueSourceKind::SingleFile:
        return "file";
    case CatalogueSourceKind::None:
        break;
    }
    return "nothing";
}

COpenedSource OpenCatalogueSource(const std::filesystem::path& given, const CMediaIndexOptions& options,
                                  CMediaCatalogue& catalogue) {
    COpenedSource opened;
    // The catalogue is emptied first, so folder and single-file sources leave it empty until their
    // scan runs.
    catalogue.Assign({});
    const auto path = Absolute(given);
    const DateTimeFormatter format = options.formatDateTime ? options.formatDateTime : FormatDateTimeDefault;
    std::error_code error;
    // The order decides a folder that holds both indexes: a protected index takes precedence over
    // a DICOMDIR.
    if (std::filesystem::is_directory(path, error)) {
        if (const auto index = ProtectedIndexIn(path))
            LoadProtected(*index, options, catalogue, opened);
        else if (const auto dicomDir = FileIn(path, "DICOMDIR"))
            LoadDicomDir(*dicomDir, options, catalogue, opened);
        else {
            opened.kind = CatalogueSourceKind::Folder;
            opened.root = path;
            opened.scan.emplace(path, CFolderScanOptions{true, format});
        }
        return opened;
    }
    if (!std::filesystem::is_regular_file(path, error)) {
        // The message template's "%s" is replaced with the absolute path.
        opened.message = catalogue::msg::kOpenFailed;
        opened.message.replace(opened.message.find("%s"), 2, path.string());
        return opened;
    }
    if (IsNamed(path, "pixra.xml"))
        LoadProtected(path, options, catalogue, opened);
    else if (IsNamed(path, "dicomdir") || IsDicomDirFile(path))
        LoadDicomDir(path, options, catalogue, opened);
    else {
        opened.kind = CatalogueSourceKind::SingleFile;
        opened.root = path.parent_path();
        // Only the file's own folder is scanned, not its subfolders, so that its series and the
        // neighbouring series can be found.
        opened.scan.emplace(opened.root, CFolderScanOptions{false, format});
    }
    return opened;
}
