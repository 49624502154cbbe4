#pragma once
// Walking a data set with its sequences, and the private creators of private elements:
// what an element dump and the properties list share.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace dcm {

class CDicomTag;
class CDicomTagStream;

// A private element: an odd group other than 0001, 0003, 0005, 0007 and FFFF.
constexpr bool IsPrivateTag(std::uint32_t tag) {
    const auto group = static_cast<std::uint16_t>(tag >> 16);
    return (group & 1) != 0 && group > 0x0007 && group != 0xFFFF;
}
// A private creator reserves the block (gggg,xx00-xxFF) with the element (gggg,00xx).
constexpr bool IsPrivateCreatorTag(std::uint32_t tag) {
    const auto element = static_cast<std::uint16_t>(tag & 0xFFFF);
    return IsPrivateTag(tag) && element >= 0x0010 && element <= 0x00FF;
}
// The creator element that reserves a private element's block; 0 for a private creator
// itself and for elements no block holds ((gggg,0001-000F)).
constexpr std::uint32_t PrivateCreatorTagOf(std::uint32_t tag) {
    const auto element = static_cast<std::uint16_t>(tag & 0xFFFF);
    if (!IsPrivateTag(tag) || element < 0x1000)
        return 0;
    return (tag & 0xFFFF0000u) | (element >> 8);
}

// The text of a private creator element: an LO value, or in implicit VR files (where the
// dictionary does not know private creators) the same text arriving as UN bytes. None
// for other elements, an empty value or bytes that are no LO text.
std::optional<std::string_view> PrivateCreatorText(const CDicomTag* element);
// The creator of the block a private element of `dataSet` belongs to; none when the
// element is no private one in a block or the data set lacks its creator.
std::optional<std::string_view> PrivateCreatorOf(const CDicomTagStream& dataSet, std::uint32_t tag);

// What the walk meets, in data-set order: each element, and after a sequence element
// each of its items (numbered from 1) followed by that item's elements, one level deeper.
struct CWalkStep {
    const CDicomTagStream* dataSet = nullptr; // the data set that holds the element
    std::uint32_t tag = 0;                    // the element's tag; the item tag for an item
    const CDicomTag* element = nullptr;       // the element, or the item
    int depth = 0;                            // 0 for the top level; items and their elements deeper
    int item = 0;                             // for an item its number, else 0
};

// Calls `visit` for every element and item. When `visit` answers false for a sequence,
// its items are skipped.
void WalkDataSet(const CDicomTagStream& dataSet, const std::function<bool(const CWalkStep&)>& visit);

} // namespace dcm
