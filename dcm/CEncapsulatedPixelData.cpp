/*
 * Parses and splits encapsulated pixel data held in a file buffer. ParseEncapsulatedItems walks
 * item headers from a start offset up to the sequence delimiter, storing the basic offset table,
 * each fragment's byte range, and each fragment item's position relative to the first fragment
 * item. SplitFrames groups the fragments into frames from the extended offset table if given, else
 * the basic table, else from counts and codestream markers. FrameBytes yields one frame's bytes,
 * and CDicomEncapsulatedTag::Read runs the parse over the shared buffer and skips the stream past
 * the delimiter.
 */
#include "dcm/CEncapsulatedPixelData.h"

#include <algorithm>
#include <ostream>

#include "dcm/CDicomException.h"
#include "dcm/CDicomStream.h"
#include "dcm/Tag.h"

namespace dcm {

namespace {

// Group and element of 16 bits each, then a 32-bit length.
constexpr std::size_t kItemHeader = 8;

// Encapsulated pixel data is little endian whatever the platform.
std::uint16_t Le16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t Le32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t{Le16(b, at)} | (std::uint32_t{Le16(b, at + 2)} << 16);
}

bool StartsCodestream(std::span<const std::uint8_t> b) {
    // FF D8 opens a JPEG codestream and FF 4F a JPEG 2000 one.
    return b.size() >= 2 && b[0] == 0xFF && (b[1] == 0xD8 || b[1] == 0x4F);
}

// JPEG's EOI and JPEG 2000's EOC are the same two bytes; some writers pad an odd
// codestream with one zero byte after them.
bool EndsCodestream(std::span<const std::uint8_t> b) {
    // Requiring three bytes keeps a bare two-byte FF D9 from being trimmed.
    if (b.size() >= 3 && b.back() == 0x00)
        b = b.first(b.size() - 1);
    return b.size() >= 2 && b[b.size() - 2] == 0xFF && b[b.size() - 1] == 0xD9;
}

} // namespace

CEncapsulatedItems ParseEncapsulatedItems(std::span<const std::uint8_t> bytes, std::size_t start) {
    CEncapsulatedItems items;
    std::size_t at = start;
    bool offsetTableRead = false;
    std::size_t firstFragmentItem = 0;
    for (;;) {
        // Testing at > size first keeps the subtraction from wrapping.
        if (at > bytes.size() || bytes.size() - at < kItemHeader)
            throw CDicomException_EOF();
        const std::uint32_t tag = MakeTag(Le16(bytes, at), Le16(bytes, at + 2));
        const std::uint32_t length = Le32(bytes, at + 4);
        const std::size_t itemStart = at;
        at += kItemHeader;
        // The delimiter's length field is ignored; end points just past its 8-byte header.
        if (tag == tags::SequenceDelimitation) {
            items.end = at;
            return items;
        }
        if (tag != tags::Item)
            throw CDicomException(msg::kBadPixelItem);
        // Comparing with the remaining byte count avoids overflow in at + length.
        if (length == kUndefinedLength || bytes.size() - at < length)
            throw CDicomException_EOF();
        // The first item is the basic offset table, possibly empty. Its end marks the first
        // fragment item, the point the table's offsets are measured from.
        if (!offsetTableRead) {
            if (length % 4 != 0)
                throw CDicomException(msg::kBadOffsetTable);
            items.basicOffsets.resize(length / 4);
            for (std::size_t i = 0; i < items.basicOffsets.size(); ++i)
                items.basicOffsets[i] = Le32(bytes, at + 4 * i);
            offsetTableRead = true;
            firstFragmentItem = at + length;
        } else {
            // An odd length is not valid, but the value is still what the length says.
            items.itemPositions.push_back(itemStart - firstFragmentItem);
            items.fragments.push_back({at, length});
        }
        at += length;
    }
}

