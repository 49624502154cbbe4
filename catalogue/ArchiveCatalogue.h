#pragma once
// An archive's studies as the catalogue shows them: patients by name and ID, studies by date
// and time, series by number, each labelled as a disc's would be. The series of a study are
// known once it is expanded; their images once a series is retrieved, so a listed series
// carries the archive's instance count instead.

#include <map>
#include <string>
#include <vector>

#include "catalogue/ArchiveRecords.h"
#include "catalogue/IndexDateTime.h"

struct CArchiveSeriesItem {
    CArchiveSeries record;
    std::string label;
};

struct CArchiveStudyItem {
    CArchiveStudy record;
    std::string label;
    std::vector<CArchiveSeriesItem> series; // in order; empty until expanded
};

struct CArchivePatientItem {
    std::string name;
    std::string id;
    std::vector<CArchiveStudyItem> studies;
};

// `series` by Study Instance UID; studies missing from it have no series listed yet.
std::vector<CArchivePatientItem>
ArchiveCatalogue(const std::vector<CArchiveStudy>& studies,
                 const std::map<std::string, std::vector<CArchiveSeries>>& series,
                 const DateTimeFormatter& format = FormatDateTimeDefault);
