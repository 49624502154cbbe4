#pragma once
// The media catalogue: patients, their studies, the series of each study and the
// image files of each series, as plain records owned by value. Names and labels are
// the program's text (UTF-8).

#include <string>
#include <vector>

#include "dcm/AutomationDate.h"

struct CImageEntry {
    std::string path; // resolved from the index, "/" as separator; relative to the program folder
    std::string sopInstanceUid;
    std::string sopClassUid;
    bool operator==(const CImageEntry&) const = default;
};

struct CSeriesEntry {
    std::vector<CImageEntry> images;
    std::string label;
    std::string id; // the Series Instance UID of its images
    dcm::AutomationDate dateTime;
    bool operator==(const CSeriesEntry&) const = default;
};

struct CStudyEntry {
    std::vector<CSeriesEntry> series;
    std::string label;
    std::string id;
    dcm::AutomationDate dateTime;
    bool operator==(const CStudyEntry&) const = default;
};

struct CPatientEntry {
    std::vector<CStudyEntry> studies;
    std::string name;
    bool operator==(const CPatientEntry&) const = default;
};
