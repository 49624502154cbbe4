#pragma once
// The one way the program's text (UTF-8 in std::string: layout, DICOM values, labels)
// becomes a QString, and back.

#include <QString>

#include <string>
#include <string_view>

// A byte that is not part of valid UTF-8 is read as Windows-1252, so nothing is lost.
QString FromProgramText(std::string_view text);
std::string ToProgramText(const QString& text);
