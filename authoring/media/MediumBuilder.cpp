/*
 * Turns DICOM files into a medium. ListSourceFiles gathers paths, ScanDicomFiles reads them, and
 * GroupImages nests them into the index tree while a callback names each image.
 * WriteProtectedIndex then encrypts the tree into VIEWER/PIXRA.XML. BuildMedium copies files under
 * IM-numbered names into a fresh folder, while IndexMediumInPlace keeps existing files and names
 * them by their path under DICOM. The callback runs once per image, by patient name, then study
 * UID, then series order.
 */
#include "authoring/media/MediumBuilder.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>
#include <tuple>

#include "authoring/media/EncryptStream.h"
#include "catalogue/CatalogueSource.h"

namespace authoring {

namespace {

using ImageList = std::vector<const ScannedImage*>;

// Ordinal 0 gives "IM000001".
std::string ImageName(std::size_t ordinal) {
    char name[16];
    std::snprintf(name, sizeof name, "IM%06zu", ordinal + 1);
    return name;
}

// Only warns; the text still goes into the index as it is.
void Check(std::string_view text, std::string_view what, MediumSummary& summary) {
    if (!SurvivesIndexReader(text))
        summary.warnings.push_back(std::string(what) + " \"" + std::string(text) +
                                   "\" holds characters the viewer reads as markup; it will be cut");
}

} // namespace

std::vector<std::filesystem::path> ListSourceFiles(const std::vector<std::filesystem::path>& sources,
                                                   const CMediaKeys& keys,
                                                   std::vector<SkippedFile>& skipped) {
    std::vector<std::filesystem::path> files;
    for (const auto& source : sources) {
        CMediaIndexOptions options;
        options.keys = keys;
        CMediaCatalogue catalogue;
        const COpenedSource opened = OpenCatalogueSource(source, options, catalogue);
        // A directory that names missing files still says which files are the images.
        const bool listed = (opened.kind == CatalogueSourceKind::ProtectedMedium ||
                             opened.kind == CatalogueSourceKind::DicomDir) &&
                            opened.loaded;
        // A folder, a loose file or a source that did not load falls back to listing files. For a
        // DICOMDIR that failed to load, the walk starts at its root folder rather than the source
        // path.
        if (!listed) {
            const auto all = ListFiles({opened.kind == CatalogueSourceKind::DicomDir ? opened.root : source});
            files.insert(files.end(), all.begin(), all.end());
            continue;
        }
        // Only images the catalogue names are taken, so other files beside them are not scanned.
        for (const auto& patient : catalogue.Patients())
            for (const auto& study : patient.studies)
                for (const auto& series : study.series)
                    for (const auto& image : series.images)
                        files.emplace_back(image.path);
        for (const auto& file : opened.skipped)
            skipped.push_back({file.path, file.reason});
    }
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

bool PrepareMediumFolder(const std::filesystem::path& out, std::string& error) {
    std::error_code code;
    // A missing or empty folder is accepted, and create_directories makes both subfolders.
    if (std::filesystem::exists(out, code) && !std::filesystem::is_empty(out, code)) {
        error = "the output folder " + out.string() + " exists and is not empty";
        return false;
    }
    std::filesystem::create_directories(out / "DICOM", code);
    if (!code)
        std::filesystem::create_directories(out / "VIEWER", code);
    if (code) {
        error = "cannot make " + out.string() + ": " + code.message();
        return false;
    }
    return true;
}

MediumIndex GroupImages(const std::vector<ScannedImage>& images,
                        const std::function<std::string(const ScannedImage&, std::size_t ordinal)>& fileName,
                        MediumSummary& summary) {
    // patient name -> study UID -> series UID -> images
    std::map<std::string, std::map<std::string, std::map<std::string, ImageList>>> tree;
    // std::map orders patients by name, and studies and series by UID string. The lists hold
    // pointers into `images`, which must outlive the call.
    for (const auto& image : images)
        tree[image.patientName][image.studyUid][image.seriesUid].push_back(&image);

    MediumIndex index;
    index.softwareRelease = std::string(kMediumSoftwareRelease);
    std::size_t ordinal = 0;
    for (auto& [patientName, studies] : tree) {
        IndexPatient patient{patientName, {}};
        Check(patientName, "patient name", summary);
        std::vector<IndexStudy> studyList;
        for (auto& [studyUid, seriesMap] : studies) {
            std::vector<std::pair<std::tuple<int, std::string, std::string, std::string>, ImageList*>>
                ordered;
            for (auto& [seriesUid, list] : seriesMap) {
                // Images go by instance number, with the source path breaking ties, so equal or
                // missing numbers still give a fixed order.
                std::stable_sort(list.begin(), list.end(), [](const ScannedImage* a, const ScannedImage* b) {
                    return std::tie(a->instanceNumber, a->source) < std::tie(b->instanceNumber, b->source);
                });
                const auto& first = *list.front();
                // Series go by the first image's series number, then date, time and UID; 2
                // precedes 10 because the number compares as int.
                ordered.push_back(
                    {{first.seriesNumber, first.seriesDate, first.seriesTime, seriesUid}, &list});
            }
            std::sort(ordered.begin(), ordered.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });

            // The study's date, time and description come from the first image of its first
            // series. Every study has at least one series, because each map entry was made by an
            // image.
            const auto& head = *ordered.front().second->front();
            IndexStudy study{studyUid, head.studyDate, head.studyTime, head.studyDescription, {}};
            if (study.label.empty())
                study.label = study.date.empty() ? "Study" : "Study " + study.date;
            Check(study.label, "study description", summary);
            for (const auto& [key, list] : ordered) {
                const auto& first = *list->front();
                IndexSeries series{
                    first.seriesUid, first.seriesDate, first.seriesTime, first.seriesDescription, {}};
                Check(series.label, "series description", summary);
                for (const auto* image : *list)
                    series.images.push_back(
                        {fileName(*image, ordinal++), image->sopInstanceUid, image->sopClassUid});
                summary.images += series.images.size();
                study.series.push_back(std::move(series));
            }
            summary.series += study.series.size();
            studyList.push_back(std::move(study));
        }
        // Stable, so studies with equal date and time stay in UID order; empty dates sort first.
        std::stable_sort(studyList.begin(), studyList.end(), [](const IndexStudy& a, const IndexStudy& b) {
            return std::tie(a.date, a.time) < std::tie(b.date, b.time);
        });
        summary.studies += studyList.size();
        patient.studies = std::move(studyList);
        index.patients.push_back(std::move(patient));
    }
    // Counts add to what summary already holds; both callers reset it first.
    summary.patients += index.patients.size();
    return index;
}

void WriteProtectedIndex(const std::filesystem::path& medium, const MediumIndex& index,
                         const CMediaKeys& keys) {
    CProtectedData data;
    data.text = WriteIndexText(index);
    const auto bytes = EncryptStream(data, keys);
    std::filesystem::create_directories(medium / "VIEWER");
    const auto path = medium / "VIEWER" / "PIXRA.XML";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // A failed write shows only in the stream state, which is checked after close so a failure
    // while flushing counts too.
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (out.fail())
        throw std::runtime_error("cannot write " + path.string());
}

bool BuildMedium(const BuildOptions& options, MediumSummary& summary, std::string& error,
                 const ProgressCallback& progress) {
    summary = {};
    for (const auto& input : options.inputs)
        if (std::error_code code; !std::filesystem::exists(input, code)) {
            error = "no such source: " + input.string();
            return false;
        }
    // Read everything before the output exists, so an output inside an input is not read.
    std::vector<SkippedFile> unlisted;
    // Skips from source listing come first in summary.skipped, followed by files that failed to
    // read.
    auto scan = ScanDicomFiles(ListSourceFiles(options.inputs, options.keys, unlisted), progress);
    summary.skipped = std::move(unlisted);
    summary.skipped.insert(summary.skipped.end(), scan.skipped.begin(), scan.skipped.end());
    if (!PrepareMediumFolder(options.out, error))
        return false;

    std::vector<std::pair<const ScannedImage*, std::string>> copies;
    const auto index = GroupImages(
        scan.images,
        [&](const ScannedImage& image, std::size_t ordinal) {
            // Each image is recorded with its new name, so the copying follows once the index is
            // built. The pointers stay valid because scan lives to the end.
            copies.emplace_back(&image, ImageName(ordinal));
            return copies.back().second;
        },
        summary);

    for (std::size_t i = 0; i < copies.size(); ++i) {
        if (progress)
            progress("copying", i, copies.size());
        std::error_code code;
        // Default options refuse an existing target. The first failed copy stops the build before
        // any index is written.
        std::filesystem::copy_file(copies[i].first->source, options.out / "DICOM" / copies[i].second, code);
        if (code) {
            error = "cannot copy " + copies[i].first->source.string() + ": " + code.message();
            return false;
        }
    }
    if (progress)
        progress("copying", copies.size(), copies.size());
    try {
        WriteProtectedIndex(options.out, index, options.keys);
    } catch (const std::exception& failure) {
        error = failure.what();
        return false;
    }
    return true;
}

bool IndexMediumInPlace(const std::filesystem::path& medium, const CMediaKeys& keys, MediumSummary& summary,
                        std::string& error, const ProgressCallback& progress) {
    summary = {};
    const auto dicom = medium / "DICOM";
    // No folder check and no copying: the files stay put and only the index is written.
    auto scan = ScanDicomFiles(ListFiles({dicom}), progress);
    summary.skipped = std::move(scan.skipped);
    const auto index = GroupImages(
        scan.images,
        [&](const ScannedImage& image, std::size_t) {
            // Names are paths relative to DICOM with backslashes, so DICOM/HEAD/T1/IM1 gives
            // HEAD\T1\IM1; the ordinal is unused.
            std::string name = image.source.lexically_relative(dicom).generic_string();
            std::replace(name.begin(), name.end(), '/', '\\');
            return name;
        },
        summary);
    try {
        WriteProtectedIndex(medium, index, keys);
    } catch (const std::exception& failure) {
        error = failure.what();
        return false;
    }
    return true;
}

} // namespace authoring
