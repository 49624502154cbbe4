#include "catalogue/CFolderScan.h"

#include <algorithm>
#include <optional>

#include "catalogue/CMediumFiles.h"

namespace {

struct Listed {
    std::vector<std::filesystem::path> files;
    std::vector<std::filesystem::path> folders;
};

// One folder's entries in name order, so that a scan reports the same way every time;
// none when the folder cannot be listed. Links to folders are not followed (they may
// loop); links to files are.
std::optional<Listed> ListFolder(const CFileReader& reader, const std::filesystem::path& folder) {
    const auto entries = reader.List(folder);
    if (!entries)
        return std::nullopt;
    Listed listed;
    for (const auto& entry : *entries) {
        if (entry.isDirectory) {
            if (!entry.isSymlink)
                listed.folders.push_back(folder / entry.name);
        } else if (entry.isRegular) {
            listed.files.push_back(folder / entry.name);
        }
    }
    // Names of one folder: the plain strings order them as paths would, and much faster.
    const auto byName = [](const std::filesystem::path& a, const std::filesystem::path& b) {
        return a.native() < b.native();
    };
    std::sort(listed.files.begin(), listed.files.end(), byName);
    std::sort(listed.folders.begin(), listed.folders.end(), byName);
    return listed;
}

} // namespace

CFolderScan::CFolderScan(std::filesystem::path folder, CFolderScanOptions options)
    : m_folder(std::move(folder)), m_options(std::move(options)) {}

CFolderScanResult CFolderScan::Run(std::stop_token stop, const CFolderScanCallbacks& callbacks) const {
    const CFileReader plainReader;
    const CFileReader& reader = m_options.reader ? *m_options.reader : plainReader;
    CCatalogueBuilder builder(m_options.formatDateTime);
    CFolderScanResult result;

    // Depth first, each folder's files before its subfolders.
    std::vector<std::filesystem::path> folders{m_folder};
    while (!folders.empty() && !stop.stop_requested()) {
        const auto folder = std::move(folders.back());
        folders.pop_back();
        auto listing = ListFolder(reader, folder);
        if (!listing) {
            // A folder that cannot be listed (the medium went, a bad sector) is reported;
            // the scan goes on with the others.
            result.skipped.push_back({folder.string(), "the folder cannot be read"});
            continue;
        }
        Listed& listed = *listing;
        if (m_options.recursive)
            folders.insert(folders.end(), listed.folders.rbegin(), listed.folders.rend());
        for (const auto& file : listed.files) {
            if (stop.stop_requested())
                break;
            ++result.filesSeen;
            CImageHeader header;
            std::string reason;
            HeaderOutcome outcome = HeaderOutcome::NotImage;
            if (CMediumFiles::MatchingName(file.filename().string()) == "dicomdir")
                reason = "a DICOMDIR";
            else
                outcome = ReadImageHeader(file, reader, header, reason, stop, m_options.firstPrefix);
            if (outcome == HeaderOutcome::Cancelled) {
                --result.filesSeen;
                break;
            }
            if (outcome != HeaderOutcome::Image) {
                result.skipped.push_back({file.string(), reason});
            } else if (const auto added = builder.Add(header, file.string()); added && callbacks.added) {
                callbacks.added(*added);
            }
            if (callbacks.progress)
                callbacks.progress({result.filesSeen, builder.ImageCount()});
        }
    }
    result.cancelled = stop.stop_requested();
    result.patients = builder.Patients();
    result.images = builder.ImageCount();
    return result;
}
