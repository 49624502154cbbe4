/*
 * Reads the text-valued elements. CDicomTextTag<Traits>::Read takes the element's bytes, lets
 * Traits::Check judge the whole value, and only for a valid value cuts at the first NUL, keeps
 * that as the raw text and splits it at backslashes, passing each non-empty piece to
 * Traits::Convert. Each traits struct supplies check, convert and print for one kind; the plain
 * string kinds share one macro that trims spaces. The explicit instantiations here provide the
 * code the header declares extern. LT and UT keep one unsplit text.
 */
#include "dcm/CDicomTextTags.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <iomanip>
#include <limits>

#include "dcm/CDicomStream.h"

namespace dcm {

namespace {

// Trims only the space character, not tabs or other whitespace; an all-space or empty input gives
// an empty view.
std::string_view TrimSpaces(std::string_view s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(' ');
    return s.substr(first, last - first + 1);
}

// Takes an optional sign and then digits up to the first non-digit, so "  12x" gives 12 and "" or
// "-" gives 0; the result saturates to the int32 range.
std::int32_t LeadingInteger(std::string_view s) {
    s = TrimSpaces(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    std::int64_t value = 0;
    for (const char c : s) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
        // Stopping just past 2^31 keeps the int64 from overflowing on any digit count, and still
        // clamps right for both signs: "-2147483648" reaches exactly 2^31 and negates to the
        // minimum, while "99999999999" stops above 2^31 and clamps to the maximum.
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1)
            break; // saturate below
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// Does not test for digits, so it relies on the syntax check having passed; a shorter input uses
// only the characters present.
std::int16_t TwoDigits(std::string_view s) {
    std::int16_t v = 0;
    for (const char c : s.substr(0, 2))
        v = static_cast<std::int16_t>(v * 10 + (c - '0'));
    return v;
}

void PrintPadded(std::ostream& out, int value, int width) {
    // setw applies to the next output only, but the fill persists, so it is reset to a space for
    // later output.
    out << std::setw(width) << std::setfill('0') << value << std::setfill(' ');
}

} // namespace

template <class Traits>
void CDicomTextTag<Traits>::Read(CDicomIStream& in, const CDicomDictionary&, const CDicomTagFactory&,
                                 CDicomTagStream*, unsigned) {
    const std::uint32_t length = this->Length();
    in.Require(length);
    const std::string bytes = in.ReadString(length);
    const bool valid = Traits::Check(bytes, length);
    // The values and raw text are cleared even for an invalid value, so an invalid element reports
    // no values and an empty RawText.
    this->SetInvalid(!valid);
    auto& values = this->m_values;
    values.clear();
    m_raw.clear();
    if (!valid)
        return;
    // An embedded NUL ends the text.
    std::string_view text(bytes);
    text = text.substr(0, text.find('\0'));
    m_raw = text;
    // Empty pieces are dropped: the text A\\B gives the two values A and B, and a trailing
    // backslash adds nothing. A piece of only spaces is not empty, so it is kept and converts to
    // an empty string.
    while (!text.empty()) {
        const auto cut = text.find('\\');
        const std::string_view piece = text.substr(0, cut);
        if (!piece.empty())
            values.push_back(Traits::Convert(piece));
        if (cut == std::string_view::npos)
            break;
        text.remove_prefix(cut + 1);
    }
}

namespace traits {

// The length is ignored; Convert trims spaces from both ends of a piece, and Print writes the
// value unchanged. SH shares the LO check.
#define PIXRA_STRING_TRAITS(NAME, CHECK)                                                                     \
    bool NAME::Check(std::string_view text, std::uint32_t) {                                                 \
        return CHECK(text);                                                                                  \
    }                                                                                                        \
    std::string NAME::Convert(std::string_view piece) {                                                      \
        return std::string(TrimSpaces(piece));                                                               \
    }                                                                                                        \
    void NAME::Print(std::ostream& out, const std::string& value) {                                          \
        out << value;                                                                                        \
    }

PIXRA_STRING_TRAITS(AE, syntax::CheckAE)
PIXRA_STRING_TRAITS(CS, syntax::CheckCS)
PIXRA_STRING_TRAITS(DT, syntax::CheckDT)
PIXRA_STRING_TRAITS(LO, syntax::CheckLO)
PIXRA_STRING_TRAITS(PN, syntax::CheckPN)
PIXRA_STRING_TRAITS(SH, syntax::CheckLO)
PIXRA_STRING_TRAITS(UI, syntax::CheckUI)
#undef PIXRA_STRING_TRAITS

// A short text has no syntax, only a length limit.
bool ST::Check(std::string_view, std::uint32_t length) {
    return length <= 1024;
}
std::string ST::Convert(std::string_view piece) {
    return std::string(TrimSpaces(piece));
}
void ST::Print(std::ostream& out, const std::string& value) {
    out << value;
}

bool AS::Check(std::string_view text, std::uint32_t) {
    return syntax::CheckAS(text);
}
// For "045Y" the number is 45 and the unit 'Y'. The unit is indexed in the untrimmed piece, while
// LeadingInteger trims.
AgeValue AS::Convert(std::string_view piece) {
    AgeValue age;
    // At most three digits pass the check.
    age.number = static_cast<std::int16_t>(std::clamp(LeadingInteger(piece), 0, 9999));
    // A value that stopped short of its unit has none; nothing past the piece is read.
    age.unit = piece.size() >= 4 ? piece[3] : '\0';
    return age;
}
void AS::Print(std::ostream& out, const AgeValue& value) {
    out << value.number;
    if (value.unit)
        out << value.unit;
}

bool DA::Check(std::string_view text, std::uint32_t) {
    return syntax::CheckDA(text);
}
// The year comes from the first four characters and the day from the last two. For "2001.02.03"
// the dot at index 4 moves the month to index 5; for "20010203" it is at index 4; both give 2001,
// 2, 3.
DateValue DA::Convert(std::string_view piece) {
    DateValue date;
    date.year =
        static_cast<std::int16_t>(TwoDigits(piece.substr(0, 2)) * 100 + TwoDigits(piece.substr(2, 2)));
    date.month =
        piece.size() > 4 && piece[4] == '.' ? TwoDigits(piece.substr(5, 2)) : TwoDigits(piece.substr(4, 2));
    date.day = TwoDigits(piece.substr(piece.size() - 2));
    return date;
}
// Always prints the undotted form, e.g. 2001, 2, 3 prints as 20010203.
void DA::Print(std::ostream& out, const DateValue& value) {
    PrintPadded(out, value.year, 4);
    PrintPadded(out, value.month, 2);
    PrintPadded(out, value.day, 2);
}

bool DS::Check(std::string_view text, std::uint32_t) {
    return syntax::CheckDS(text);
}
// from_chars accepts neither leading spaces nor a '+', hence the trimming and stripping; it parses
// the longest valid prefix, and when nothing parses the value stays 0.0.
double DS::Convert(std::string_view piece) {
    piece = TrimSpaces(piece);
    if (!piece.empty() && piece.front() == '+')
        piece.remove_prefix(1);
    double value = 0.0;
    std::from_chars(piece.data(), piece.data() + piece.size(), value);
    return value;
}
void DS::Print(std::ostream& out, const double& value) {
    out << value;
}

bool IS::Check(std::string_view text, std::uint32_t) {
    return syntax::CheckIS(text);
}
std::int32_t IS::Convert(std::string_view piece) {
    return LeadingInteger(piece);
}
void IS::Print(std::ostream& out, const std::int32_t& value) {
    out << value;
}

bool TM::Check(std::string_view text, std::uint32_t) {
    return syntax::CheckTM(text);
}
// Reads HH, an optional colon, MM, an optional colon, then SS; a fraction after the seconds is
// ignored, and a missing part stays 0. "12:30:45.5" gives 12, 30, 45; "1230" gives 12, 30, 0; "12"
// gives 12, 0, 0.
TimeValue TM::Convert(std::string_view piece) {
    TimeValue time;
    std::string_view s = TrimSpaces(piece);
    auto takePart = [&s](std::int16_t& part) {
        if (s.size() >= 2) {
            part = TwoDigits(s);
            s.remove_prefix(2);
        }
        if (!s.empty() && s.front() == ':')
            s.remove_prefix(1);
    };
    takePart(time.hour);
    takePart(time.minute);
    if (s.size() >= 2)
        time.second = TwoDigits(s);
    return time;
}
// Prints HHMMSS without colons, zero-padded.
void TM::Print(std::ostream& out, const TimeValue& value) {
    PrintPadded(out, value.hour, 2);
    PrintPadded(out, value.minute, 2);
    PrintPadded(out, value.second, 2);
}

} // namespace traits

template class CDicomTextTag<traits::AE>;
template class CDicomTextTag<traits::AS>;
template class CDicomTextTag<traits::CS>;
template class CDicomTextTag<traits::DA>;
template class CDicomTextTag<traits::DS>;
template class CDicomTextTag<traits::DT>;
template class CDicomTextTag<traits::IS>;
template class CDicomTextTag<traits::LO>;
template class CDicomTextTag<traits::PN>;
template class CDicomTextTag<traits::SH>;
template class CDicomTextTag<traits::ST>;
template class CDicomTextTag<traits::TM>;
template class CDicomTextTag<traits::UI>;

// Trailing spaces, tabs, CR and LF are removed from a valid text; an all-whitespace text becomes
// empty and so has multiplicity 0.
void CDicomTag_LT::Read(CDicomIStream& in, const CDicomDictionary&, const CDicomTagFactory&, CDicomTagStream*,
                        unsigned) {
    in.Require(Length());
    m_text = in.ReadString(Length());
    SetInvalid(Length() > 1024);
    if (!IsInvalid()) {
        const auto last = m_text.find_last_not_of(" \t\r\n");
        m_text.erase(last == std::string::npos ? 0 : last + 1);
    }
}

// No check and no trimming: padding and any NUL bytes stay in the text.
void CDicomTag_UT::Read(CDicomIStream& in, const CDicomDictionary&, const CDicomTagFactory&, CDicomTagStream*,
                        unsigned) {
    in.Require(Length());
    m_text = in.ReadString(Length());
}

} // namespace dcm
