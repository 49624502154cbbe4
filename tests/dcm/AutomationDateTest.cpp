/*
 * Checks AutomationDate, which maps calendar parts to a count of days since 30 December 1899 and
 * back. One table of dates is run through FromParts and then through ToParts, so each row is
 * checked in both directions. Further tables cover parts that FromParts must mark invalid and the
 * rounding of fractions to whole seconds. A last test covers values ToParts refuses: those outside
 * years 100 to 9999, those that are not finite, and those whose valid flag is false.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dcm/AutomationDate.h"

namespace dcm {
namespace {

struct DateCase {
    const char* label;
    DateTimeParts parts;
    double value;
};

// One second as a fraction of a day; 86399 of them is the last second before midnight.
constexpr double kSecond = 1.0 / 86400.0;

const DateCase kDates[] = {
    {"the epoch", {1899, 12, 30, 0, 0, 0}, 0.0},
    {"the next day", {1899, 12, 31, 0, 0, 0}, 1.0},
    {"a quarter day", {1899, 12, 30, 6, 0, 0}, 0.25},
    {"the day before, six o'clock: days back, time forward", {1899, 12, 29, 6, 0, 0}, -1.25},
    {"millennium noon", {2000, 1, 1, 12, 0, 0}, 36526.5},
    {"leap day of a century divisible by 400", {2000, 2, 29, 0, 0, 0}, 36585.0},
    {"last second of 1999", {1999, 12, 31, 23, 59, 59}, 36525.0 + 86399 * kSecond},
    {"first day of year 100", {100, 1, 1, 0, 0, 0}, -657434.0},
    {"last day of year 9999", {9999, 12, 31, 0, 0, 0}, 2958465.0},
};

TEST(AutomationDate, ConvertsPartsToDaysSince30December1899) {
    for (const DateCase& c : kDates) {
        const AutomationDate date = AutomationDate::FromParts(c.parts);
        EXPECT_TRUE(date.valid) << c.label;
        // The tolerance is far finer than one second, which is about 1.16e-5 of a day.
        EXPECT_NEAR(date.value, c.value, 1e-9) << c.label;
    }
}

TEST(AutomationDate, ConvertsDaysBackToTheSameParts) {
    for (const DateCase& c : kDates) {
        DateTimeParts parts;
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        ASSERT_TRUE((AutomationDate{c.value, true}.ToParts(parts))) << c.label;
        EXPECT_EQ(parts, c.parts) << c.label;
    }
}

TEST(AutomationDate, RejectsPartsThatDoNotNameOneMoment) {
    const struct {
        const char* label;
        DateTimeParts parts;
    } kCases[] = {
        {"31 February", {2001, 2, 31, 0, 0, 0}},
        {"29 February of 1900, not a leap year", {1900, 2, 29, 0, 0, 0}},
        {"31 April", {2001, 4, 31, 0, 0, 0}},
        {"month 13", {2001, 13, 1, 0, 0, 0}},
        {"month 0", {2001, 0, 1, 0, 0, 0}},
        {"day 0", {2001, 1, 0, 0, 0, 0}},
        {"hour 24", {2001, 1, 1, 24, 0, 0}},
        {"minute 60", {2001, 1, 1, 0, 60, 0}},
        {"second 60", {2001, 1, 1, 0, 0, 60}},
        {"negative second", {2001, 1, 1, 0, 0, -1}},
        {"year 99", {99, 12, 31, 0, 0, 0}},
        {"year 10000", {10000, 1, 1, 0, 0, 0}},
    };
    for (const auto& c : kCases)
        EXPECT_FALSE(AutomationDate::FromParts(c.parts).valid) << c.label;
}

TEST(AutomationDate, RoundsToTheNearestSecond) {
    // In the roll-forward row, -2 + 0.3 s has whole part -1 and a time of one day less 0.3 s. That
    // time rounds up to a full day and lands on day 0. In the same way, -0.5 reads as noon of day
    // 0.
    const struct {
        const char* label;
        double value;
        DateTimeParts parts;
    } kCases[] = {
        {"0.4 s after noon", 0.5 + 0.4 * kSecond, {1899, 12, 30, 12, 0, 0}},
        {"0.6 s after noon", 0.5 + 0.6 * kSecond, {1899, 12, 30, 12, 0, 1}},
        {"just before midnight rolls into the next day", 1.0 - 0.3 * kSecond, {1899, 12, 31, 0, 0, 0}},
        {"negative value rolls forward too", -1.0 - (1.0 - 0.3 * kSecond), {1899, 12, 30, 0, 0, 0}},
        {"minus a half is noon of day zero", -0.5, {1899, 12, 30, 12, 0, 0}},
    };
    for (const auto& c : kCases) {
        DateTimeParts parts;
        ASSERT_TRUE((AutomationDate{c.value, true}.ToParts(parts))) << c.label;
        EXPECT_EQ(parts, c.parts) << c.label;
    }
}

// Each bound lies one day past the main table's first or last row, and the NaN and infinity values
// name no day at all.
TEST(AutomationDate, HasNoPartsOutsideTheYears100To9999OrWhenInvalid) {
    for (const double value : {-657435.0, 2958466.0, 1e300, -1e300, std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity()}) {
        DateTimeParts parts;
        EXPECT_FALSE((AutomationDate{value, true}.ToParts(parts))) << value;
    }
    DateTimeParts parts;
    // A date whose valid flag is false yields no parts, even though 36526 is in range.
    EXPECT_FALSE((AutomationDate{36526.0, false}.ToParts(parts)));
    // The last second of year 9999 still has parts.
    EXPECT_TRUE((AutomationDate{2958465.0 + 86399 * kSecond, true}.ToParts(parts)));
    EXPECT_EQ(parts, (DateTimeParts{9999, 12, 31, 23, 59, 59}));
}

} // namespace
} // namespace dcm
