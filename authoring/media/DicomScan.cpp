// Reading what the index needs from DICOM files with the toolkit.
#include <algorithm>
#include <cstdio>
#include <exception>

#include "authoring/media/MediumBuilder.h"
#include "dcm/CDicomException.h"
#include "dcm/CDicomImage.h"
#include "dcm/CDicomTextTags.h"
#include "dcm/Tag.h"
#include "pixels/Showable.h"

namespace authoring {

namespace {

// Tags are group and element pairs packed by dcm::MakeTag. The two from group 0002 are the file
// meta group's copies, read only when the dataset lacks its own SOP class or instance UID.
constexpr std::uint32_t kSopClassUid = dcm::MakeTag(0x0008, 0x0016);
constexpr std::uint32_t kSopInstanceUid = dcm::MakeTag(0x0008, 0x0018);
constexpr std::uint32_t kStudyDate = dcm::MakeTag(0x0008, 0x0020);
constexpr std::uint32_t kSeriesDate = dcm::MakeTag(0x0008, 0x0021);
constexpr std::uint32_t kStudyTime = dcm::MakeTag(0x0008, 0x0030);
constexpr std::uint32_t kSeriesTime = dcm::MakeTag(0x0008, 0x0031);
constexpr std::uint32_t kSeriesDescription = dcm::MakeTag(0x0008, 0x103E);
constexpr std::uint32_t kStudyInstanceUid = dcm::MakeTag(0x0020, 0x000D);
constexpr std::uint32_t kMediaStorageSopClassUid = dcm::MakeTag(0x0002, 0x0002);
constexpr std::uint32_t kMediaStorageSopInstanceUid = dcm::MakeTag(0x0002, 0x0003);

// Gives the first value when the element is of class Element and has values, else an empty string;
// a null element fails the cast and also gives empty.
template <class Element> std::string FirstOf(const dcm::CDicomTag* element) {
    const auto* typed = dynamic_cast<const Element*>(element);
    return typed && !typed->Values().empty() ? std::string(typed->Values().front()) : std::string();
}

// The first value of a text element of any of the string classes.
std::string FirstText(const dcm::CDicomImage& image, std::uint32_t tag) {
    // All four classes are tried and the first non-empty result wins, so a value stored under any
    // of these string classes is found; a missing tag gives empty from every try.
    const auto* element = image.FindTag(tag);
    for (const auto& text : {FirstOf<dcm::CDicomTag_UI>(element), FirstOf<dcm::CDicomTag_LO>(element),
                             FirstOf<dcm::CDicomTag_SH>(element), FirstOf<dcm::CDicomTag_CS>(element)})
        if (!text.empty())
            return text;
    return {};
}

std::string DateText(const dcm::CDicomImage& image, std::uint32_t tag) {
    const auto* element = dynamic_cast<const dcm::CDicomTag_DA*>(image.FindTag(tag));
    if (!element || element->Values().empty())
        return {};
    const auto& date = element->Values().front();
    char text[40];
    // Zero-padded, with four digits for the year and two each for month and day.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

std::string TimeText(const dcm::CDicomImage& image, std::uint32_t tag) {
    const auto* element = dynamic_cast<const dcm::CDicomTag_TM*>(image.FindTag(tag));
    if (!element || element->Values().empty())
        return {};
    const auto& time = element->Values().front();
    char text[40];
    // Only hours and minutes are kept, so a time of 14:05:33 becomes "14:05".
    std::snprintf(text, sizeof text, "%02d:%02d", time.hour, time.minute);
    return text;
}

// Turns a CDicomException from the getter into the fallback; any other exception still propagates
// to ScanDicomFiles.
template <class Get, class T> T OrDefault(Get get, T fallback) {
    try {
        return get();
    } catch (const dcm::CDicomException&) {
        return fallback;
    }
}

// Fills `scanned` and returns true, or sets `reason` and returns false; exceptions from getters
// not wrapped in OrDefault escape to the caller.
bool ScanOne(const std::filesystem::path& path, ScannedImage& scanned, std::string& reason) {
    dcm::CDicomImage image;
    std::string failure;
    if (!image.LoadFile(path, &failure)) {
        reason = failure.empty() ? "not a DICOM file" : failure;
        // A syntax the toolkit cannot read stops the file after its meta group: say which.
        if (const std::string syntax = image.GetTransferSyntax(); !syntax.empty())
            reason += " (" + TransferSyntaxName(syntax) + ")";
        return false;
    }
    // Compressed and multi-frame files are images like the others; what the viewer
    // cannot show stays off the medium, with the reason.
    if (reason = WhyNotShown(image); !reason.empty())
        return false;
    scanned.source = path;
    scanned.seriesUid = OrDefault([&] { return image.GetSeriesInstanceUID(); }, std::string());
    // Without a series UID the file cannot be grouped, so it is skipped. Empty patient or study
    // fields are kept and grouped under the empty key.
    if (scanned.seriesUid.empty()) {
        reason = "has no Series Instance UID";
        return false;
    }
    scanned.patientName = OrDefault([&] { return image.GetPatientName(); }, std::string());
    scanned.studyUid = FirstText(image, kStudyInstanceUid);
    scanned.studyDate = DateText(image, kStudyDate);
    scanned.studyTime = TimeText(image, kStudyTime);
    scanned.studyDescription = image.GetStudyDescription();
    scanned.seriesDate = DateText(image, kSeriesDate);
    scanned.seriesTime = TimeText(image, kSeriesTime);
    // With no series date, the study date stands in, and the study time does too when the series
    // has no time. A series with its own date but no time keeps an empty time.
    if (scanned.seriesDate.empty()) {
        scanned.seriesDate = scanned.studyDate;
        if (scanned.seriesTime.empty())
            scanned.seriesTime = scanned.studyTime;
    }
    scanned.seriesDescription = FirstText(image, kSeriesDescription);
    // A throwing getter gives 0, which sorts the series ahead of positively numbered ones in
    // GroupImages.
    scanned.seriesNumber = OrDefault([&] { return image.GetSeriesNumber(); }, 0);
    scanned.instanceNumber = image.GetImageNumber();
    scanned.sopClassUid = FirstText(image, kSopClassUid);
    if (scanned.sopClassUid.empty())
        scanned.sopClassUid = FirstText(image, kMediaStorageSopClassUid);
    scanned.sopInstanceUid = FirstText(image, kSopInstanceUid);
    if (scanned.sopInstanceUid.empty())
        scanned.sopInstanceUid = FirstText(image, kMediaStorageSopInstanceUid);
    return true;
}

} // namespace

// A regular file is taken as is; anything else is walked recursively, skipping folders it cannot
// enter, and an error ends only that walk. Sorting and removing duplicates lists a file once even
// if two inputs reach it.
std::vector<std::filesystem::path> ListFiles(const std::vector<std::filesystem::path>& folders) {
    std::vector<std::filesystem::path> files;
    for (const auto& folder : folders) {
        std::error_code error;
        if (std::filesystem::is_regular_file(folder, error)) {
            files.push_back(folder);
            continue;
        }
        for (std::filesystem::recursive_directory_iterator
                 it(folder, std::filesystem::directory_options::skip_permission_denied, error),
             end;
             !error && it != end; it.increment(error))
            if (it->is_regular_file(error))
                files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

// Each file ends up in exactly one of images or skipped. An exception is recorded as that file's
// reason, and scanning goes on.
ScanResult ScanDicomFiles(const std::vector<std::filesystem::path>& files, const ProgressCallback& progress) {
    ScanResult result;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Progress is reported before each file as (i, total) and once more at the end as (total,
        // total).
        if (progress)
            progress("reading", i, files.size());
        ScannedImage scanned;
        std::string reason;
        try {
            if (ScanOne(files[i], scanned, reason))
                result.images.push_back(std::move(scanned));
            else
                result.skipped.push_back({files[i], reason});
        } catch (const dcm::CDicomException& error) {
            result.skipped.push_back({files[i], error.Message()});
        } catch (const std::exception& error) {
            result.skipped.push_back({files[i], error.what()});
        }
    }
    if (progress)
        progress("reading", files.size(), files.size());
    return result;
}

} // namespace authoring
