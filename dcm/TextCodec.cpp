/*
 * Converts text among UTF-8, UTF-16 and Windows-1252, with UTF-16 as the meeting point: UTF-8 to
 * Windows-1252 and the fit test both pass through a UTF-16 string. ByteToUnit and UnitToByte map
 * single code-page bytes through the 0x80 to 0x9F table and by identity elsewhere, and NextUtf8
 * decodes one UTF-8 sequence. Every UTF-8 reader treats a byte that starts no valid sequence as
 * one Windows-1252 character, so Utf8ToUtf16, Utf8Prefix and Utf8Length agree on where characters
 * begin. No state is kept between calls.
 */
#include "dcm/TextCodec.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace dcm {

namespace {

// Windows-1252 bytes 0x80 to 0x9F. The five bytes the code page leaves unassigned
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same value.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Bytes outside 0x80 to 0x9F keep their number as the code unit.
char16_t ByteToUnit(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0)
        return kHighControls[byte - 0x80];
    return byte;
}

// Inverse of ByteToUnit, by a linear search of the table. A unit with no byte, such as U+4E2D or
// the unlisted control U+0080, becomes '?'.
char UnitToByte(char16_t unit) {
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
        return static_cast<char>(unit);
    for (std::size_t i = 0; i < kHighControls.size(); ++i)
        if (kHighControls[i] == unit)
            return static_cast<char>(0x80 + i);
    return '?';
}

// Writes one to three bytes by range; U+00E9 gives C3 A9. A surrogate unit would be written as
// three bytes, so Utf16ToUtf8 replaces lone surrogates before calling.
void AppendUtf8(std::string& out, char16_t unit) {
    if (unit < 0x80) {
        out += static_cast<char>(unit);
    } else if (unit < 0x800) {
        out += static_cast<char>(0xC0 | (unit >> 6));
        out += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (unit >> 12));
        out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (unit & 0x3F));
    }
}

// Characters past the basic plane take four bytes; U+1F600 gives F0 9F 98 80.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x10000) {
        AppendUtf8(out, static_cast<char16_t>(c));
        return;
    }
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
}

// The character at `i` and its length in bytes; 0 when no valid sequence starts there.
std::pair<char32_t, std::size_t> NextUtf8(std::string_view text, std::size_t i) {
    // Callers must pass i < text.size(). Only the continuation bytes are bounds-checked, by the
    // length test below.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80)
        return {lead, 1};
    std::size_t length = 0;
    char32_t c = 0;
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, c = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, c = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, c = lead & 0x07, least = 0x10000;
    } else {
        return {0, 0};
    }
    // A sequence cut off by the end of the text counts as invalid, so its lead byte falls back to
    // one Windows-1252 character.
    if (i + length > text.size())
        return {0, 0};
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return {0, 0};
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are not valid text.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return {0, 0};
    return {c, length};
}

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        // A high surrogate followed by a low one is combined and both units are consumed: D83D
        // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            AppendUtf8(out,
                       static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00)));
            ++i;
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            AppendUtf8(out, u'\uFFFD');
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto [c, length] = NextUtf8(text, i);
        // The byte is read as Windows-1252, so a Latin-1 byte such as 0xE9 becomes U+00E9 and
        // arbitrary bytes still convert.
        if (length == 0) {
            out += ByteToUnit(static_cast<unsigned char>(text[i]));
            ++i;
            continue;
        }
        // U+1F600 minus 0x10000 is 0xF600. Its top ten bits give D83D and its low ten bits give
        // DE00.
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += length;
    }
    return out;
}

std::string Utf8ToWindows1252(std::string_view text) {
    return Utf16ToWindows1252(Utf8ToUtf16(text));
}

std::string_view Utf8Prefix(std::string_view text, std::size_t characters) {
    std::size_t i = 0;
    // Each counted character advances at least one byte, so invalid bytes cannot stall the loop. A
    // `characters` of 0 gives an empty view.
    for (; i < text.size() && characters > 0; --characters)
        i += std::max<std::size_t>(1, NextUtf8(text, i).second);
    return text.substr(0, i);
}

std::size_t Utf8Length(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++count)
        i += std::max<std::size_t>(1, NextUtf8(text, i).second);
    return count;
}

bool FitsWindows1252(std::string_view utf8) {
    const std::u16string wide = Utf8ToUtf16(utf8);
    // A character without a byte becomes '?' and reads back as U+003F, so its round trip differs,
    // while a '?' in the input survives. Invalid UTF-8 bytes were read as Windows-1252 and so
    // always fit.
    return Windows1252ToUtf16(Utf16ToWindows1252(wide)) == wide;
}

std::string Utf16ToWindows1252(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A character outside the basic plane is one character, so one '?'.
        if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]))
            ++i;
        // For a pair, i now points at the low surrogate, which has no byte, so UnitToByte yields
        // the single '?'.
        out += UnitToByte(text[i]);
    }
    return out;
}

std::u16string Windows1252ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (const char c : text)
        out += ByteToUnit(static_cast<unsigned char>(c));
    return out;
}

std::string Windows1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Goes byte by byte straight to UTF-8 without building a UTF-16 string. No byte maps to a
    // surrogate or past U+FFFF, so the 16-bit AppendUtf8 is enough.
    for (const char c : text)
        AppendUtf8(out, ByteToUnit(static_cast<unsigned char>(c)));
    return out;
}

} // namespace dcm
