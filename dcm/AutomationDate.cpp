/*
 * Converts between calendar parts and automation dates, a day count from 30 December 1899 with the
 * time of day as its fraction. Both directions go through a day count since 1 January 1970,
 * computed by DaysFromCivil and CivilFromDays and shifted by kEpoch. FromParts builds a value and
 * then checks it by converting it back with ToParts.
 */
#include "dcm/AutomationDate.h"

#include <cmath>

namespace dcm {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// Days since 1970-01-01 in the proleptic Gregorian calendar, which automation
// dates follow back to the year 100.
constexpr std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
    // Years are counted from March so that the leap day falls last; for 1970-01-01 the year
    // becomes 1969, the era 4 and the day of year 306, and the result is 0.
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(std::int64_t days, DateTimeParts& parts) {
    days += 719468;
    // Floor division for negative day counts; one 400-year Gregorian cycle holds 146097 days.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    parts.day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    parts.month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    parts.year = static_cast<int>(yearOfEra + era * 400 + (parts.month <= 2 ? 1 : 0));
}

// kEpoch is -25569, the days from 30 December 1899 back from 1 January 1970.
constexpr std::int64_t kEpoch = DaysFromCivil(1899, 12, 30);
// Just outside the years 100 to 9999; the exact limits are checked on the parts.
constexpr double kLowest = static_cast<double>(DaysFromCivil(100, 1, 1) - kEpoch) - 1.0;
constexpr double kHighest = static_cast<double>(DaysFromCivil(10000, 1, 1) - kEpoch) + 1.0;

bool InRange(int value, int low, int high) {
    return value >= low && value <= high;
}

} // namespace

AutomationDate AutomationDate::FromParts(const DateTimeParts& parts) {
    const AutomationDate invalid{0.0, false};
    if (!InRange(parts.year, 100, 9999) || !InRange(parts.month, 1, 12) || !InRange(parts.day, 1, 31) ||
        !InRange(parts.hour, 0, 23) || !InRange(parts.minute, 0, 59) || !InRange(parts.second, 0, 59))
        return invalid;
    const std::int64_t days = DaysFromCivil(parts.year, parts.month, parts.day) - kEpoch;
    // For 29 December 1899 at 06:00, days is -1 and fraction 21600 / 86400 = 0.25, giving -1.25;
    // ToParts truncates that back to -1 and reads 0.25 from the absolute remainder.
    const double fraction =
        static_cast<double>(parts.hour * 3600 + parts.minute * 60 + parts.second) / kSecondsPerDay;
    // Before the epoch the whole days count back while the time still runs forward.
    const double value =
        days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
    const AutomationDate date{value, true};
    DateTimeParts back;
    // DaysFromCivil does not reject out-of-month days: 31 February 2001 lands on 3 March, so the
    // round trip differs from the input.
    if (!date.ToParts(back) || back != parts)
        return invalid; // 31 February and the like
    return date;
}

bool AutomationDate::ToParts(DateTimeParts& parts) const {
    // Rejecting non-finite values and values outside kLowest and kHighest keeps the truncation to
    // a 64-bit day count in range.
    if (!valid || !std::isfinite(value) || value <= kLowest || value >= kHighest)
        return false;
    const double whole = std::trunc(value);
    std::int64_t days = static_cast<std::int64_t>(whole);
    std::int64_t seconds = std::llround(std::fabs(value - whole) * kSecondsPerDay);
    // Rounding can reach a whole day: a fraction of 0.99999999 rounds to 86400 seconds, which
    // rolls over to midnight of the following day.
    if (seconds >= kSecondsPerDay) {
        ++days;
        seconds -= kSecondsPerDay;
    }
    DateTimeParts result;
    CivilFromDays(days + kEpoch, result);
    if (!InRange(result.year, 100, 9999))
        return false;
    result.hour = static_cast<int>(seconds / 3600);
    result.minute = static_cast<int>(seconds / 60 % 60);
    result.second = static_cast<int>(seconds % 60);
    parts = result;
    return true;
}

} // namespace dcm
