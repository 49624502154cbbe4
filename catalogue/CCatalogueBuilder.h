#pragma once
// Builds a catalogue from image headers, as a directory file or a folder scan finds them:
// patients by Patient ID and name, studies by Study Instance UID, series by Series
// Instance UID. Every level is kept in its order as images arrive, so that each addition
// can be reported with the places it took and a viewer can fill its tree as it goes.
//
// Order: patients by name (letter case aside), then ID; studies by date and time (those
// without last), then UID; series by number (those without last), date and time, then
// UID; images by Instance Number (those without last), then path.

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "catalogue/CatalogueEntries.h"
#include "catalogue/DicomHeader.h"
#include "catalogue/IndexDateTime.h"

// One image placed in the catalogue. The indexes are the places after the insertion, so
// applying the additions in the order they come keeps a copy equal to the builder's
// catalogue (CMediaCatalogue::Add does that).
struct CCatalogueAddition {
    std::size_t patient = 0, study = 0, series = 0, image = 0; // image: the place of `entry`
    bool newPatient = false, newStudy = false, newSeries = false;
    std::string patientName, patientId;
    std::string studyLabel, studyId;
    dcm::AutomationDate studyDateTime{0.0, false};
    std::string seriesLabel, seriesId;
    dcm::AutomationDate seriesDateTime{0.0, false};
    CImageEntry entry;
};

// Labels of the tree, built from the attributes with the date-time formatter given.
std::string PatientLabel(const CImageHeader& header);
std::string StudyLabel(const CImageHeader& header, const DateTimeFormatter& format);
std::string SeriesLabel(const CImageHeader& header, const DateTimeFormatter& format);

class CCatalogueBuilder {
public:
    explicit CCatalogueBuilder(DateTimeFormatter format = FormatDateTimeDefault);
    ~CCatalogueBuilder();
    CCatalogueBuilder(const CCatalogueBuilder&) = delete;
    CCatalogueBuilder& operator=(const CCatalogueBuilder&) = delete;

    // Places the image of file `path`; none when that file is in the catalogue already.
    std::optional<CCatalogueAddition> Add(const CImageHeader& header, std::string path);

    // The catalogue so far, in order.
    std::vector<CPatientEntry> Patients() const;
    std::size_t ImageCount() const { return m_paths.size(); }

    struct Patient;
    struct Study;
    struct Series;

private:
    DateTimeFormatter m_format;
    std::vector<std::unique_ptr<Patient>> m_patients; // in order
    std::map<std::pair<std::string, std::string>, Patient*> m_patientsByKey;
    std::unordered_set<std::string> m_paths;
};
