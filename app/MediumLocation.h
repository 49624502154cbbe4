#pragma once
// Where the viewer finds its medium. With --media DIR, DIR is the medium's root (holding
// VIEWER/) or its program folder. Without it, the index beside the executable comes first
// (the program on a disc lives in its VIEWER folder), then the current directory's rules:
// PIXRA.XML there, else VIEWER/PIXRA.XML at the root of its file system. Names are
// matched without regard to letter case where they do not exist as written.

#include <filesystem>
#include <optional>
#include <string>

struct CMediumLocation {
    // The folder to make current before start-up (image paths are relative to it); empty
    // to stay in the current directory.
    std::filesystem::path programFolder;
    // The index to read; it may not exist (start-up then says it cannot be opened).
    std::filesystem::path indexPath;
};

// For --media DIR: nothing, with `error` saying so, when DIR holds no medium.
std::optional<CMediumLocation> LocateMediumIn(const std::filesystem::path& directory, std::string& error);
// Without --media.
CMediumLocation LocateMedium(const std::filesystem::path& executableFolder,
                             const std::filesystem::path& currentDirectory);

// Numbers are never read or written through the C library's locale; the toolkit that
// set it from the environment is put back to "C" for them.
void RestoreNumericLocale();
