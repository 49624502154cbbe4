#pragma once
// Date-times of the index: "Date" as year-month-day and "Time" as hour:minute, and
// the label text of a series that has no label of its own.

#include <functional>
#include <string>
#include <string_view>

#include "dcm/AutomationDate.h"

// Read like "%d-%d-%d" and "%d:%d" (leading blanks and a sign allowed, anything after the
// last number ignored). Invalid when a part is missing or does not parse, when a number
// does not fit an int, or when the parts are no real calendar date and time of day.
dcm::AutomationDate ParseIndexDateTime(std::string_view date, std::string_view time);

// Formats a date-time for a series label. The viewer supplies one that follows the
// user's locale; the core's own writes "YYYY-MM-DD HH:MM".
using DateTimeFormatter = std::function<std::string(const dcm::AutomationDate&)>;

// "YYYY-MM-DD HH:MM", or "Invalid DateTime".
std::string FormatDateTimeDefault(const dcm::AutomationDate& dateTime);
