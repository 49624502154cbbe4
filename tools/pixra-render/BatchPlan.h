#pragma once
// What the batch form of pixra-render draws, and under which names. Every file named
// and every file found in the folders named (through their subfolders, in name order)
// is one entry; its picture goes under the output folder by its name relative to the
// folder named (a file named on its own: its own name). A .dcm or .dicom ending gives way
// to the picture's; any other name keeps its whole text, since the names of files on
// discs are often unique identifiers whose last dot is no extension.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct CBatchFile {
    std::filesystem::path input;
    std::filesystem::path stem; // relative to the output folder, without the picture's extension
};

struct CBatchFailure {
    std::filesystem::path input;
    std::string message;
};

struct CBatchPlan {
    std::vector<CBatchFile> files;
    // Named inputs that are missing or cannot be read, folders without files, and files
    // whose picture would take a name another file's already has.
    std::vector<CBatchFailure> failures;
};

// `outFolder` itself is never entered: a second run into a folder inside an input does
// not draw the pictures of the first.
CBatchPlan PlanBatch(const std::vector<std::filesystem::path>& inputs,
                     const std::filesystem::path& outFolder);

// The picture of frame `frame` (from 1) of a file of `frameCount` frames: the stem and
// the extension for a file of one frame, else the stem, "-" and the frame number padded
// with zeros to the width of `frameCount`, then the extension (".png").
std::filesystem::path PictureName(const std::filesystem::path& stem, int frame, int frameCount,
                                  std::string_view extension);
