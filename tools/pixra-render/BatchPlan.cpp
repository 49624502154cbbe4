/*
 * Plans a batch of pictures from input files and folders. PlanBatch expands each folder into its
 * regular files and gives each file an output stem. A stem already taken by an earlier file turns
 * the later file into a failure, so the plan's files and its failures together account for the
 * inputs. PictureName then turns a stem into a picture path, numbering frames when a file has more
 * than one.
 */
#include "tools/pixra-render/BatchPlan.h"

#include <algorithm>
#include <map>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The output stem of a relative name: the DICOM ending dropped, any other kept.
fs::path StemOf(const fs::path& relative) {
    std::string extension = relative.extension().string();
    // Only ASCII capitals are lowered, so ".DCM" and ".Dicom" match as well.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    if (extension == ".dcm" || extension == ".dicom")
        return fs::path(relative).replace_extension();
    return relative;
}

bool SameFile(const fs::path& a, const fs::path& b) {
    std::error_code code;
    // Any error, such as an output folder that does not exist yet, counts as "not the same".
    return fs::equivalent(a, b, code);
}

// The regular files under `folder`, by their path relative to it, in name order.
std::vector<fs::path> FilesUnder(const fs::path& folder, const fs::path& outFolder, std::string& error) {
    std::vector<fs::path> files;
    std::error_code code;
    // Subfolders that cannot be entered because of permissions are passed over without an error.
    fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied, code);
    // The first error ends the walk; the files found so far are still returned, together with the
    // error.
    for (; !code && walk != fs::recursive_directory_iterator(); walk.increment(code)) {
        const fs::directory_entry& entry = *walk;
        std::error_code typeCode;
        if (entry.is_directory(typeCode)) {
            // The output folder is not descended into when it lies inside the input, so pictures
            // from an earlier run are not planned as inputs.
            if (SameFile(entry.path(), outFolder))
                walk.disable_recursion_pending();
        } else if (entry.is_regular_file(typeCode)) {
            files.push_back(entry.path().lexically_relative(folder));
        }
    }
    if (code)
        error = code.message();
    // Sorting makes the order of the plan, and so which file wins a name clash, independent of the
    // directory order.
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

CBatchPlan PlanBatch(const std::vector<fs::path>& inputs, const fs::path& outFolder) {
    CBatchPlan plan;
    std::map<fs::path, fs::path> taken; // output stem -> the input that has it
    const auto add = [&](const fs::path& input, const fs::path& relative) {
        const fs::path stem = StemOf(relative);
        // The first input to claim a stem keeps it; each later one fails and names the first.
        const auto [at, added] = taken.emplace(stem, input);
        if (added)
            plan.files.push_back({input, stem});
        else
            plan.failures.push_back(
                {input, "its picture would take the name of the picture of " + at->second.string()});
    };
    for (const fs::path& input : inputs) {
        std::error_code code;
        const fs::file_status status = fs::status(input, code);
        // A status error and a path that does not exist both fail; the error's message is used
        // when there is one.
        if (code || !fs::exists(status)) {
            plan.failures.push_back({input, code ? code.message() : "no such file or folder"});
        } else if (fs::is_directory(status)) {
            std::string error;
            const std::vector<fs::path> files = FilesUnder(input, outFolder, error);
            if (!error.empty())
                plan.failures.push_back({input, "cannot read the folder: " + error});
            else if (files.empty())
                plan.failures.push_back({input, "the folder holds no files"});
            // Files listed before a read error are still planned, alongside the failure for the
            // folder.
            for (const fs::path& relative : files)
                add(input / relative, relative);
        } else {
            // A lone file is keyed by its file name only, so "b/x.dcm" clashes with "x.dcm" found
            // at the top of an earlier folder input.
            add(input, input.filename());
        }
    }
    return plan;
}

fs::path PictureName(const fs::path& stem, int frame, int frameCount, std::string_view extension) {
    std::string name = stem.filename().string();
    // Single-frame pictures carry no number.
    if (frameCount > 1) {
        const std::string number = std::to_string(frame);
        const std::size_t width = std::to_string(frameCount).size();
        // The frame number is zero-padded to the width of the frame count: frame 7 of 120 gives
        // "scan-007".
        name += '-' + std::string(width > number.size() ? width - number.size() : 0, '0') + number;
    }
    name += extension;
    // The stem's folder part is kept, so pictures from a folder input mirror its subfolders.
    return stem.parent_path() / name;
}
