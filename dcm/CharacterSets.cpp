// The character sets of (0008,0005), decoded with the C library's iconv. The code
// extensions (the "ISO 2022" terms) are parsed here: the escape sequences designate a
// set into G0 or G1, and each run of characters goes to the converter of its set.

#include "dcm/CharacterSets.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "dcm/CDicomTagStream.h"
#include "dcm/CDicomTextTags.h"
#include "dcm/Tag.h"
#include "dcm/TextCodec.h"

namespace dcm {

namespace {

// The graphic sets text can switch between.
enum class GraphicSet : std::uint8_t {
    None, // no G1 set: the high bytes read as Windows-1252
    Ascii,
    Romaji,   // JIS X 0201, G0 half
    Katakana, // JIS X 0201, G1 half
    JisX0208,
    JisX0212,
    KsX1001,
    Gb2312,
    Latin1,
    Latin2,
    Latin3,
    Latin4,
    Cyrillic,
    Arabic,
    Greek,
    Hebrew,
    Latin5,
    Latin9,
    Thai,
};

// The iconv name a set's characters are converted from; the Japanese sets all go
// through EUC-JP, which holds JIS X 0201 katakana, JIS X 0208 and JIS X 0212.
const char* ConverterName(GraphicSet set) {
    switch (set) {
    case GraphicSet::Katakana:
    case GraphicSet::JisX0208:
    case GraphicSet::JisX0212:
        return "EUC-JP";
    case GraphicSet::KsX1001:
        return "EUC-KR";
    case GraphicSet::Gb2312:
        return "GB2312";
    case GraphicSet::Latin1:
        return "ISO-8859-1";
    case GraphicSet::Latin2:
        return "ISO-8859-2";
    case GraphicSet::Latin3:
        return "ISO-8859-3";
    case GraphicSet::Latin4:
        return "ISO-8859-4";
    case GraphicSet::Cyrillic:
        return "ISO-8859-5";
    case GraphicSet::Arabic:
        return "ISO-8859-6";
    case GraphicSet::Greek:
        return "ISO-8859-7";
    case GraphicSet::Hebrew:
        return "ISO-8859-8";
    case GraphicSet::Latin5:
        return "ISO-8859-9";
    case GraphicSet::Latin9:
        return "ISO-8859-15";
    case GraphicSet::Thai:
        return "TIS-620";
    case GraphicSet::None:
    case GraphicSet::Ascii:
    case GraphicSet::Romaji:
        break;
    }
    return nullptr;
}

bool IsDoubleByte(GraphicSet set) {
    return set == GraphicSet::JisX0208 || set == GraphicSet::JisX0212 || set == GraphicSet::KsX1001 ||
           set == GraphicSet::Gb2312;
}

// Bytes of one character in the data, and in the form its converter reads.
std::size_t DataUnit(GraphicSet set) {
    return IsDoubleByte(set) ? 2 : 1;
}
std::size_t ConverterUnit(GraphicSet set) {
    switch (set) {
    case GraphicSet::Katakana:
        return 2; // SS2 prefix
    case GraphicSet::JisX0212:
        return 3; // SS3 prefix
    default:
        return DataUnit(set);
    }
}

// One character's bytes in the converter's form: the G0 double-byte sets move to the
// high half, and the JIS X 0201 and JIS X 0212 characters take their EUC-JP prefix.
void AppendConverterForm(std::string& run, GraphicSet set, std::string_view unit) {
    switch (set) {
    case GraphicSet::Katakana:
        run += '\x8E';
        run += unit[0];
        break;
    case GraphicSet::JisX0212:
        run += '\x8F';
        [[fallthrough]];
    case GraphicSet::JisX0208:
        run += static_cast<char>(unit[0] | 0x80);
        run += static_cast<char>(unit[1] | 0x80);
        break;
    default:
        run += unit;
        break;
    }
}

// One converter per set and thread, opened on first use: an iconv_t carries state and
// must not be used by two threads at once.
class CConverters {
public:
    CConverters() = default;
    CConverters(const CConverters&) = delete;
    CConverters& operator=(const CConverters&) = delete;
    ~CConverters() {
        for (const auto& entry : m_open)
            if (IsOpen(entry.second))
                iconv_close(entry.second);
    }

    static bool IsOpen(iconv_t cd) { return cd != reinterpret_cast<iconv_t>(-1); }

