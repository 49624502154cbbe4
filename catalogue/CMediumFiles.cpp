/*
 * Finds files named by an index path on a medium whose names may differ in case, carry a ";1"
 * version or end in dots, and refuses paths that lead outside the root. Resolve walks the
 * components from the root. For each folder it asks ListingOf, which lists the folder once through
 * the reader and caches the entries grouped under their MatchingName. A path that went through a
 * link is checked at the end against the canonical root with InsideRoot.
 */
#include "catalogue/CMediumFiles.h"

#include <algorithm>

namespace {

// A component holding a slash or colon could name a path of its own, so it is refused together
// with "..".
bool LeavesTheFolder(std::string_view component) {
    return component == ".." || component.find('/') != std::string_view::npos ||
           component.find(':') != std::string_view::npos;
}

std::string Joined(const std::vector<std::string>& components) {
    std::string text;
    for (const auto& component : components)
        text.append(text.empty() ? "" : "/").append(component);
    return text;
}

} // namespace

CMediumFiles::CMediumFiles(std::filesystem::path root, const CFileReader* reader)
    : m_root(std::move(root)), m_reader(reader) {
    std::error_code error;
    // weakly_canonical accepts a root that does not exist yet. On an error, the lexically normal
    // root serves for InsideRoot's prefix check.
    m_canonicalRoot = std::filesystem::weakly_canonical(m_root, error);
    if (error)
        m_canonicalRoot = m_root.lexically_normal();
}

std::string CMediumFiles::MatchingName(std::string_view name) {
    // A version suffix is removed only when everything after the last ';' is digits, including
    // none at all. "IM000001.;1" becomes "IM000001." and then "im000001".
    if (const auto version = name.rfind(';');
        version != std::string_view::npos &&
        std::all_of(name.begin() + static_cast<std::ptrdiff_t>(version) + 1, name.end(),
                    [](char c) { return c >= '0' && c <= '9'; }))
        name = name.substr(0, version);
    while (!name.empty() && name.back() == '.')
        name.remove_suffix(1);
    std::string folded(name);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

const CMediumFiles::Listing& CMediumFiles::ListingOf(const std::filesystem::path& folder) {
    const auto [at, added] = m_listings.try_emplace(folder.string());
    // A folder that cannot be listed is cached as empty, so it is not asked again and every name
    // in it reports as missing.
    if (!added)
        return at->second;
    Listing& listing = at->second;
    const CFileReader plain;
    if (auto entries = (m_reader ? *m_reader : plain).List(folder))
        for (auto& entry : *entries)
            listing[MatchingName(entry.name)].push_back(std::move(entry));
    // Several entries can share one matching name, such as "A.DCM" and "a.dcm". Sorting them makes
    // the fallback choice in Resolve the same on every run.
    for (auto& [name, entries] : listing)
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return listing;
}

bool CMediumFiles::InsideRoot(const std::filesystem::path& path) const {
    std::error_code error;
    // canonical needs the path to exist and resolves every link. Any error counts as outside.
    const auto canonical = std::filesystem::canonical(path, error);
    if (error)
        return false;
    auto inner = canonical.begin();
    // The root's components must be a prefix of the path's components.
    for (auto outer = m_canonicalRoot.begin(); outer != m_canonicalRoot.end(); ++outer, ++inner)
        if (inner == canonical.end() || *inner != *outer)
            return false;
    return true;
}

std::optional<std::filesystem::path> CMediumFiles::Resolve(const std::vector<std::string>& components,
                                                           std::string& reason) {
    std::filesystem::path path = m_root;
    bool throughLink = false;
    bool named = false;
    bool lastIsDirectory = false;
    bool lastIsRegular = false;
    for (const auto& component : components) {
        // Empty values (a leading or doubled backslash) and "." name no folder.
        if (component.empty() || component == ".")
            continue;
        if (LeavesTheFolder(component)) {
            reason = "leaves the medium: " + Joined(components);
            return std::nullopt;
        }
        const Listing& listing = ListingOf(path);
        const auto found = listing.find(MatchingName(component));
        if (found == listing.end()) {
            reason = "missing: " + Joined(components);
            return std::nullopt;
        }
        const auto& entries = found->second;
        const auto exact = std::find_if(entries.begin(), entries.end(),
                                        [&](const Entry& entry) { return entry.name == component; });
        // The exact spelling is preferred. Otherwise the first entry by name among those matching
        // is used.
        const Entry& entry = exact != entries.end() ? *exact : entries.front();
        path /= entry.name;
        throughLink = throughLink || entry.isSymlink;
        lastIsDirectory = entry.isDirectory;
        lastIsRegular = entry.isRegular;
        named = true;
    }
    if (!named) {
        reason = "names no file";
        return std::nullopt;
    }
    // The check runs only when some component was a link, since otherwise the walk from the root
    // with ".." refused cannot leave it.
    if (throughLink && !InsideRoot(path)) {
        reason = "leaves the medium through a link: " + Joined(components);
        return std::nullopt;
    }
    // A link to a regular file passes, because isRegular describes what the link points to.
    if (!lastIsRegular) {
        reason = (lastIsDirectory ? "names a folder: " : "missing: ") + Joined(components);
        return std::nullopt;
    }
    return path;
}
