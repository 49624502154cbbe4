#include "catalogue/CFolderScan.h"

#include <algorithm>

#include "catalogue/CMediumFiles.h"

namespace {

struct Listed {
    std::vector<std::filesystem::path> files;
    std::vector<std::filesystem::path> folders;
};

// One folder's entries in name order, so that a scan reports the same way every time.
// Links to folders are not followed (they may loop); links to files are.
Listed ListFolder(const std::filesystem::path& folder, std::stop_token stop) {
    Listed listed;
    std::error_code error;
    for (std::filesystem::directory_iterator
             it(folder, std::filesystem::directory_options::skip_permission_denied, error),
         end;
         !error && it != end && !stop.stop_requested(); it.increment(error)) {
        std::error_code ignored;
        if (it->is_directory(ignored)) {
            if (!it->is_symlink(ignored))
                listed.folders.push_back(it->path());
        } else if (it->is_regular_file(ignored)) {
            listed.files.push_back(it->path());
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
        Listed listed = ListFolder(folder, stop);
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
