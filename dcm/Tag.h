#pragma once
// Tags, VR codes and the search of a sorted tag array, shared by the dictionary
// and by every data set.

#include <cstddef>
#include <cstdint>
#include <span>

namespace dcm {

// Group in the high half, element in the low half; ordered as unsigned numbers.
constexpr std::uint32_t MakeTag(std::uint16_t group, std::uint16_t element) {
    return (std::uint32_t{group} << 16) | element;
}
constexpr std::uint16_t TagGroup(std::uint32_t tag) {
    return static_cast<std::uint16_t>(tag >> 16);
}
constexpr std::uint16_t TagElement(std::uint32_t tag) {
    return static_cast<std::uint16_t>(tag & 0xFFFF);
}

// A VR code holds the two VR characters, the first in the high byte ("DS" is 0x4453).
constexpr std::uint16_t VrCode(char first, char second) {
    return static_cast<std::uint16_t>((static_cast<unsigned char>(first) << 8) |
                                      static_cast<unsigned char>(second));
}

namespace vr {
constexpr std::uint16_t AE = VrCode('A', 'E'), AS = VrCode('A', 'S'), AT = VrCode('A', 'T'),
                        CS = VrCode('C', 'S'), DA = VrCode('D', 'A'), DS = VrCode('D', 'S'),
                        DT = VrCode('D', 'T'), FD = VrCode('F', 'D'), FL = VrCode('F', 'L'),
                        IS = VrCode('I', 'S'), LO = VrCode('L', 'O'), LT = VrCode('L', 'T'),
                        OB = VrCode('O', 'B'), OW = VrCode('O', 'W'), PN = VrCode('P', 'N'),
                        SH = VrCode('S', 'H'), SL = VrCode('S', 'L'), SQ = VrCode('S', 'Q'),
                        SS = VrCode('S', 'S'), ST = VrCode('S', 'T'), TM = VrCode('T', 'M'),
                        UI = VrCode('U', 'I'), UL = VrCode('U', 'L'), UN = VrCode('U', 'N'),
                        US = VrCode('U', 'S'), UT = VrCode('U', 'T');
// 64-bit binary VRs (32-bit lengths), as the extended offset table uses: read as bytes
// or skipped.
constexpr std::uint16_t OV = VrCode('O', 'V'), SV = VrCode('S', 'V'), UV = VrCode('U', 'V');
// Items and delimiters carry no VR.
constexpr std::uint16_t NA = VrCode('n', 'a');
// An element header that carried no VR bytes.
constexpr std::uint16_t None = VrCode('-', '-');
constexpr std::uint16_t Unknown = VrCode('?', '?');
} // namespace vr

namespace tags {
constexpr std::uint32_t Item = MakeTag(0xFFFE, 0xE000);
constexpr std::uint32_t ItemDelimitation = MakeTag(0xFFFE, 0xE00D);
constexpr std::uint32_t SequenceDelimitation = MakeTag(0xFFFE, 0xE0DD);
constexpr std::uint32_t TransferSyntaxUID = MakeTag(0x0002, 0x0010);
constexpr std::uint32_t PixelData = MakeTag(0x7FE0, 0x0010);
constexpr std::uint32_t ExtendedOffsetTable = MakeTag(0x7FE0, 0x0001);
constexpr std::uint32_t ExtendedOffsetTableLengths = MakeTag(0x7FE0, 0x0002);
} // namespace tags

struct TagSearchResult {
    bool found = false;
    std::size_t index = 0; // the entry's index, or where the key would be inserted
    bool operator==(const TagSearchResult&) const = default;
};

// Checks the last and then the first entry before bisecting, so that appending
// tags in ascending order costs one comparison each.
template <class Entry, class TagOf>
TagSearchResult SearchSortedTags(std::span<const Entry> entries, std::uint32_t key, TagOf tagOf) {
    const std::size_t n = entries.size();
    if (n == 0)
        return {false, 0};
    if (n == 1) {
        const std::uint32_t t = tagOf(entries[0]);
        if (t == key)
            return {true, 0};
        return {false, key > t ? std::size_t{1} : std::size_t{0}};
    }
    const std::uint32_t last = tagOf(entries[n - 1]);
    if (key == last)
        return {true, n - 1};
    if (key > last)
        return {false, n};
    const std::uint32_t first = tagOf(entries[0]);
    if (key == first)
        return {true, 0};
    if (key < first)
        return {false, 0};
    std::size_t lo = 0, hi = n - 1;
    while (lo < hi - 1) {
        const std::size_t mid = (lo + hi) / 2;
        const std::uint32_t t = tagOf(entries[mid]);
        if (t == key)
            return {true, mid};
        if (t < key)
            lo = mid;
        else
            hi = mid;
    }
    return {false, hi};
}

} // namespace dcm
