#pragma once
// Paths of the media layout. The index speaks Windows: a backslash is a directory
// separator, a text with a drive colon is kept as written, one that starts with "/"
// is absolute, and anything else lies in the DICOM folder beside the program folder.

#include <filesystem>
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
