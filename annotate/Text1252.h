#pragma once
// The one way 8-bit text (Windows-1252: layout, DICOM values, labels) becomes a
// QString, and back.

#include <QString>

#include <string>
#include <string_view>

QString FromWindows1252(std::string_view text);
// Characters Windows-1252 cannot show become '?'.
std::string ToWindows1252(const QString& text);
