#pragma once
// The files of a medium as a directory names them. Names on real discs differ from the
// names in the directory: Linux shows ISO 9660 names in lower case without their ";1"
// version, other mounts keep it, some writers add or drop a trailing ".". Each component
// is therefore matched against the listing of its folder (read once per folder) with the
// letter case, the version and a trailing dot set aside. Nothing may leave the root. A
// folder that cannot be listed (the medium is gone) lists as empty: its files are missing.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalogue/CFileReader.h"

class CMediumFiles {
public:
    // `reader`, when given, lists the folders and outlives this; none: the folders as they are.
    explicit CMediumFiles(std::filesystem::path root, const CFileReader* reader = nullptr);

    // The regular file that the components (of a Referenced File ID) name under the root;
    // none with the reason when there is none, or the name would leave the root.
    std::optional<std::filesystem::path> Resolve(const std::vector<std::string>& components,
                                                 std::string& reason);

    const std::filesystem::path& Root() const { return m_root; }

    // The name as matched: ASCII letters in lower case, without a ";<version>" and a trailing ".".
    static std::string MatchingName(std::string_view name);

private:
    using Entry = CFileReader::Entry;
    // matching name -> entries, the exact spellings in name order
    using Listing = std::unordered_map<std::string, std::vector<Entry>>;

    const Listing& ListingOf(const std::filesystem::path& folder);
    bool InsideRoot(const std::filesystem::path& path) const;

    std::filesystem::path m_root;
    std::filesystem::path m_canonicalRoot;
    const CFileReader* m_reader = nullptr; // none: the plain one
    std::unordered_map<std::string, Listing> m_listings;
};
