#pragma once
// What an archive's search answers say about its studies and series, as plain records.
// Text is UTF-8; attributes the answer left out are empty (counts and numbers: none).

#include <optional>
#include <string>
#include <vector>

struct CArchiveStudy {
    std::string studyUid;
    std::string patientName; // as stored: components joined by '^'
    std::string patientId;
    std::string date; // YYYYMMDD
    std::string time;
    std::string accessionNumber;
    std::string description;
    std::string studyId;
    std::vector<std::string> modalities;
    std::optional<int> seriesCount;
    std::optional<int> instanceCount;
    bool operator==(const CArchiveStudy&) const = default;
};

struct CArchiveSeries {
    std::string studyUid;
    std::string seriesUid;
    std::string modality;
    std::string description;
    std::string date;
    std::string time;
    std::optional<int> number;
    std::optional<int> instanceCount;
    bool operator==(const CArchiveSeries&) const = default;
};
