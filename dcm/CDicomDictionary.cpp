#include "dcm/CDicomDictionary.h"

#include <array>
#include <cstring>
#include <limits>
#include <span>
#include <streambuf>
#include <string_view>

#include "dcm/Tag.h"
#include "resources/ResourceTable.h"

namespace dcm {

namespace {

constexpr std::size_t kLineBuffer = 1024; // a line holds at most 1023 characters
constexpr std::size_t kWordLimit = 100;   // a word of 100 characters or more does not fit its buffer
constexpr std::uint32_t kNoTagPart = 0x10000;

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsLower(char c) {
    return c >= 'a' && c <= 'z';
}

int HexValue(char c) {
    if (IsDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Scans a line the way "%x,%x %s %s %s" does, but refuses what would not fit:
// a group or element beyond four hexadecimal digits names no tag, and an
// over-long word would not fit the word buffers.
class CLineScanner {
public:
    explicit CLineScanner(std::string_view line) : m_rest(line) {}

    bool Hex(std::uint32_t& out) {
        SkipSpace();
        if (m_rest.size() > 2 && m_rest[0] == '0' && (m_rest[1] == 'x' || m_rest[1] == 'X') &&
            HexValue(m_rest[2]) >= 0)
            m_rest.remove_prefix(2);
        std::uint32_t value = 0;
        std::size_t digits = 0;
        while (digits < m_rest.size() && HexValue(m_rest[digits]) >= 0) {
            value = value * 16 + static_cast<std::uint32_t>(HexValue(m_rest[digits]));
            if (value >= kNoTagPart)
                return false;
            ++digits;
        }
        if (digits == 0)
            return false;
        m_rest.remove_prefix(digits);
        out = value;
        return true;
    }

    bool Literal(char c) {
        if (m_rest.empty() || m_rest.front() != c)
            return false;
        m_rest.remove_prefix(1);
        return true;
    }

    bool Word(std::string_view& out) {
        SkipSpace();
        std::size_t length = 0;
        while (length < m_rest.size() && !IsSpace(m_rest[length]))
            ++length;
        if (length == 0 || length >= kWordLimit)
            return false;
        out = m_rest.substr(0, length);
        m_rest.remove_prefix(length);
        return true;
    }

private:
    void SkipSpace() {
        while (!m_rest.empty() && IsSpace(m_rest.front()))
            m_rest.remove_prefix(1);
    }

    std::string_view m_rest;
};

// The leading decimal digits, as atoi reads them; saturates instead of overflowing.
std::int32_t LeadingNumber(std::string_view text) {
    std::int64_t value = 0;
    for (const char c : text) {
        if (!IsDigit(c))
            break;
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<std::int32_t>::max())
            return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(value);
}

// "xs", "ox", "up" and any other lowercase pseudo-VR mean the VR comes from the data.
std::uint16_t ParseVr(std::string_view word) {
    const char first = word[0];
    const char second = word.size() > 1 ? word[1] : '\0';
    if (first == 'n' && second == 'a')
        return vr::NA;
    if (IsLower(first) || IsLower(second))
        return vr::UN;
    return VrCode(first, second);
}

void ParseVm(std::string_view word, std::int32_t& vmMin, std::int32_t& vmMax) {
    vmMin = LeadingNumber(word);
    const std::size_t dash = word.find('-');
    if (dash == std::string_view::npos) {
        vmMax = vmMin;
        return;
    }
    const std::string_view upper = word.substr(dash + 1);
    vmMax = upper.find('n') != std::string_view::npos ? -1 : LeadingNumber(upper);
}

// An input buffer over bytes that stay owned by the caller.
class CMemoryStreamBuf : public std::streambuf {
public:
    explicit CMemoryStreamBuf(std::span<const std::uint8_t> bytes) {
        // The get area is only read: a streambuf without pbackfail never writes to it.
        char* begin = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
        setg(begin, begin, begin + bytes.size());
    }
};

std::uint32_t TagOf(const CDicomDictEntry& entry) {
    return entry.tag;
}

} // namespace

bool CDicomDictionary::Load(std::istream& in) {
    std::array<char, kLineBuffer> buffer{};
    for (;;) {
        // An over-long line sets failbit as well, and ends the loading like the end of the text.
        in.getline(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        if (in.fail())
            return true;
        std::string_view line(buffer.data(), std::strlen(buffer.data()));
        while (!line.empty() && IsSpace(line.front()))
            line.remove_prefix(1);
        if (line.empty() || line.front() == '#')
            continue;

        CLineScanner scan(line);
        std::uint32_t group = 0, element = 0;
        std::string_view vrWord, vmWord, name;
        if (!scan.Hex(group) || !scan.Literal(',') || !scan.Hex(element) || !scan.Word(vrWord) ||
            !scan.Word(vmWord) || !scan.Word(name))
            continue;

        CDicomDictEntry& entry = FindOrInsert((group << 16) | element);
        entry.vr = ParseVr(vrWord);
        ParseVm(vmWord, entry.vmMin, entry.vmMax);
        entry.name = name;
    }
}

const CDicomDictEntry* CDicomDictionary::Find(std::uint32_t tag) const {
    const TagSearchResult result = SearchSortedTags(std::span<const CDicomDictEntry>(m_entries), tag, TagOf);
    return result.found ? &m_entries[result.index] : nullptr;
}

CDicomDictEntry& CDicomDictionary::FindOrInsert(std::uint32_t tag) {
    const TagSearchResult result = SearchSortedTags(std::span<const CDicomDictEntry>(m_entries), tag, TagOf);
    if (result.found)
        return m_entries[result.index];
    if (m_entries.size() == m_entries.capacity())
        m_entries.reserve(m_entries.empty() ? 16 : m_entries.capacity() * 2);
    CDicomDictEntry blank;
    blank.tag = tag;
    return *m_entries.insert(m_entries.begin() + static_cast<std::ptrdiff_t>(result.index), std::move(blank));
}

bool LoadDictionaryResource(CDicomDictionary& dictionary, const pixra::CResourceTable& resources) {
    const auto bytes = resources.Find("DICTIONARY", 129);
    if (!bytes)
        return false;
    CMemoryStreamBuf buffer(*bytes);
    std::istream in(&buffer);
    return dictionary.Load(in);
}

const CDicomDictionary& BuiltinDictionary() {
    static const CDicomDictionary dictionary = [] {
        CDicomDictionary loaded;
        // The table is compiled in, so it is always there.
        (void)LoadDictionaryResource(loaded, pixra::CResourceTable::Builtin());
        return loaded;
    }();
    return dictionary;
}

} // namespace dcm
