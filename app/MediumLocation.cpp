/*
 * Finds the folder to run from and the index to read. An explicit directory is tried as a medium
 * root (its VIEWER folder) and then as the program folder itself, with an error text when neither
 * holds the index. Without one, the executable's folder, the current directory and then
 * LocateMediaIndex's path are tried in turn. Only the first of these cases sets a program folder.
 */
#include "app/MediumLocation.h"

#include <clocale>

#include "catalogue/MediaPaths.h"

namespace {

constexpr const char* kIndexName = "PIXRA.XML";

// Only a regular file counts; a folder of that name, or a status query that fails (its error is
// kept, not thrown), gives nothing.
std::optional<std::filesystem::path> ExistingIndex(const std::filesystem::path& folder) {
    const auto found = FindPathIgnoringCase(folder / kIndexName);
    std::error_code error;
    if (found && std::filesystem::is_regular_file(*found, error))
        return found;
    return std::nullopt;
}

// When absolute() fails, the path comes back as given instead of throwing.
std::filesystem::path Absolute(const std::filesystem::path& path) {
    std::error_code error;
    const auto absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal();
}

} // namespace

std::optional<CMediumLocation> LocateMediumIn(const std::filesystem::path& directory, std::string& error) {
    const std::filesystem::path root = Absolute(directory);
    // The root's VIEWER folder wins over an index in the root itself, and it becomes the program
    // folder.
    if (const auto viewer = FindPathIgnoringCase(root / "VIEWER"))
        if (const auto index = ExistingIndex(*viewer))
            return CMediumLocation{*viewer, *index};
    if (const auto index = ExistingIndex(root))
        return CMediumLocation{root, *index};
    error = "No Pixra medium in \"" + root.string() + "\": neither VIEWER/PIXRA.XML nor PIXRA.XML is there.";
    return std::nullopt;
}

CMediumLocation LocateMedium(const std::filesystem::path& executableFolder,
                             const std::filesystem::path& currentDirectory) {
    if (const auto index = ExistingIndex(executableFolder))
        return CMediumLocation{Absolute(executableFolder), *index};
    if (const auto index = ExistingIndex(currentDirectory))
        return CMediumLocation{{}, *index};
    // This path is returned even when nothing is there, so start-up can report that it cannot be
    // opened.
    const std::filesystem::path atRoot = LocateMediaIndex(currentDirectory);
    const auto found = FindPathIgnoringCase(atRoot);
    return CMediumLocation{{}, found ? *found : atRoot};
}

void RestoreNumericLocale() {
    // Only LC_NUMERIC is reset; the other categories keep what the toolkit set.
    std::setlocale(LC_NUMERIC, "C");
}
