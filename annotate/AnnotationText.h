#pragma once
// Text of the annotations: the program's 8-bit text (Windows-1252) as a QString, and
// numbers written without regard to the locale ("15.00", never "15,00").

#include <QString>
#include <string>
#include <string_view>

QString Windows1252ToQString(std::string_view text);
std::string QStringToWindows1252(const QString& text);

// Fixed notation with the given number of decimals, as "%.*f" in the C locale.
std::string FormatFixed(double value, int decimals);
