#pragma once
// Readable test output for Qt values.

#include <ostream>

#include <QString>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
