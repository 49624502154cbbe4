/*
 * Loads the catalogue of one medium from its index and keeps it as patients, studies, series and
 * images. LoadMediaIndex reads and decrypts the index file, or uses the test index when the
 * command line holds the switch. It then hands the text to LoadMediaIndexText, which clears the
 * catalogue and has Build take the text apart element by element. Studies and series are ordered
 * by date-time, and patients by name. Assign and Add fill the same m_patients from other sources,
 * and Add is checked in full before it changes anything.
 */
#include "catalogue/CMediaCatalogue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <stdexcept>

#include "catalogue/CCatalogueBuilder.h"
#include "catalogue/DecryptStream.h"
#include "catalogue/IndexText.h"
#include "catalogue/MediaPaths.h"
#include "catalogue/messages.h"
#include "dcm/TextCodec.h"

namespace {

constexpr std::string_view kTestSwitch = "-qozatil";
constexpr std::uint32_t kOutOfMemoryCode = 0x8007000E;

// Only the first "%s" is replaced; a pattern without one comes back unchanged.
std::string FormatMessage(const char* pattern, std::string_view argument) {
    std::string text(pattern);
    const auto at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, argument);
    return text;
}

bool HasValidDateTime(const dcm::AutomationDate& dateTime) {
    return dateTime.valid && std::isfinite(dateTime.value);
}

// Orders entries by date-time where the date-time is valid. An invalid one is neither
// earlier nor later than anything, which is no strict weak ordering, so it is kept out of
// the sort: it stays where it was and the valid ones are ordered among the other places.
template <typename Entry> void SortByDateTime(std::vector<Entry>& entries) {
    // Indexes of the entries with a valid date-time, which are the slots the sorted entries go
    // back into.
    std::vector<std::size_t> places;
    std::vector<Entry> dated;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (HasValidDateTime(entries[i].dateTime)) {
            places.push_back(i);
            dated.push_back(std::move(entries[i]));
        }
    // For example [A at 3, B invalid, C at 1] gives places {0, 2} and dated [A, C], sorted to [C,
    // A], so the result is [C, B, A]. The sort is stable, so equal date-times keep their index
    // order.
    std::stable_sort(dated.begin(), dated.end(),
                     [](const Entry& a, const Entry& b) { return a.dateTime.value < b.dateTime.value; });
    for (std::size_t k = 0; k < places.size(); ++k)
        entries[places[k]] = std::move(dated[k]);
}

// Folds ASCII letters only, so bytes of other characters compare as they are.
char FoldCase(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The comparison is case-blind and runs on unsigned bytes, so a byte of 128 or more sorts after
// every ASCII letter. The stable sort keeps index order for names that differ only in case.
bool NameLess(const CPatientEntry& a, const CPatientEntry& b) {
    return std::lexicographical_compare(
        a.name.begin(), a.name.end(), b.name.begin(), b.name.end(), [](char x, char y) {
            return static_cast<unsigned char>(FoldCase(x)) < static_cast<unsigned char>(FoldCase(y));
        });
}

bool FileExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error) && !std::filesystem::is_directory(path, error);
}

enum class ReadOutcome { Read, OpenFailed, ReadFailed };

ReadOutcome ReadWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes) {
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    // The Closer closes the file on every return path.
    const std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return ReadOutcome::OpenFailed;
    std::uint8_t piece[1024];
    for (;;) {
        // A piece shorter than 1024 bytes ends the loop, whether the file has ended or a read
        // error stopped it. ferror below tells the two apart.
        const std::size_t got = std::fread(piece, 1, sizeof piece, file.get());
        bytes.insert(bytes.end(), piece, piece + got);
        if (got < sizeof piece)
            break;
    }
    return std::ferror(file.get()) ? ReadOutcome::ReadFailed : ReadOutcome::Read;
}

} // namespace

