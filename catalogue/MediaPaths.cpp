/*
 * Resolves the paths an index names against a mounted disc or folder. ResolveIndexImagePath turns
 * an index's Windows-style text into a "/"-separated path. LocateMediaIndex looks for the index
 * beside the given directory, and otherwise under the mount point that FileSystemRoot finds by
 * climbing parents until the device changes. LocateImageFile passes a path to
 * FindPathIgnoringCase, which keeps each component that exists as written and scans a directory
 * case-blind, through FindEntryIgnoringCase, only for a component that does not.
 */
#include "catalogue/MediaPaths.h"

#include <algorithm>
#include <sys/stat.h>

namespace {

// The lower-case form of the ASCII letters, as the names on a disc use them.
std::string FoldAscii(std::string text) {
    // Only the bytes 'A' to 'Z' change, so the bytes of a non-ASCII UTF-8 letter are compared as
    // they are.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The entry of `directory` whose name equals `name` but for letter case; the first
// in name order, so that the answer does not depend on the directory's order.
std::optional<std::filesystem::path> FindEntryIgnoringCase(const std::filesystem::path& directory,
                                                           const std::string& name) {
    const std::string wanted = FoldAscii(name);
    std::optional<std::filesystem::path> found;
    std::error_code error;
    // An empty directory stands for the current one. A failed open or step sets `error` and ends
    // the loop, so an unreadable directory gives nothing instead of throwing.
    for (std::filesystem::directory_iterator it(directory.empty() ? "." : directory, error), end;
         !error && it != end; it.increment(error)) {
        const auto entryName = it->path().filename();
        // Among several entries that fold to the same name (say "im1" and "IM1"), the smaller name
        // by path comparison wins.
        if (FoldAscii(entryName.string()) == wanted && (!found || entryName < found->filename()))
            found = directory / entryName;
    }
    return found;
}

// False when either stat fails, which also stops FileSystemRoot's climb at that point.
bool SameDevice(const std::filesystem::path& a, const std::filesystem::path& b) {
    struct stat sa {};
    struct stat sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

} // namespace

std::string ResolveIndexImagePath(std::string_view text) {
    std::string path;
    // A drive text such as "C:\IMG\IM1" stays as written and only becomes "C:/IMG/IM1"; "SUB\IM2"
    // becomes "../DICOM/SUB/IM2".
    if (text.find(':') != std::string_view::npos || text.starts_with('/'))
        path = text;
    else
        path = std::string("..\\DICOM\\").append(text);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::filesystem::path FileSystemRoot(const std::filesystem::path& directory) {
    std::error_code error;
    // weakly_canonical resolves symlinks and dot components for the part that exists; when it
    // fails, the plain absolute path is climbed instead.
    auto current = std::filesystem::weakly_canonical(std::filesystem::absolute(directory, error), error);
    if (error)
        current = std::filesystem::absolute(directory, error);
    // For /media/cd/DICOM on a disc mounted at /media/cd, the parent /media lies on another
    // device, so /media/cd is answered; "/" ends the loop because it has no relative part.
    while (current.has_relative_path()) {
        const auto parent = current.parent_path();
        if (parent == current || !SameDevice(parent, current))
            break;
        current = parent;
    }
    return current;
}

std::filesystem::path LocateMediaIndex(const std::filesystem::path& directory) {
    const auto local = directory / "PIXRA.XML";
    std::error_code error;
    if (std::filesystem::exists(local, error))
        return local;
    return FileSystemRoot(directory) / "VIEWER" / "PIXRA.XML";
}

std::optional<std::filesystem::path> FindPathIgnoringCase(const std::filesystem::path& path) {
    std::error_code error;
    // The path exactly as written wins without any directory scan.
    if (std::filesystem::exists(path, error))
        return path;
    std::filesystem::path current = path.root_path();
    for (const auto& component : path.relative_path()) {
        const auto written = current / component;
        // "." and ".." are never listed by a directory scan, so they are taken as written, as is
        // any component that already exists.
        if (component == "." || component == ".." || std::filesystem::exists(written, error)) {
            current = written;
            continue;
        }
        const auto match = FindEntryIgnoringCase(current, component.string());
        if (!match)
            return std::nullopt;
        current = *match;
    }
    return current;
}

std::optional<std::string> LocateImageFile(const std::string& path) {
    const auto found = FindPathIgnoringCase(path);
    std::error_code error;
    if (!found || !std::filesystem::is_regular_file(*found, error))
        return std::nullopt;
    // A relative path is made absolute against the process's current directory, and then dot
    // components are removed lexically.
    return std::filesystem::absolute(*found, error).lexically_normal().string();
}
