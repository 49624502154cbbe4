/*
 * Formats a double in fixed notation without regard to locale through std::to_chars, and spells
 * out NaN and the infinities itself.
 */
#include "annotate/AnnotationText.h"

#include <charconv>
#include <cmath>


std::string FormatFixed(double value, int decimals) {
    if (!std::isfinite(value))
        return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}