    // A converter to UTF-8, reset to its initial state; a closed one when the C
    // library lacks the set.
    iconv_t Get(std::string_view from) {
        for (const auto& [name, cd] : m_open) {
            if (name == from) {
                if (IsOpen(cd))
                    iconv(cd, nullptr, nullptr, nullptr, nullptr);
                return cd;
            }
        }
        const iconv_t cd = iconv_open("UTF-8", std::string(from).c_str());
        m_open.emplace_back(std::string(from), cd);
        return cd;
    }

private:
    std::vector<std::pair<std::string, iconv_t>> m_open;
};

thread_local CConverters t_converters;

// Appends `converted` (characters of `converterUnit` bytes each, in the converter's form)
// as UTF-8. A character the converter refuses is appended from its bytes in the data
// (`data`, `dataUnit` bytes each) read as Windows-1252, and conversion goes on after it.
void Convert(std::string& out, const char* from, std::string_view converted, std::size_t converterUnit,
             std::string_view data, std::size_t dataUnit) {
    const iconv_t cd = t_converters.Get(from);
    if (!CConverters::IsOpen(cd)) {
        out += Windows1252ToUtf8(data);
        return;
    }
    std::size_t done = 0;
    char buffer[512];
    while (done < converted.size()) {
        // glibc never writes through the input pointer.
        char* in = const_cast<char*>(converted.data() + done);
        std::size_t inLeft = converted.size() - done;
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        const int error = errno;
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        done = converted.size() - inLeft;
        if (result != static_cast<std::size_t>(-1) || error == E2BIG)
            continue;
        // An invalid or a truncated character: its data bytes as Windows-1252.
        const std::size_t unit = done / converterUnit;
        out += Windows1252ToUtf8(data.substr(unit * dataUnit, dataUnit));
        done = (unit + 1) * converterUnit;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
}

// The length of the well-formed UTF-8 sequence that `s` starts with; 0 when it starts
// with none (an overlong form, a surrogate, a code point above U+10FFFF, a stray or
// missing continuation byte).
std::size_t Utf8SequenceLength(std::string_view s) {
    const auto at = [&](std::size_t i) -> unsigned char {
        return i < s.size() ? static_cast<unsigned char>(s[i]) : 0;
    };
    const unsigned char lead = at(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (at(1) < low || at(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (at(i) < 0x80 || at(i) > 0xBF)
            return 0;
    return length;
}

// Well-formed sequences copied, every other byte read as Windows-1252.
void CopyUtf8(std::string& out, std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t length = Utf8SequenceLength(bytes);
        if (length > 0)
            out += bytes.substr(0, length);
        else
            out += Windows1252ToUtf8(bytes.substr(0, 1));
        bytes.remove_prefix(length > 0 ? length : 1);
    }
}

constexpr char kEsc = 0x1B;

// The escape sequences that designate a set, with the register they fill.
struct Escape {
    std::string_view sequence; // after ESC
    bool g0;
    GraphicSet set;
};
constexpr Escape kEscapes[] = {
    {"(B", true, GraphicSet::Ascii},     {"(J", true, GraphicSet::Romaji},
    {")I", false, GraphicSet::Katakana}, {"$B", true, GraphicSet::JisX0208},
    {"$(D", true, GraphicSet::JisX0212}, {"$)C", false, GraphicSet::KsX1001},
    {"$)A", false, GraphicSet::Gb2312},  {"-A", false, GraphicSet::Latin1},
    {"-B", false, GraphicSet::Latin2},   {"-C", false, GraphicSet::Latin3},
    {"-D", false, GraphicSet::Latin4},   {"-L", false, GraphicSet::Cyrillic},
    {"-G", false, GraphicSet::Arabic},   {"-F", false, GraphicSet::Greek},
    {"-H", false, GraphicSet::Hebrew},   {"-M", false, GraphicSet::Latin5},
    {"-b", false, GraphicSet::Latin9},   {"-T", false, GraphicSet::Thai},
};

const Escape* MatchEscape(std::string_view afterEsc) {
    for (const Escape& e : kEscapes)
        if (afterEsc.starts_with(e.sequence))
            return &e;
    return nullptr;
}

// The defined terms. A set without code extensions is named "ISO_IR n", the same set
// with them "ISO 2022 IR n"; the double-byte sets exist only in the second form, and
// UTF-8, GB18030 and GBK only without extensions.
struct Term {
    std::string_view number;
    GraphicSet g0;
    GraphicSet g1;
    bool plain;    // "ISO_IR n" is defined
    bool extended; // "ISO 2022 IR n" is defined
};
constexpr Term kTerms[] = {
    {"6", GraphicSet::Ascii, GraphicSet::None, true, true},
    {"100", GraphicSet::Ascii, GraphicSet::Latin1, true, true},
    {"101", GraphicSet::Ascii, GraphicSet::Latin2, true, true},
    {"109", GraphicSet::Ascii, GraphicSet::Latin3, true, true},
    {"110", GraphicSet::Ascii, GraphicSet::Latin4, true, true},
    {"144", GraphicSet::Ascii, GraphicSet::Cyrillic, true, true},
    {"127", GraphicSet::Ascii, GraphicSet::Arabic, true, true},
    {"126", GraphicSet::Ascii, GraphicSet::Greek, true, true},
    {"138", GraphicSet::Ascii, GraphicSet::Hebrew, true, true},
    {"148", GraphicSet::Ascii, GraphicSet::Latin5, true, true},
    {"203", GraphicSet::Ascii, GraphicSet::Latin9, true, true},
    {"13", GraphicSet::Romaji, GraphicSet::Katakana, true, true},
    {"166", GraphicSet::Ascii, GraphicSet::Thai, true, true},
    {"87", GraphicSet::JisX0208, GraphicSet::None, false, true},
    {"159", GraphicSet::JisX0212, GraphicSet::None, false, true},
    {"149", GraphicSet::Ascii, GraphicSet::KsX1001, false, true},
    {"58", GraphicSet::Ascii, GraphicSet::Gb2312, false, true},
};

struct WholeTextSet {
    std::string_view term;
    const char* converter;
};
// UTF-8 has no converter: glibc's passes code points above U+10FFFF through, so the
// text is checked here instead.
constexpr WholeTextSet kWholeTextSets[] = {{"ISO_IR 192", nullptr}, {"GB18030", "GB18030"}, {"GBK", "GBK"}};

constexpr std::string_view kPlainPrefix = "ISO_IR ";
constexpr std::string_view kExtendedPrefix = "ISO 2022 IR ";

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\0'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.remove_suffix(1);
    return s;
}

const Term* FindTerm(std::string_view name) {
    bool extended = false;
    if (name.starts_with(kPlainPrefix))
        name.remove_prefix(kPlainPrefix.size());
    else if (name.starts_with(kExtendedPrefix)) {
        name.remove_prefix(kExtendedPrefix.size());
        extended = true;
    } else
        return nullptr;
    for (const Term& t : kTerms)
        if (t.number == name && (extended ? t.extended : t.plain))
            return &t;
    return nullptr;
}

const WholeTextSet* FindWholeTextSet(std::string_view name) {
    for (const WholeTextSet& s : kWholeTextSets)
        if (s.term == name)
            return &s;
    return nullptr;
}

struct Designation {
    GraphicSet g0 = GraphicSet::Ascii;
    GraphicSet g1 = GraphicSet::None;
};

// What a (0008,0005) value asks for.
struct Repertoire {
    enum class Kind { Windows1252, Iso2022, WholeText } kind = Kind::Windows1252;
    const char* converter = nullptr; // WholeText; none for UTF-8
    Designation initial;             // Iso2022
    bool escapes = false;            // Iso2022: escape sequences are read
};

Repertoire ParseCharset(std::string_view charset) {
    std::vector<std::string_view> terms;
    for (;;) {
        const auto cut = charset.find('\\');
        terms.push_back(Trimmed(charset.substr(0, cut)));
        if (cut == std::string_view::npos)
            break;
        charset.remove_prefix(cut + 1);
    }
    while (!terms.empty() && terms.back().empty())
        terms.pop_back();
    Repertoire r;
    if (terms.empty())
        return r;
    // UTF-8, GB18030 and GBK admit no code extensions: what follows them is ignored.
    if (const WholeTextSet* whole = FindWholeTextSet(terms.front())) {
        r.kind = Repertoire::Kind::WholeText;
        r.converter = whole->converter;
        return r;
    }
    r.escapes = terms.size() > 1 || terms.front().starts_with(kExtendedPrefix);
    const Term* first = FindTerm(terms.front());
    // An unknown set alone reads as Windows-1252; with extensions, the high bytes of
    // the initial state do.
    if (!first && !r.escapes)
        return r;
    r.kind = Repertoire::Kind::Iso2022;
    // The initial sets are single-byte ones. A double-byte set named first stands where
    // the reader dropped an empty first value: it is reached only through its escape.
    if (first && !IsDoubleByte(first->g0) && !IsDoubleByte(first->g1)) {
        r.initial.g0 = first->g0;
        r.initial.g1 = first->g1;
    }
    return r;
}

// Collects the output: plain characters directly, the others in a run of one set that
// goes to its converter in one call.
class CWriter {
public:
    void Plain(char c) {
        Flush();
        m_out += c;
    }
    void Windows1252(std::string_view bytes) {
        Flush();
        m_out += Windows1252ToUtf8(bytes);
    }
    void Character(GraphicSet set, std::string_view unit) {
        if (set != m_runSet)
            Flush();
        m_runSet = set;
        AppendConverterForm(m_run, set, unit);
        m_runData += unit;
    }
    std::string Finish() {
        Flush();
        return std::move(m_out);
    }

private:
    void Flush() {
        if (m_run.empty())
            return;
        Convert(m_out, ConverterName(m_runSet), m_run, ConverterUnit(m_runSet), m_runData,
                DataUnit(m_runSet));
        m_run.clear();
        m_runData.clear();
    }

    std::string m_out;
    GraphicSet m_runSet = GraphicSet::None;
    std::string m_run;
    std::string m_runData;
};

bool IsGraphic94(unsigned char c) {
    return c > 0x20 && c < 0x7F;
}
bool IsHighGraphic94(unsigned char c) {
    return c > 0xA0 && c < 0xFF;
}

// `delimiters` return the state to the initial designations where they stand in a
// single-byte G0 set; so do the control characters other than ESC, anywhere.
std::string DecodeIso2022(std::string_view bytes, const Repertoire& r, std::string_view delimiters) {
    CWriter writer;
    Designation d = r.initial;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        const unsigned char next = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        if (b == kEsc && r.escapes) {
            if (const Escape* e = MatchEscape(bytes.substr(i + 1))) {
                (e->g0 ? d.g0 : d.g1) = e->set;
                i += 1 + e->sequence.size();
                continue;
            }
        }
        if (b < 0x80) {
            if (IsDoubleByte(d.g0) && IsGraphic94(b)) {
                if (IsGraphic94(next)) {
                    writer.Character(d.g0, bytes.substr(i, 2));
                    i += 2;
                } else {
                    writer.Windows1252(bytes.substr(i, 1)); // half a character
                    ++i;
                }
                continue;
            }
            // JIS X 0201 romaji differs from ASCII only at 0x5C (yen), the value delimiter
            // here, and 0x7E (overline); writers designate it where they mean ASCII, so
            // it reads as ASCII.
            writer.Plain(static_cast<char>(b));
            if ((b < 0x20 && b != kEsc) ||
                (!IsDoubleByte(d.g0) && delimiters.find(static_cast<char>(b)) != std::string_view::npos))
                d = r.initial;
            ++i;
            continue;
        }
        // The high half, where G1 is invoked; 0x80 to 0x9F are never graphic there.
        const GraphicSet g1 = b < 0xA0 ? GraphicSet::None : d.g1;
        if (IsDoubleByte(g1)) {
            if (IsHighGraphic94(b) && IsHighGraphic94(next)) {
                writer.Character(g1, bytes.substr(i, 2));
                i += 2;
                continue;
            }
        } else if (g1 == GraphicSet::Katakana) {
            if (b <= 0xDF && b != 0xA0) {
                writer.Character(g1, bytes.substr(i, 1));
                ++i;
                continue;
            }
        } else if (g1 != GraphicSet::None) {
            writer.Character(g1, bytes.substr(i, 1));
            ++i;
            continue;
        }
        writer.Windows1252(bytes.substr(i, 1));
        ++i;
    }
    return writer.Finish();
}

std::string Decode(std::string_view bytes, std::string_view charset, std::string_view delimiters) {
    const Repertoire r = ParseCharset(charset);
    switch (r.kind) {
    case Repertoire::Kind::Windows1252:
        break;
    case Repertoire::Kind::WholeText: {
        // Stateless: a delimiter decodes to itself. GBK and GB18030 trail bytes can be
        // '\' or '^', so the text goes to the converter whole and nothing splits it first.
        std::string out;
        if (r.converter)
            Convert(out, r.converter, bytes, 1, bytes, 1);
        else
            CopyUtf8(out, bytes);
        return out;
    }
    case Repertoire::Kind::Iso2022:
        return DecodeIso2022(bytes, r, delimiters);
    }
    return Windows1252ToUtf8(bytes);
}

} // namespace

std::string DecodeText(std::string_view bytes, std::string_view charset) {
    return Decode(bytes, charset, "\\");
}

std::string DecodePersonName(std::string_view bytes, std::string_view charset) {
    return Decode(bytes, charset, "\\^=");
}

bool IsKnownCharacterSet(std::string_view term) {
    term = Trimmed(term);
    return FindTerm(term) != nullptr || FindWholeTextSet(term) != nullptr;
}

std::string GetSpecificCharacterSet(const CDicomTagStream& dataSet) {
    std::string charset;
    if (const auto* e = dynamic_cast<const CDicomTag_CS*>(dataSet.FindTag(MakeTag(0x0008, 0x0005))))
        for (std::size_t i = 0; i < e->Values().size(); ++i) {
            if (i)
                charset += '\\';
            charset += e->Values()[i];
        }
    return charset;
}

std::vector<std::string> SplitDecodedValues(std::string_view text) {
    std::vector<std::string> values;
    while (true) {
        const auto cut = text.find('\\');
        std::string_view piece = text.substr(0, cut);
        while (!piece.empty() && piece.front() == ' ')
            piece.remove_prefix(1);
        while (!piece.empty() && piece.back() == ' ')
            piece.remove_suffix(1);
        values.emplace_back(piece);
        if (cut == std::string_view::npos)
            return values;
        text.remove_prefix(cut + 1);
    }
}

} // namespace dcm
