#pragma once
// Reads the search answers of an archive: a JSON array of data sets, each an object from
// "GGGGEEEE" tags to {"vr": ..., "Value": [...]}. Attributes that are not needed are passed
// over whatever they hold, but the shape is checked: an answer that is not such an array,
// a tag that is not eight hexadecimal digits or an attribute without a VR makes the whole
// answer fail with a message, so that a wrong endpoint is never shown as an empty result.

#include <string>
#include <string_view>
#include <vector>

#include "catalogue/ArchiveRecords.h"

[[nodiscard]] bool ReadArchiveStudies(std::string_view json, std::vector<CArchiveStudy>& studies,
                                      std::string& error);
[[nodiscard]] bool ReadArchiveSeries(std::string_view json, std::vector<CArchiveSeries>& series,
                                     std::string& error);
