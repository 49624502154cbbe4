#pragma once
#include <cstdint>

namespace dcm {

struct DateTimeParts {
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
    bool operator==(const DateTimeParts&) const = default;
};

// Days since 30 December 1899, the fraction being the time of day. Negative values
// count whole days backwards while the fraction still runs forward from midnight.
struct AutomationDate {
    double value = 0.0;
    bool valid = true;

    // Valid only when the value converts back to the same six parts (so 31 February is invalid).
    static AutomationDate FromParts(const DateTimeParts& parts);
    static AutomationDate FromParts(int year, int month, int day, int hour = 0, int minute = 0,
                                    int second = 0) {
        return FromParts(DateTimeParts{year, month, day, hour, minute, second});
    }
    // False when the value lies outside the years 100 to 9999.
    bool ToParts(DateTimeParts& parts) const;

    bool operator==(const AutomationDate&) const = default;
};

} // namespace dcm
