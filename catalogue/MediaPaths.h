#pragma once
// Paths of the media layout. The index speaks Windows: a backslash is a directory
// separator, a text with a drive colon is kept as written, one that starts with "/"
// is absolute, and anything else lies in the DICOM folder beside the program folder.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The file path of an Image element's text, with "/" as separator ("IM1" gives "../DICOM/IM1").
std::string ResolveIndexImagePath(std::string_view text);

// The root of the file system (mount point) that holds `directory`.
std::filesystem::path FileSystemRoot(const std::filesystem::path& directory);

// PIXRA.XML in `directory` when it exists there, else VIEWER/PIXRA.XML at the root of its
// file system (answered even when that does not exist either: opening it then fails with
// a message naming it). An index under any other name is never read.
std::filesystem::path LocateMediaIndex(const std::filesystem::path& directory);

// The file or folder at `path`, each component that does not exist as written matched
// without regard to letter case (a disc mounted without Rock Ridge shows lower-case
// names; indexes and programs name them in capitals). A component that exists as
// written is taken as it is. Nothing when no component fits.
std::optional<std::filesystem::path> FindPathIgnoringCase(const std::filesystem::path& path);

// What the viewer does with an image path of the index: the absolute path of the file
// that exists under it, matched as above; nothing when there is none, or it is a folder.
std::optional<std::string> LocateImageFile(const std::string& path);
