/*
 * Reads the values of fixed-size binary elements, raw byte elements, unknown-VR elements and
 * 16-bit word elements from a CDicomIStream, and prints them. CDicomBinaryTag checks the element
 * length, sizes its value list and hands it to the traits' ReadAll, which decodes each value,
 * while Print writes one value. Unknown elements of undefined length are read through as a nested
 * sequence and dropped, and word elements share the file's buffer when they can.
 */
#include "dcm/CDicomBinaryTags.h"

#include <bit>
#include <iomanip>
#include <memory>
#include <utility>

#include "dcm/CDicomException.h"
#include "dcm/CDicomSequence.h"
#include "dcm/CDicomStream.h"
#include "dcm/CDicomTagStream.h"
#include "dcm/Tag.h"

namespace dcm {

template <class Traits>
void CDicomBinaryTag<Traits>::Read(CDicomIStream& in, const CDicomDictionary&, const CDicomTagFactory&,
                                   CDicomTagStream*, unsigned) {
    const std::uint32_t length = this->Length();
    // For FD a length of 24 gives three doubles, while a length of 20 throws the FD message.
    if (length % Traits::kSize != 0)
        throw CDicomException(Traits::kMessage);
    // Require sees the whole length before resize allocates length / kSize values.
    in.Require(length);
    this->m_values.resize(length / Traits::kSize);
    Traits::ReadAll(in, this->m_values);
}

namespace traits {

const char* const AT::kMessage = msg::kUnallignedAT;
const char* const FD::kMessage = msg::kUnallignedFD;
const char* const FL::kMessage = msg::kUnallignedFL;
const char* const SL::kMessage = msg::kUnallignedSL;
const char* const SS::kMessage = msg::kUnallignedSS;
const char* const UL::kMessage = msg::kUnallignedUL;
const char* const US::kMessage = msg::kUnallignedUS;

void AT::ReadAll(CDicomIStream& in, std::span<TagPair> values) {
    for (auto& v : values) {
        v.group = in.ReadUInt16();
        v.element = in.ReadUInt16();
    }
}
void AT::Print(std::ostream& out, const TagPair& v) {
    // setw lasts for one output only, hence it is repeated; group 0x10 and element 0x20 print as
    // 0010,0020, and decimal output with space fill is restored afterwards.
    out << std::hex << std::setfill('0') << std::setw(4) << v.group << ',' << std::setw(4) << v.element
        << std::dec << std::setfill(' ');
}

void FD::ReadAll(CDicomIStream& in, std::span<double> values) {
    // The 64-bit words are read as integers first, and their bits are then reinterpreted as
    // doubles, one per value.
    std::vector<std::uint64_t> raw(values.size());
    in.ReadQWords(raw);
    for (std::size_t i = 0; i < raw.size(); ++i)
        values[i] = std::bit_cast<double>(raw[i]);
}
void FD::Print(std::ostream& out, const double& v) {
    out << v;
}

void FL::ReadAll(CDicomIStream& in, std::span<float> values) {
    std::vector<std::uint32_t> raw(values.size());
    in.ReadDWords(raw);
    for (std::size_t i = 0; i < raw.size(); ++i)
        values[i] = std::bit_cast<float>(raw[i]);
}
void FL::Print(std::ostream& out, const float& v) {
    out << v;
}

void SL::ReadAll(CDicomIStream& in, std::span<std::int32_t> values) {
    // The unsigned read is converted to signed, so 0xFFFFFFFF becomes -1.
    for (auto& v : values)
        v = static_cast<std::int32_t>(in.ReadUInt32());
}
void SL::Print(std::ostream& out, const std::int32_t& v) {
    out << v;
}

void SS::ReadAll(CDicomIStream& in, std::span<std::int16_t> values) {
    for (auto& v : values)
        v = static_cast<std::int16_t>(in.ReadUInt16());
}
void SS::Print(std::ostream& out, const std::int16_t& v) {
    out << v;
}

void UL::ReadAll(CDicomIStream& in, std::span<std::uint32_t> values) {
    for (auto& v : values)
        v = in.ReadUInt32();
}
void UL::Print(std::ostream& out, const std::uint32_t& v) {
    out << v;
}

void US::ReadAll(CDicomIStream& in, std::span<std::uint16_t> values) {
    for (auto& v : values)
        v = in.ReadUInt16();
}
void US::Print(std::ostream& out, const std::uint16_t& v) {
    out << v;
}

} // namespace traits

// These explicit instantiations match the header's extern declarations, so each binary tag class
// is compiled here.
template class CDicomBinaryTag<traits::AT>;
template class CDicomBinaryTag<traits::FD>;
template class CDicomBinaryTag<traits::FL>;
template class CDicomBinaryTag<traits::SL>;
template class CDicomBinaryTag<traits::SS>;
template class CDicomBinaryTag<traits::UL>;
template class CDicomBinaryTag<traits::US>;

void CDicomByteTag::Read(CDicomIStream& in, const CDicomDictionary&, const CDicomTagFactory&,
                         CDicomTagStream*, unsigned) {
    in.Require(Length());
    m_bytes.resize(Length());
    in.ReadBytes(m_bytes);
}

void CDicomTag_OB::PrintValue(std::ostream& out) const {
    out << "<binary data>";
}

void CDicomTag_UN::Read(CDicomIStream& in, const CDicomDictionary& dictionary,
                        const CDicomTagFactory& factory, CDicomTagStream* owner, unsigned flags) {
    if (Length() == kUndefinedLength) {
        // A sequence whose VR could not be known: a private one in implicit VR, or an
        // explicit UN of undefined length, whose content is implicit VR little endian.
        // Its items are read through to their delimiter and dropped, so that none of
        // their elements can land in (and overwrite) the enclosing data set.
        CDicomTag_SQ skipped(DicomTagHeader{Tag(), vr::SQ, kUndefinedLength});
        // The flag is saved and cleared because the skipped content is little endian whatever the
        // enclosing stream's order; it is restored for the elements that follow.
        const bool bigEndian = in.bigEndian;
        in.bigEndian = false;
        CDicomTagStream::ReadSequence(skipped, in, dictionary, factory, kImplicitLittleEndian);
        in.bigEndian = bigEndian;
        return;
    }
    CDicomByteTag::Read(in, dictionary, factory, owner, flags);
}

void CDicomTag_UN::PrintValue(std::ostream& out) const {
    out << "<unknown>";
}

void CDicomTag_OW::Read(CDicomIStream& in, const CDicomDictionary&, const CDicomTagFactory&, CDicomTagStream*,
                        unsigned) {
    in.Require(Length());
    // An odd length drops its last byte from the count: a length of 7 gives 3 words.
    const std::size_t count = Length() / 2;
    auto* file = dynamic_cast<CDicomIFStream*>(&in);
    // Only a file stream holding little-endian data at an even position is used in place;
    // big-endian data, other streams and odd positions take the copying branch.
    if (file && !in.bigEndian && file->Position() % 2 == 0) {
        const auto& buffer = file->Buffer();
        m_words = {buffer->WordsAt(file->Position()), count};
        // Holding the buffer in m_storage keeps m_words valid for as long as the element, or any
        // holder of Storage(), lives.
        m_storage = buffer;
        // The bytes were not read here, so the stream skips past them to stay in step with the
        // element's length.
        in.Skip(static_cast<std::uint32_t>(count * 2));
    } else {
        // Uninitialised memory is enough here, since ReadWords fills it before the span is used.
        auto own = std::make_shared_for_overwrite<std::uint16_t[]>(count);
        in.ReadWords({own.get(), count});
        m_words = {own.get(), count};
        m_storage = std::move(own);
    }
    // An odd length is not valid DICOM; its last byte is consumed so that the next
    // element starts where the length says.
    if (Length() % 2)
        in.Skip(1);
}

void CDicomTag_OW::PrintValue(std::ostream& out) const {
    out << "<binary data>";
}

} // namespace dcm
