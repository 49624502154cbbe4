#pragma once
// Compressed pixel data: a sequence of items (the first the Basic Offset Table, then
// the fragments of the codestreams) ended by a sequence delimiter, and the frames cut
// from those fragments. Fragments stay byte ranges of the file until a frame is
// decoded, so reading a compressed file copies none of its pixel data.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "dcm/CDicomTag.h"

namespace dcm {

class CFileBuffer;

// A stretch of bytes of the parsed buffer.
struct CByteRange {
    std::size_t offset = 0;
    std::size_t length = 0;
    bool operator==(const CByteRange&) const = default;
};

struct CEncapsulatedItems {
    std::vector<std::uint32_t> basicOffsets;
    // The value of each fragment item.
    std::vector<CByteRange> fragments;
    // Where each fragment item's tag is, counted from the first fragment item's tag:
    // the unit of both offset tables.
    std::vector<std::uint64_t> itemPositions;
    // Just past the sequence delimiter.
    std::size_t end = 0;
};

// The items from `start` (the first item's tag) to the sequence delimiter. Every
// length is checked against the bytes before it is used: one running past the end
// throws "EOF", a tag other than an item or the delimiter throws too.
CEncapsulatedItems ParseEncapsulatedItems(std::span<const std::uint8_t> bytes, std::size_t start);

// A frame as the ranges it is made of, in order (one range when it is one fragment).
using CFrameRanges = std::vector<CByteRange>;

// The frames, by the first rule that applies: the extended offset table (offsets and
// lengths, when present); a non-empty basic offset table; one frame takes every
// fragment; as many fragments as frames, one each; else a new frame at each fragment
// that starts a codestream (JPEG FFD8, JPEG 2000 FF4F) or follows one that ended
// (FFD9, a pad byte after it allowed). A table that points between items or past the
// end, or fragments that do not make `frameCount` frames, throw.
std::vector<CFrameRanges> SplitFrames(std::span<const std::uint8_t> bytes, const CEncapsulatedItems& items,
                                      std::span<const std::uint64_t> extendedOffsets,
                                      std::span<const std::uint64_t> extendedLengths, std::size_t frameCount);

// The pixel data element of undefined length. It keeps the file's buffer and the
// positions of its fragments in it.
class CDicomEncapsulatedTag : public CDicomTag {
public:
    using CDicomTag::CDicomTag;
    void Read(CDicomIStream& in, const CDicomDictionary& dictionary, const CDicomTagFactory& factory,
              CDicomTagStream* owner, unsigned flags) override;
    std::int32_t GetMultiplicity() const override { return m_items.fragments.empty() ? 0 : 1; }

    const CEncapsulatedItems& Items() const { return m_items; }
    // The buffer the fragments' offsets count in.
    std::span<const std::uint8_t> Bytes() const;
    const std::shared_ptr<const CFileBuffer>& Buffer() const { return m_buffer; }

protected:
    void PrintValue(std::ostream& out) const override;

private:
    std::shared_ptr<const CFileBuffer> m_buffer;
    CEncapsulatedItems m_items;
};

// The bytes of one frame: a view of the file when it is one range, else the ranges
// joined into `scratch`.
std::span<const std::uint8_t> FrameBytes(std::span<const std::uint8_t> bytes, const CFrameRanges& frame,
                                         std::vector<std::uint8_t>& scratch);

} // namespace dcm
