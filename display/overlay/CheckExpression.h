#pragma once
// The conditions of the layout's "Check" elements: "field operator operand". A quoted
// operand compares as text ignoring case ("!=" and "=="); otherwise both sides read as
// leading numbers ("!=", "==", ">", ">=", "<", "<="). Any other operator holds.

#include <functional>
#include <string>
#include <string_view>

using FieldLookup = std::function<std::string(std::string_view field)>;

bool EvaluateCheck(std::string_view expression, const FieldLookup& fieldValue);

// A leading decimal number as atof reads it, whatever the C library's locale: white
// space skipped, then sign, digits, point and exponent as far as they go; 0 if none.
double LeadingNumber(std::string_view text);
