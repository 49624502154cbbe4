/*
 * Keeps retrieved series on disk under root, a hash of the archive's base URL, the Study UID and
 * the Series UID. A series counts as complete only once MarkComplete has written its list of file
 * names. CachedSeries reads that list back, checks each name against the folder's files and
 * touches the list, so its time marks the last use. Trim totals the bytes of all series folders
 * and removes the least recently used until the total fits the cap, sparing one folder.
 */
#include "catalogue/CArchiveCache.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unordered_set>

namespace {

constexpr const char* kListName = "series.list";

// FNV-1a, in hexadecimal: a stable folder name for a base URL.
std::string UrlKey(const std::string& url) {
    std::uint64_t hash = 1469598103934665603ull;
    for (const char c : url) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    // Sixteen zero-padded hex digits plus the terminator.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::uint64_t FolderBytes(const std::filesystem::path& folder) {
    std::uint64_t bytes = 0;
    std::error_code ec;
    // Only files directly in the folder are counted; an error ends the loop with the sum so far.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec))
            bytes += entry.file_size(ec);
    return bytes;
}

} // namespace

CArchiveCache::CArchiveCache(std::filesystem::path root, std::uint64_t capBytes)
    : m_root(std::move(root)), m_cap(capBytes) {}

std::optional<std::filesystem::path> CArchiveCache::DefaultRoot() {
    // Only an absolute XDG_CACHE_HOME is used; a relative one falls through to HOME.
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && *xdg == '/')
        return std::filesystem::path(xdg) / "pixra" / "archive";
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/')
        return std::filesystem::path(home) / ".cache" / "pixra" / "archive";
    // With neither variable absolute there is no default cache.
    return std::nullopt;
}

std::filesystem::path CArchiveCache::SeriesFolder(const std::string& baseUrl, const std::string& studyUid,
                                                  const std::string& seriesUid) const {
    // The UIDs are used as folder names as they stand; only the URL is hashed.
    return m_root / UrlKey(baseUrl) / studyUid / seriesUid;
}

std::optional<std::vector<std::filesystem::path>>
CArchiveCache::CachedSeries(const std::filesystem::path& folder) const {
    std::ifstream in(folder / kListName);
    // No list means the series was never completed, so nothing is cached.
    if (!in)
        return std::nullopt;
    // One read of the folder rather than a look-up per file: a series of hundreds of files
    // opens from here as fast as from a disc.
    std::error_code ec;
    std::unordered_set<std::string> present;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec))
            present.insert(entry.path().filename().string());
    std::vector<std::filesystem::path> files;
    // Each line of the list is one file name.
    for (std::string name; std::getline(in, name);) {
        // Files of this folder only: a list that points elsewhere (a path, "..") is not ours.
        if (!present.contains(name))
            return std::nullopt;
        files.push_back(folder / name);
    }
    // An empty list counts as not cached.
    if (files.empty())
        return std::nullopt;
    // Its list's time is its last use.
    std::filesystem::last_write_time(folder / kListName, std::filesystem::file_time_type::clock::now(), ec);
    return files;
}

bool CArchiveCache::MarkComplete(const std::filesystem::path& folder,
                                 const std::vector<std::filesystem::path>& files) const {
    // The list is written beside the real one and renamed over it, so a reader sees either the old
    // list or the whole new one.
    const auto temporary = folder / (std::string(kListName) + ".new");
    {
        std::ofstream out(temporary, std::ios::trunc);
        for (const auto& file : files)
            out << file.filename().string() << '\n';
        // A failed flush returns false and leaves any earlier list in place.
        if (!out.flush())
            return false;
    }
    std::error_code ec;
    std::filesystem::rename(temporary, folder / kListName, ec);
    return !ec;
}

void CArchiveCache::Trim(const std::filesystem::path& keep) const {
    struct Series {
        std::filesystem::path folder;
        std::filesystem::file_time_type used;
        std::uint64_t bytes = 0;
    };
    std::vector<Series> all;
    std::uint64_t total = 0;
    std::error_code ec;
    // root / archive / study / series
    for (const auto& archive : std::filesystem::directory_iterator(m_root, ec))
        for (const auto& study : std::filesystem::directory_iterator(archive.path(), ec))
            for (const auto& series : std::filesystem::directory_iterator(study.path(), ec)) {
                // The time of use is filled in just below.
                Series entry{series.path(), {}, FolderBytes(series.path())};
                // A series without its list (broken off) is older than any whole one.
                entry.used = std::filesystem::last_write_time(series.path() / kListName, ec);
                if (ec)
                    entry.used = std::filesystem::file_time_type::min();
                total += entry.bytes;
                all.push_back(std::move(entry));
            }
    // Oldest use first.
    std::ranges::sort(all, {}, &Series::used);
    for (const auto& series : all) {
        // Removal stops as soon as the total fits the cap.
        if (total <= m_cap)
            break;
        // The kept folder is spared even when it is the oldest; equivalent compares the files
        // themselves, not the path text.
        if (!keep.empty() && std::filesystem::equivalent(series.folder, keep, ec))
            continue;
        std::filesystem::remove_all(series.folder, ec);
        // A failed removal leaves the total as it was, so further folders are removed in its
        // place.
        if (!ec)
            total -= series.bytes;
        // An emptied study folder goes too.
        std::filesystem::remove(series.folder.parent_path(), ec);
    }
}
