#pragma once
// The folder where series retrieved from archives are kept, so that a series opens again at
// once: one folder per series under one per archive and study. A series counts as cached only
// once it arrived whole (a list of its files is written last); the folders used least recently
// leave first when the cache holds more than its cap.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class CArchiveCache {
public:
    CArchiveCache(std::filesystem::path root, std::uint64_t capBytes);

    // $XDG_CACHE_HOME/pixra/archive, else ~/.cache/pixra/archive; none without either.
    static std::optional<std::filesystem::path> DefaultRoot();
    static constexpr std::uint64_t kDefaultCap = std::uint64_t{4} << 30;

    // The folder of a series; the archive is named by its base URL (hashed: a URL may hold
    // anything). The UIDs must have passed IsSafeUid.
    std::filesystem::path SeriesFolder(const std::string& baseUrl, const std::string& studyUid,
                                       const std::string& seriesUid) const;
    // The files of a series that arrived whole, in the order they came, marking it used now;
    // none when it is not cached or a file of it is missing.
    std::optional<std::vector<std::filesystem::path>> CachedSeries(const std::filesystem::path& folder) const;
    // Records that the series arrived whole with these files (in `folder`).
    [[nodiscard]] bool MarkComplete(const std::filesystem::path& folder,
                                    const std::vector<std::filesystem::path>& files) const;
    // Removes the series used least recently until the cache holds at most its cap; `keep`
    // (the series being opened) stays whatever its size.
    void Trim(const std::filesystem::path& keep = {}) const;

    const std::filesystem::path& Root() const { return m_root; }

private:
    std::filesystem::path m_root;
    std::uint64_t m_cap;
};
