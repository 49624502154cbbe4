#pragma once
// Series labels in the user's locale: the date in the short format and, unless it is
// midnight, the time with seconds, as the system formats a date-time by default.

#include <string>

#include <QLocale>

#include "dcm/AutomationDate.h"

// "Invalid DateTime" for an invalid date-time. UTF-8 text, like every label.
std::string FormatDateTimeLocale(const dcm::AutomationDate& dateTime,
                                 const QLocale& locale = QLocale::system());
