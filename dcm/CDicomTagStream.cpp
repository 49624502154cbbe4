/*
 * Parses a DICOM file into a set of elements kept sorted by tag. ReadBuffer wraps the buffer in a
 * stream; ReadWhole reads the meta group with ReadGroup (explicit VR little endian, after the
 * 128-byte preamble and "DICM"), takes flags from its transfer syntax UID and reads the rest with
 * ReadDataSet, first inflating it for the deflated syntax. Each header goes through the factory,
 * the element reads its own value and is inserted, and sequence elements call back into
 * ReadSequence, which fills each item's own data set. Errors travel as CDicomException, and
 * ReadBuffer turns them into false and a message.
 */
#include "dcm/CDicomTagStream.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

#include "dcm/CDicomBinaryTags.h"
#include "dcm/CDicomDictionary.h"
#include "dcm/CDicomException.h"
#include "dcm/CDicomSequence.h"
#include "dcm/CDicomStream.h"
#include "dcm/CDicomTagFactory.h"
#include "dcm/CDicomTextTags.h"
#include "dcm/Inflate.h"
#include "dcm/Tag.h"

namespace dcm {

namespace {

constexpr char kNoTransferSyntax[] = "no transfer syntax in group";

// Key extractor for SearchSortedTags over the (tag, element) pairs.
auto TagOfPair = [](const std::pair<std::uint32_t, std::unique_ptr<CDicomTag>>& p) { return p.first; };

constexpr char kDeflatedSyntax[] = "1.2.840.10008.1.2.1.99";

// Compressed pixel data the viewer decodes; the rest of such a file is explicit VR
// little endian.
constexpr std::string_view kEncapsulatedSyntaxes[] = {
    "1.2.840.10008.1.2.4.50",  "1.2.840.10008.1.2.4.51",  "1.2.840.10008.1.2.4.57",  "1.2.840.10008.1.2.4.70",
    "1.2.840.10008.1.2.4.80",  "1.2.840.10008.1.2.4.81",  "1.2.840.10008.1.2.4.90",  "1.2.840.10008.1.2.4.91",
    "1.2.840.10008.1.2.4.201", "1.2.840.10008.1.2.4.202", "1.2.840.10008.1.2.4.203", "1.2.840.10008.1.2.5",
};

// The deflated syntax and every listed encapsulated syntax read as explicit little endian; any UID
// not matched here throws.
unsigned FlagsForSyntax(const std::string& uid) {
    if (uid == "1.2.840.10008.1.2")
        return kImplicitLittleEndian;
    if (uid == "1.2.840.10008.1.2.1" || uid == kDeflatedSyntax)
        return kExplicitLittleEndian;
    if (uid == "1.2.840.10008.1.2.2")
        return kExplicitBigEndian;
    if (std::find(std::begin(kEncapsulatedSyntaxes), std::end(kEncapsulatedSyntaxes), uid) !=
        std::end(kEncapsulatedSyntaxes))
        return kExplicitLittleEndian;
    throw CDicomException(msg::kUnknownSyntax);
}

// Tag of a header; a clean end of the data (even in the middle of these four bytes)
// answers true.
bool ReadTag(CDicomIStream& in, DicomTagHeader& header) {
    // Only the EOF exception is caught; any other error still propagates.
    try {
        const std::uint16_t group = in.ReadUInt16();
        const std::uint16_t element = in.ReadUInt16();
        header.tag = MakeTag(group, element);
        return false;
    } catch (const CDicomException_EOF&) {
        return true;
    }
}

std::uint16_t ReadVRBytes(CDicomIStream& in) {
    // Three chars because ReadChars writes a NUL after the two it reads.
    char vrChars[3];
    in.ReadChars(vrChars, 2);
    return VrCode(vrChars[0], vrChars[1]);
}

// VRs whose explicit header has two reserved zero bytes and then a 32-bit length.
bool HasLongLength(std::uint16_t code) {
    return code == vr::OB || code == vr::OW || code == vr::SQ || code == vr::UN || code == vr::UT ||
           code == vr::OV || code == vr::SV || code == vr::UV;
}

// VRs whose explicit header has a 16-bit length straight after the VR; vr::Unknown is counted
// among them.
bool HasShortLength(std::uint16_t code) {
    switch (code) {
    case vr::AE:
    case vr::AS:
    case vr::AT:
    case vr::CS:
    case vr::DA:
    case vr::DS:
    case vr::DT:
    case vr::FD:
    case vr::FL:
    case vr::IS:
    case vr::LO:
    case vr::LT:
    case vr::PN:
    case vr::SH:
    case vr::SL:
    case vr::SS:
    case vr::ST:
    case vr::TM:
    case vr::UI:
    case vr::UL:
    case vr::US:
    case vr::Unknown:
        return true;
    default:
        return false;
    }
}

bool ReadHeader(CDicomIStream& in, const CDicomDictionary& dictionary, DicomTagHeader& header,
                unsigned flags) {
    // The flags choose only the header layout; byte order has already been set on the stream.
    return IsExplicitVR(flags) ? CDicomTagStream::ReadExplicitHeader(in, dictionary, header)
                               : CDicomTagStream::ReadImplicitHeader(in, dictionary, header);
}

// Skips a value no class was found for; an undefined length cannot be skipped.
void SkipValue(CDicomIStream& in, std::uint32_t length) {
    // An undefined length gives no byte count to skip, so it ends the read as EOF.
    if (length == kUndefinedLength)
        throw CDicomException_EOF();
    in.Skip(length);
}

// Counts sequence nesting on the stream while one ReadSequence call runs; the destructor lowers
// the count on a normal return and when an exception unwinds.
struct DepthGuard {
    explicit DepthGuard(CDicomIStream& in) : m_in(in) {
        // The count is raised before the test, so depth kMaxSequenceDepth is allowed and one level
        // deeper throws.
        if (++m_in.sequenceDepth > CDicomTagStream::kMaxSequenceDepth)
            throw CDicomException(msg::kNestingTooDeep);
    }
    ~DepthGuard() { --m_in.sequenceDepth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
    CDicomIStream& m_in;
};

} // namespace

// The default reserve is sized for a whole file; items pass a smaller one.
CDicomTagStream::CDicomTagStream() : CDicomTagStream(128) {}

CDicomTagStream::CDicomTagStream(std::size_t expectedElements) {
    // Only reserves; the set starts empty.
    m_elements.reserve(expectedElements);
}

CDicomTagStream::~CDicomTagStream() = default;

void CDicomTagStream::Insert(std::uint32_t tag, std::unique_ptr<CDicomTag> element) {
    // Keeps the vector sorted by tag: a new tag goes in at its place, and a repeated tag replaces
    // the earlier element, so the last one read wins.
    const auto at = SearchSortedTags(
        std::span<const std::pair<std::uint32_t, std::unique_ptr<CDicomTag>>>(m_elements), tag, TagOfPair);
    if (at.found)
        m_elements[at.index].second = std::move(element);
    else
        m_elements.insert(m_elements.begin() + static_cast<std::ptrdiff_t>(at.index),
                          {tag, std::move(element)});
}

const CDicomTag* CDicomTagStream::FindTag(std::uint32_t tag) const {
    const auto at = SearchSortedTags(
        std::span<const std::pair<std::uint32_t, std::unique_ptr<CDicomTag>>>(m_elements), tag, TagOfPair);
    // Null when the tag is absent.
    return at.found ? m_elements[at.index].second.get() : nullptr;
}

bool CDicomTagStream::Read(const std::filesystem::path& path, const CDicomDictionary& dictionary,
                           const CDicomTagFactory* factory, std::string* failure) {
    auto buffer = CFileBuffer::FromFile(path);
    if (!buffer) {
        // A file that cannot be loaded clears the message instead of setting one, unlike a parse
        // failure.
        if (failure)
            failure->clear();
        return false;
    }
    return ReadBuffer(std::move(buffer), dictionary, factory, failure);
}

bool CDicomTagStream::ReadBuffer(std::shared_ptr<const CFileBuffer> buffer,
                                 const CDicomDictionary& dictionary, const CDicomTagFactory* factory,
                                 std::string* failure) {
    // Serves when the caller passes no factory; it lives on the stack for the whole read.
    const CDicomTagFactory plainFactory;
    CDicomIFStream in(std::move(buffer));
    try {
        ReadWhole(in, dictionary, factory ? *factory : plainFactory);
        return true;
    } catch (const CDicomException& e) {
        if (failure)
            *failure = e.Message();
        return false;
    }
}

void CDicomTagStream::ReadWhole(CDicomIStream& in, const CDicomDictionary& dictionary,
                                const CDicomTagFactory& factory) {
    ReadGroup(in, dictionary, factory);
    // Set as soon as the meta group is read, even if the syntax checks below throw.
    m_metaRead = true;
    const CDicomTag* syntaxElement = FindTag(tags::TransferSyntaxUID);
    if (!syntaxElement)
        throw CDicomException(kNoTransferSyntax);
    const auto* syntax = dynamic_cast<const CDicomTag_UI*>(syntaxElement);
    // A UID element of another class, or with other than one value, is refused.
    if (!syntax || syntax->GetMultiplicity() != 1)
        throw CDicomException(msg::kGroupMultiplicity);
    const std::string& uid = syntax->Values().front();
    const unsigned flags = FlagsForSyntax(uid);
    auto* file = dynamic_cast<CDicomIFStream*>(&in);
    // Inflating needs the in-memory stream to reach the remaining bytes; with any other stream the
    // deflated syntax is read as plain explicit little endian.
    if (uid == kDeflatedSyntax && file) {
        // The data set after the meta group is one raw deflate stream: it is inflated
        // whole (up to a bound) and read from memory like any other.
        CDicomIFStream inflated(
            InflateDataSet(std::span(file->Buffer()->Bytes() + file->Position(), file->Remaining())));
        // ReadDataSet sets bigEndian on the inflated stream from the flags.
        ReadDataSet(inflated, dictionary, factory, flags);
        return;
    }
    ReadDataSet(in, dictionary, factory, flags);
}

bool CDicomTagStream::ReadExplicitHeader(CDicomIStream& in, const CDicomDictionary& dictionary,
                                         DicomTagHeader& header) {
    if (ReadTag(in, header))
        return true;
    // Unknown tags take their VR from the file, NA tags carry no VR bytes, and known tags must
    // match the file's VR unless the dictionary says UN.
    const CDicomDictEntry* entry = dictionary.Find(header.tag);
    if (!entry) {
        header.vr = ReadVRBytes(in);
    } else if (entry->vr == vr::NA) {
        // No VR bytes are read for such tags, and a 32-bit length follows the tag directly.
        header.vr = vr::None;
    } else {
        header.vr = ReadVRBytes(in);
        if (entry->vr != vr::UN && header.vr != entry->vr)
            throw CDicomException(msg::kInvalidVR);
    }
    // For OB the header is tag, "OB", two zero bytes and a 4-byte length, 12 bytes in all; for US
    // it is tag, "US" and a 2-byte length, 8 bytes.
    if (HasLongLength(header.vr)) {
        if (in.ReadUInt16() != 0)
            throw CDicomException(msg::kNoZeroAfterVR);
        header.length = in.ReadUInt32();
    } else if (header.vr == vr::None) {
        header.length = in.ReadUInt32();
    } else if (HasShortLength(header.vr)) {
        header.length = in.ReadUInt16();
    } else {
        // A VR that is neither long nor short throws.
        throw CDicomException(msg::kInvalidVR);
    }
    return false;
}

bool CDicomTagStream::ReadImplicitHeader(CDicomIStream& in, const CDicomDictionary& dictionary,
                                         DicomTagHeader& header) {
    if (ReadTag(in, header))
        return true;
    const CDicomDictEntry* entry = dictionary.Find(header.tag);
    // Implicit VR: the VR comes from the dictionary, UN for unknown tags, and the length is always
    // 32 bits.
    header.vr = entry ? entry->vr : vr::UN;
    header.length = in.ReadUInt32();
    return false;
}

void CDicomTagStream::ReadGroup(CDicomIStream& in, const CDicomDictionary& dictionary,
                                const CDicomTagFactory& factory) {
    constexpr std::uint16_t group = 0x0002;
    constexpr unsigned flags = kExplicitLittleEndian;
    // The meta group is little endian whatever the data set uses.
    in.bigEndian = false;
    // Skipping the preamble throws EOF on a file shorter than 128 bytes.
    in.Skip(128);
    char prefix[5];
    in.ReadChars(prefix, 4);
    if (std::memcmp(prefix, "DICM", 4) != 0)
        throw CDicomException(msg::kNoDICM);
    // Until a group length element is read, end is the largest value, and the loop goes on until a
    // header of another group throws below.
    std::uint32_t end = 0xFFFFFFFF;
    std::uint32_t last = 0;
    if (in.Tell() == 0xFFFFFFFF)
        return;
    do {
        DicomTagHeader header;
        if (ReadHeader(in, dictionary, header, flags))
            throw CDicomException_EOF();
        if (TagGroup(header.tag) != group)
            throw CDicomException(msg::kEndOfGroup);
        // Tags must rise strictly; a repeated tag throws too.
        if (header.tag <= last)
            throw CDicomException(msg::kOutOfOrder);
        auto element = factory.Create(header, this);
        if (!element) {
            SkipValue(in, header.length);
            // A skipped element does not move `last`, and the loop condition is still tested.
            continue;
        }
        element->Read(in, dictionary, factory, this, flags);
        const CDicomTag* inserted = element.get();
        Insert(header.tag, std::move(element));
        last = header.tag;
        if (TagElement(header.tag) == 0x0000) {
            const auto* length = dynamic_cast<const CDicomTag_UL*>(inserted);
            if (!length)
                throw CDicomException(msg::kGroupVR);
            if (length->GetMultiplicity() != 1)
                throw CDicomException(msg::kGroupMultiplicity);
            // Counts from the end of the length's own value: after the preamble, "DICM" and this
            // 12-byte element the position is 144, so a value of 200 ends the group at 344.
            end = in.Tell() + length->Values().front();
        }
    } while (in.Tell() < end);
}

bool CDicomTagStream::ReadDataSet(CDicomIStream& in, const CDicomDictionary& dictionary,
                                  const CDicomTagFactory& factory, unsigned flags) {
    // Only the explicit big endian flag has neither bit 1 nor bit 4 set, so it alone turns
    // swapping on.
    in.bigEndian = IsBigEndian(flags);
    for (;;) {
        DicomTagHeader header;
        // A clean end of the data between elements is the normal way out, returning true; any
        // other exit is a throw.
        if (ReadHeader(in, dictionary, header, flags))
            return true;
        // Top-level elements get this set as their owner.
        auto element = factory.Create(header, this);
        if (!element) {
            SkipValue(in, header.length);
            continue;
        }
        element->Read(in, dictionary, factory, this, flags);
        Insert(header.tag, std::move(element));
    }
}

void CDicomTagStream::ReadSequence(CDicomTag_SQ& sequence, CDicomIStream& in,
                                   const CDicomDictionary& dictionary, const CDicomTagFactory& factory,
                                   unsigned flags) {
    // The guard comes first, so each way out, including a throw, restores the depth.
    const DepthGuard depth(in);
    const std::uint32_t length = sequence.Length();
    // A 64-bit sum, so a defined length near 4 GiB cannot wrap around to a small end.
    const std::uint64_t end = std::uint64_t{in.Tell()} + length;
    if (length != kUndefinedLength)
        in.Require(length);
    CDicomTag_SQItem* current = nullptr;
    // An undefined length reads until a sequence delimiter; a defined one until the position
    // reaches end.
    while (length == kUndefinedLength || in.Tell() < end) {
        // The item header's position, kept for directory records.
        const std::uint32_t headerAt = in.Tell();
        DicomTagHeader header;
        // The end of the data inside a sequence is an error, not a clean end.
        if (ReadHeader(in, dictionary, header, flags))
            throw CDicomException_EOF();
        if (header.tag == tags::Item) {
            // Items get no owner; Create picks CreateItem by the tag.
            auto created = factory.Create(header, nullptr);
            auto* item = dynamic_cast<CDicomTag_SQItem*>(created.get());
            if (!item)
                throw CDicomException(msg::kInvalidVR);
            item->SetOffset(headerAt);
            item->Read(in, dictionary, factory, nullptr, flags);
            // Ownership moves to the sequence only after the item's read, so if that read throws,
            // `created` frees it.
            sequence.AppendItem(
                std::unique_ptr<CDicomTag_SQItem>(static_cast<CDicomTag_SQItem*>(created.release())));
            // Following elements go into this item's data set until the next item header.
            current = item;
        } else if (header.tag == tags::ItemDelimitation) {
            // its zero length came with the header
        } else if (header.tag == tags::SequenceDelimitation) {
            // A sequence delimiter ends even a defined-length sequence early.
            break;
        } else {
            // The owner is the current item's data set, or null before the first item.
            auto element = factory.Create(header, current ? &current->DataSet() : nullptr);
            if (!element) {
                SkipValue(in, header.length);
                continue;
            }
            // A nested sequence recurses from here through CDicomTag_SQ::Read, and the guard
            // counts each level.
            element->Read(in, dictionary, factory, current ? &current->DataSet() : nullptr, flags);
            // Elements before the first item belong nowhere; they are read and dropped.
            if (current)
                current->DataSet().Insert(header.tag, std::move(element));
        }
    }
}

} // namespace dcm
