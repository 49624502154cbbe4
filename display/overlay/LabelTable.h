#pragma once
// The texts of the overlay's "Label" elements: a key names a string of the string
// table; a key that is not known, or whose string does not exist, is shown as itself.

#include <span>
#include <string>
#include <string_view>

struct CLabelRow {
    std::string_view key;
    int stringId = 0;
    const char* text = nullptr; // none: the string table has no such string
};

std::span<const CLabelRow> LabelRows();
// The shown text of a key; the key is trimmed of white space first.
std::string LookupLabel(std::string_view key);