std::optional<std::string> TestSwitchIndexText(std::string_view commandLine) {
    std::string lower(commandLine);
    // FoldCase maps one byte to one byte, so a position found in `lower` is the same position in
    // `commandLine`.
    std::transform(lower.begin(), lower.end(), lower.begin(), FoldCase);
    const auto at = lower.find(kTestSwitch);
    if (at == std::string::npos)
        return std::nullopt;
    // The switch is matched in any case, the file name is used as typed; one separator is skipped.
    const std::size_t start = at + kTestSwitch.size() + 1;
    // With the switch at the very end, or followed by one character only, the name is empty.
    const std::string_view name = start < commandLine.size() ? commandLine.substr(start) : std::string_view{};
    return std::string(
               "<Media SoftwareRelease=\"Test Mode\"><Patient>Patient<Study>Study<Series>Series<Image>")
        .append(name)
        .append("</Image></Series></Study></Patient></Media>");
}

std::string FormatComError(std::uint32_t code, std::string_view description) {
    char number[16];
    // A code of 0x8007000E gives "0x8007000E", which is 10 characters plus the terminator and fits
    // in 16.
    std::snprintf(number, sizeof number, "0x%08X", static_cast<unsigned>(code));
    return FormatMessage(
        catalogue::msg::kComError,
        std::string("Error = ").append(number).append(" - Description = ").append(description));
}

bool CMediaCatalogue::LoadMediaIndex(const std::filesystem::path& path, const CMediaIndexOptions& options,
                                     std::string& message) {
    // With the test switch present, the file at `path` is neither read nor decrypted.
    if (const auto testText = TestSwitchIndexText(options.commandLine))
        return LoadMediaIndexText(*testText, options, message);

    std::string text;
    try {
        std::vector<std::uint8_t> bytes;
        // Read and decrypt failures leave the catalogue as it was. Only LoadMediaIndexText clears
        // it.
        switch (ReadWholeFile(path, bytes)) {
        case ReadOutcome::OpenFailed:
            message = FormatMessage(catalogue::msg::kOpenFailed, path.string());
            return false;
        case ReadOutcome::ReadFailed:
            message = FormatMessage(catalogue::msg::kReadFailed, path.string());
            return false;
        case ReadOutcome::Read:
            break;
        }
        if (!DecryptStream(bytes, options.keys, options.commandLine, text, message))
            return false;
    } catch (const std::bad_alloc&) {
        message = catalogue::msg::kOutOfMemory;
        return false;
    }
    return LoadMediaIndexText(text, options, message);
}

bool CMediaCatalogue::LoadMediaIndexText(std::string_view text, const CMediaIndexOptions& options,
                                         std::string& message) {
    // The catalogue is cleared before parsing, so after any failure it is empty rather than partly
    // filled.
    m_patients.clear();
    m_softwareRelease.clear();
    message.clear();
    // An empty decoded index fails with an empty message, as the header promises.
    if (text.empty())
        return false;
    try {
        Build(text, options);
    } catch (const std::bad_alloc&) {
        message = FormatComError(kOutOfMemoryCode, "Ran out of memory");
        return false;
    } catch (const std::exception& error) {
        message = error.what();
        return false;
    }
    return true;
}

