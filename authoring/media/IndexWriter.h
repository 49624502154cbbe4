#pragma once
// Writes the media index text that the viewer's reader takes apart. That reader is no
// XML parser: an element's leading text runs from its start tag to the next "<", so a
// label is followed at once by the first child element, never by a line break.

#include <string>
#include <string_view>
#include <vector>

namespace authoring {

struct IndexImage {
    std::string file; // relative to the medium's DICOM folder, "\" between folders
    std::string sopInstanceUid;
    std::string sopClassUid;
};

struct IndexSeries {
    std::string id;   // Series Instance UID
    std::string date; // "YYYY-MM-DD", empty when unknown
    std::string time; // "HH:MM", empty when unknown
    std::string label;
    std::vector<IndexImage> images;
};

struct IndexStudy {
    std::string id; // Study Instance UID
    std::string date;
    std::string time;
    std::string label;
    std::vector<IndexSeries> series;
};

struct IndexPatient {
    std::string name;
    std::vector<IndexStudy> studies;
};

struct MediumIndex {
    std::string softwareRelease;
    std::vector<IndexPatient> patients;
};

// "&", "<", ">" and the double quote as the entities that the reader's clean-up undoes.
std::string EscapeIndexText(std::string_view text);

// Whether the reader gives back `text` unchanged from its escaped form inside an element:
// an escaped "<" is markup again after the clean-up, and so is a quote inside an attribute.
bool SurvivesIndexReader(std::string_view text);

std::string WriteIndexText(const MediumIndex& index);

} // namespace authoring
