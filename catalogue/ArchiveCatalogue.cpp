/*
 * Builds the catalogue's patient tree from flat study records. Each study becomes an image header
 * so that the same label functions used for a disc give its patient, study and series labels. A
 * study joins the first patient already listed with the same label and ID, and takes its series
 * from the map under its Study UID. Series, then each patient's studies, then the patients are
 * sorted with stable sorts whose keys end in a UID or ID.
 */
#include "catalogue/ArchiveCatalogue.h"

#include <algorithm>
#include <cctype>
#include <tuple>

#include "catalogue/CCatalogueBuilder.h"
#include "catalogue/DicomHeader.h"

namespace {

// Patients by name (letter case aside), then ID; undated studies and unnumbered series last.
std::string Lower(std::string text) {
    // The byte goes through unsigned char because std::tolower on a negative char, as UTF-8 bytes
    // are, is undefined.
    std::ranges::transform(text, text.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

std::vector<CArchivePatientItem>
ArchiveCatalogue(const std::vector<CArchiveStudy>& studies,
                 const std::map<std::string, std::vector<CArchiveSeries>>& series,
                 const DateTimeFormatter& format) {
    std::vector<CArchivePatientItem> patients;
    for (const auto& study : studies) {
        CImageHeader header;
        header.patientName = study.patientName;
        header.patientId = study.patientId;
        header.studyDescription = study.description;
        header.studyDateTime = DateTimeOf(study.date, study.time);
        // Patients are matched on this label together with the ID, not on the raw stored name.
        const std::string name = PatientLabel(header);
        // A linear search: the first patient with both the same label and the same ID wins.
        auto patient = std::ranges::find_if(patients, [&](const CArchivePatientItem& p) {
            return p.name == name && p.id == study.patientId;
        });
        if (patient == patients.end()) {
            patients.push_back({name, study.patientId, {}});
            // Points at the entry just added, so the study lands in it below.
            patient = patients.end() - 1;
        }
        CArchiveStudyItem item{study, StudyLabel(header, format), {}};
        // A study absent from the map keeps an empty series list.
        if (const auto found = series.find(study.studyUid); found != series.end()) {
            for (const auto& entry : found->second) {
                CImageHeader seriesHeader = header;
                seriesHeader.seriesDescription = entry.description;
                seriesHeader.seriesNumber = entry.number;
                seriesHeader.seriesDateTime = DateTimeOf(entry.date, entry.time);
                item.series.push_back({entry, SeriesLabel(seriesHeader, format)});
            }
            std::ranges::stable_sort(item.series, {}, [](const CArchiveSeriesItem& s) {
                // Numbered series come first, since false sorts before true, then by number, then
                // by UID; the unnumbered all tie on 0 and fall to the UID. Numbers 3, none and 1
                // give 1, 3, none.
                return std::make_tuple(!s.record.number, s.record.number.value_or(0), s.record.seriesUid);
            });
        }
        patient->studies.push_back(std::move(item));
    }
    for (auto& patient : patients)
        std::ranges::stable_sort(patient.studies, {}, [](const CArchiveStudyItem& s) {
            const auto when = DateTimeOf(s.record.date, s.record.time);
            // Undated studies go last; among those the key's second part is 0 for all, so the UID
            // decides.
            return std::make_tuple(!when.valid, when.valid ? when.value : 0.0, s.record.studyUid);
        });
    // Names compare in lower case, so "smith" and "Smith" tie and the ID orders them.
    std::ranges::stable_sort(
        patients, {}, [](const CArchivePatientItem& p) { return std::make_tuple(Lower(p.name), p.id); });
    return patients;
}