std::vector<CFrameRanges> SplitFrames(std::span<const std::uint8_t> bytes, const CEncapsulatedItems& items,
                                      std::span<const std::uint64_t> extendedOffsets,
                                      std::span<const std::uint64_t> extendedLengths,
                                      std::size_t frameCount) {
    const auto& fragments = items.fragments;
    if (frameCount == 0)
        throw CDicomException(msg::kFramesNotFound);
    // The fragment whose item starts exactly at `position`.
    const auto fragmentAt = [&](std::uint64_t position) {
        // Positions are pushed in walk order, so they ascend and lower_bound applies; an offset
        // that hits no item start fails.
        const auto it = std::lower_bound(items.itemPositions.begin(), items.itemPositions.end(), position);
        if (it == items.itemPositions.end() || *it != position)
            throw CDicomException(msg::kBadOffsetTable);
        return static_cast<std::size_t>(it - items.itemPositions.begin());
    };
    const auto whole = [&](std::size_t first, std::size_t last) {
        CFrameRanges frame;
        for (std::size_t f = first; f < last; ++f)
            frame.push_back(fragments[f]);
        return frame;
    };
    std::vector<CFrameRanges> frames;

    // Each extended offset finds a frame's first fragment, and its length is consumed fragment by
    // fragment, so the last range may be partial: 1500 over fragments of 1000 and 1000 gives
    // ranges of 1000 and 500.
    if (!extendedOffsets.empty() || !extendedLengths.empty()) {
        if (extendedOffsets.size() != frameCount || extendedLengths.size() != frameCount)
            throw CDicomException(msg::kBadOffsetTable);
        for (std::size_t i = 0; i < frameCount; ++i) {
            std::size_t f = fragmentAt(extendedOffsets[i]);
            std::uint64_t left = extendedLengths[i];
            CFrameRanges frame;
            while (left > 0) {
                if (f >= fragments.size())
                    throw CDicomException(msg::kBadOffsetTable);
                const std::size_t take =
                    static_cast<std::size_t>(std::min<std::uint64_t>(left, fragments[f].length));
                frame.push_back({fragments[f].offset, take});
                left -= take;
                ++f;
            }
            frames.push_back(std::move(frame));
        }
        return frames;
    }

    // Each frame runs from its first fragment up to the next frame's first, the last to the end;
    // first fragments must strictly increase.
    if (!items.basicOffsets.empty()) {
        if (items.basicOffsets.size() != frameCount)
            throw CDicomException(msg::kBadOffsetTable);
        std::vector<std::size_t> firsts;
        for (const std::uint32_t offset : items.basicOffsets) {
            const std::size_t f = fragmentAt(offset);
            if (!firsts.empty() && f <= firsts.back())
                throw CDicomException(msg::kBadOffsetTable);
            firsts.push_back(f);
        }
        for (std::size_t i = 0; i < firsts.size(); ++i)
            frames.push_back(whole(firsts[i], i + 1 < firsts.size() ? firsts[i + 1] : fragments.size()));
        return frames;
    }

    if (fragments.empty())
        throw CDicomException(msg::kFramesNotFound);
    if (frameCount == 1)
        return {whole(0, fragments.size())};
    // With as many fragments as frames, each fragment is one frame.
    if (fragments.size() == frameCount) {
        for (std::size_t f = 0; f < fragments.size(); ++f)
            frames.push_back({fragments[f]});
        return frames;
    }

    // A frame starts at the first fragment, after a fragment that ended a codestream, or at a
    // fragment that starts one; the resulting count must equal frameCount.
    bool ended = true;
    for (const CByteRange& fragment : fragments) {
        const auto value = bytes.subspan(fragment.offset, fragment.length);
        if (frames.empty() || ended || StartsCodestream(value))
            frames.emplace_back();
        frames.back().push_back(fragment);
        ended = EndsCodestream(value);
    }
    if (frames.size() != frameCount)
        throw CDicomException(msg::kFramesNotFound);
    return frames;
}

std::span<const std::uint8_t> FrameBytes(std::span<const std::uint8_t> bytes, const CFrameRanges& frame,
                                         std::vector<std::uint8_t>& scratch) {
    // A single range is a view into bytes with no copy; otherwise the span refers to scratch and
    // lasts only until scratch changes.
    if (frame.size() == 1)
        return bytes.subspan(frame.front().offset, frame.front().length);
    scratch.clear();
    for (const CByteRange& range : frame) {
        const auto part = bytes.subspan(range.offset, range.length);
        scratch.insert(scratch.end(), part.begin(), part.end());
    }
    return scratch;
}

void CDicomEncapsulatedTag::Read(CDicomIStream& in, const CDicomDictionary&, const CDicomTagFactory&,
                                 CDicomTagStream*, unsigned) {
    // Only a file stream exposes the whole buffer and position the parse needs; any other stream
    // is rejected.
    auto* file = dynamic_cast<CDicomIFStream*>(&in);
    if (!file)
        throw CDicomException(msg::kUnknownSyntax);
    // Holding the buffer keeps the fragment offsets, which index the whole buffer, valid after the
    // read.
    m_buffer = file->Buffer();
    m_items = ParseEncapsulatedItems(Bytes(), file->Position());
    // Moves the stream past every item and the delimiter.
    in.Skip(static_cast<std::uint32_t>(m_items.end - file->Position()));
}

std::span<const std::uint8_t> CDicomEncapsulatedTag::Bytes() const {
    if (!m_buffer)
        return {};
    return {m_buffer->Bytes(), m_buffer->Size()};
}

void CDicomEncapsulatedTag::PrintValue(std::ostream& out) const {
    out << "<encapsulated data: " << m_items.fragments.size() << " fragments>";
}

} // namespace dcm
