#include "catalogue/MediaPaths.h"

#include <algorithm>
#include <sys/stat.h>

namespace {

bool SameDevice(const std::filesystem::path& a, const std::filesystem::path& b) {
    struct stat sa {};
    struct stat sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

} // namespace

std::string ResolveIndexImagePath(std::string_view text) {
    std::string path;
    if (text.find(':') != std::string_view::npos || text.starts_with('/'))
        path = text;
    else
        path = std::string("..\\DICOM\\").append(text);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::filesystem::path FileSystemRoot(const std::filesystem::path& directory) {
    std::error_code error;
    auto current = std::filesystem::weakly_canonical(std::filesystem::absolute(directory, error), error);
    if (error)
        current = std::filesystem::absolute(directory, error);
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