void CMediaCatalogue::Build(std::string_view rawText, const CMediaIndexOptions& options) {
    const auto& format =
        options.formatDateTime ? options.formatDateTime : DateTimeFormatter(FormatDateTimeDefault);
    std::string text = CleanIndexText(std::string(rawText));
    std::string media = TakeElement(text, "Media");
    m_softwareRelease = dcm::Windows1252ToUtf8(ReadAttribute(media, "SoftwareRelease"));

    // Each loop takes its child elements out of the parent's text one by one and stops when
    // TakeElement returns an empty string.
    for (std::string patientText; !(patientText = TakeElement(media, "Patient")).empty();) {
        CPatientEntry patient;
        patient.name = dcm::Windows1252ToUtf8(LeadingText(patientText));
        for (std::string studyText; !(studyText = TakeElement(patientText, "Study")).empty();) {
            CStudyEntry study;
            // Attributes are searched in the whole element, so a study without its own
            // Id, Date or Time takes those of its first series.
            study.id = ReadAttribute(studyText, "Id");
            study.dateTime =
                ParseIndexDateTime(ReadAttribute(studyText, "Date"), ReadAttribute(studyText, "Time"));
            study.label = dcm::Windows1252ToUtf8(LeadingText(studyText));
            for (std::string seriesText; !(seriesText = TakeElement(studyText, "Series")).empty();) {
                CSeriesEntry series;
                series.id = ReadAttribute(seriesText, "Id");
                series.dateTime =
                    ParseIndexDateTime(ReadAttribute(seriesText, "Date"), ReadAttribute(seriesText, "Time"));
                series.label = dcm::Windows1252ToUtf8(LeadingText(seriesText));
                // A series without its own text is labelled with its formatted date-time.
                if (series.label.empty())
                    series.label = format(series.dateTime);
                for (std::string imageText; !(imageText = TakeElement(seriesText, "Image")).empty();) {
                    std::string path = ResolveIndexImagePath(LeadingText(imageText));
                    // An image is left out when locateImage answers nothing or, with no locator,
                    // when no file exists at the resolved path. Its series is still kept, even
                    // with no images left.
                    if (options.locateImage) {
                        auto located = options.locateImage(path);
                        if (!located)
                            continue;
                        path = std::move(*located);
                    } else if (!FileExists(path)) {
                        continue;
                    }
                    series.images.push_back({std::move(path),
                                             ReadAttribute(imageText, "ReferencedSOPInstanceUID"),
                                             ReadAttribute(imageText, "ReferencedSOPClassUID")});
                }
                study.series.push_back(std::move(series));
            }
            // Images keep their index order; only series within a study and studies within a
            // patient are reordered.
            SortByDateTime(study.series);
            patient.studies.push_back(std::move(study));
        }
        SortByDateTime(patient.studies);
        m_patients.push_back(std::move(patient));
    }
    std::stable_sort(m_patients.begin(), m_patients.end(), NameLess);
}

void CMediaCatalogue::Assign(std::vector<CPatientEntry> patients) {
    m_patients = std::move(patients);
    m_softwareRelease.clear();
}

bool CMediaCatalogue::Add(const CCatalogueAddition& addition) {
    // A new entry may go at index == size (appended), while an existing one must be below size.
    // With two patients, a new patient at 2 fits and one at 3 does not.
    const auto fits = [](std::size_t index, std::size_t size, bool isNew) {
        return isNew ? index <= size : index < size;
    };
    if (!fits(addition.patient, m_patients.size(), addition.newPatient))
        return false;
    // A new patient needs a new study and series, and a new study needs a new series, because the
    // code below indexes into what it just inserted.
    if (addition.newPatient && (!addition.newStudy || !addition.newSeries))
        return false;
    if (addition.newStudy && !addition.newSeries)
        return false;
    const auto at = [](auto& entries, std::size_t index) {
        return entries.begin() + static_cast<std::ptrdiff_t>(index);
    };
    // Every check runs before the first insert, so a false return leaves the catalogue unchanged.
    if (!addition.newPatient) {
        const auto& studies = m_patients[addition.patient].studies;
        if (!fits(addition.study, studies.size(), addition.newStudy))
            return false;
        if (!addition.newStudy) {
            const auto& series = studies[addition.study].series;
            if (!fits(addition.series, series.size(), addition.newSeries))
                return false;
            // The image index may equal the count (append). For a new series it is not checked,
            // and the insert below clamps it to the end.
            if (!addition.newSeries && addition.image > series[addition.series].images.size())
                return false;
        }
    }
    if (addition.newPatient) {
        CPatientEntry patient;
        patient.name = addition.patientName;
        m_patients.insert(at(m_patients, addition.patient), std::move(patient));
    }
    auto& studies = m_patients[addition.patient].studies;
    if (addition.newStudy) {
        CStudyEntry study;
        study.label = addition.studyLabel;
        study.id = addition.studyId;
        study.dateTime = addition.studyDateTime;
        studies.insert(at(studies, addition.study), std::move(study));
    }
    auto& seriesList = studies[addition.study].series;
    if (addition.newSeries) {
        CSeriesEntry series;
        series.label = addition.seriesLabel;
        series.id = addition.seriesId;
        series.dateTime = addition.seriesDateTime;
        seriesList.insert(at(seriesList, addition.series), std::move(series));
    }
    auto& images = seriesList[addition.series].images;
    images.insert(at(images, std::min(addition.image, images.size())), addition.entry);
    return true;
}
