/*
 * Encodes DICOM elements into bytes. CDataSetBuilder collects WriterElements in call order. Encode
 * passes each one to EncodeElement, which writes tag, VR and length in the syntax's layout around
 * the value that EncodeValue produces. EncodeValue recurses into sequence items through their own
 * builders. WriteDicomFile wraps an encoded data set in a 128-byte zero preamble, the prefix, an
 * optional group length and the meta group, and writes the meta in explicit VR little endian
 * whatever the data set's syntax. Numbers stay numbers until a ByteSink puts them into the chosen
 * byte order.
 */
#include "authoring/CDicomWriter.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace authoring {

namespace {

// Appends integers to a caller's vector in one byte order. It only refers to the vector, which
// must outlive the sink.
class ByteSink {
public:
    ByteSink(std::vector<std::uint8_t>& out, bool bigEndian) : m_out(out), m_big(bigEndian) {}
    void U16(std::uint16_t v) { Put(v, 2); }
    void U32(std::uint32_t v) { Put(v, 4); }
    void Put(std::uint64_t v, int size) {
        for (int i = 0; i < size; ++i) {
            // For the 2-byte value 0x1234, little endian writes 34 then 12. Big endian starts at
            // shift 8 and writes 12 then 34.
            const int shift = m_big ? (size - 1 - i) * 8 : i * 8;
            m_out.push_back(static_cast<std::uint8_t>(v >> shift));
        }
    }
    void Bytes(std::span<const std::uint8_t> b) { m_out.insert(m_out.end(), b.begin(), b.end()); }
    void Chars(std::string_view s) { m_out.insert(m_out.end(), s.begin(), s.end()); }

private:
    std::vector<std::uint8_t>& m_out;
    bool m_big;
};

// In explicit syntaxes these VRs take two zero bytes and a 32-bit length. Every other VR takes a
// 16-bit length.
bool HasLongLength(std::string_view vr) {
    static constexpr std::string_view kLong[] = {"OB", "OW", "OF", "OD", "OL", "OV", "SQ",
                                                 "UT", "UN", "UC", "UR", "SV", "UV"};
    return std::find(std::begin(kLong), std::end(kLong), vr) != std::end(kLong);
}

// A tag is written as group then element, each half in the sink's order, so 0x00280010 becomes 28
// 00 10 00 in little endian.
void Tag(ByteSink& sink, std::uint32_t tag) {
    sink.U16(static_cast<std::uint16_t>(tag >> 16));
    sink.U16(static_cast<std::uint16_t>(tag & 0xFFFF));
}

// Declared ahead because EncodeElement calls it, and it reaches EncodeElement again through each
// sequence item's Encode.
std::vector<std::uint8_t> EncodeValue(const WriterElement& e, Syntax syntax);

void EncodeElement(const WriterElement& e, Syntax syntax, std::vector<std::uint8_t>& out) {
    const bool big = syntax == Syntax::ExplicitBig;
    ByteSink sink(out, big);
    // The value is encoded first so its size is known before the header is written.
    const std::vector<std::uint8_t> value = EncodeValue(e, syntax);
    std::uint32_t length = static_cast<std::uint32_t>(value.size());
    if (e.kind == WriterElement::Kind::Sequence && e.sequence.undefinedLength)
        length = 0xFFFFFFFF;
    // An override wins over both the true length and the undefined sequence length.
    if (e.lengthOverride)
        length = *e.lengthOverride;
    Tag(sink, e.tag);
    // An empty VR is written without a VR field, even in an explicit syntax, exactly as implicit
    // VR would write it.
    if (syntax == Syntax::ImplicitLittle || e.vr.empty()) {
        sink.U32(length);
    } else if (HasLongLength(e.vr)) {
        sink.Chars(e.vr);
        sink.U16(0);
        sink.U32(length);
    } else {
        sink.Chars(e.vr);
        // Only the low 16 bits survive, so a 70000-byte value under a short VR is written with
        // length 4464.
        sink.U16(static_cast<std::uint16_t>(length));
    }
    sink.Bytes(value);
}

std::vector<std::uint8_t> EncodeValue(const WriterElement& e, Syntax syntax) {
    std::vector<std::uint8_t> out;
    ByteSink sink(out, syntax == Syntax::ExplicitBig);
    switch (e.kind) {
    case WriterElement::Kind::Bytes:
        sink.Bytes(e.bytes);
        // Only Bytes values can have odd length. "ABC" under LO becomes "ABC " and under UI gets a
        // trailing NUL. Raw clears pad so an odd length can be written as given.
        if (e.pad && out.size() % 2)
            out.push_back(e.vr == "UI" || e.vr == "OB" || e.vr == "UN" ? 0 : ' ');
        break;
    case WriterElement::Kind::Words16:
        for (auto w : e.words)
            sink.Put(w, 2);
        break;
    case WriterElement::Kind::Words32:
        for (auto w : e.words)
            sink.Put(w, 4);
        break;
    case WriterElement::Kind::Words64:
        for (auto w : e.words)
            sink.Put(w, 8);
        break;
    case WriterElement::Kind::Sequence:
        // Each item is encoded in the same syntax and written after the item tag. Its length is
        // the content size, or 0xFFFFFFFF when items are closed by a delimitation item.
        for (const auto& item : e.items) {
            const std::vector<std::uint8_t> content = item.Encode(syntax);
            Tag(sink, 0xFFFEE000);
            sink.U32(e.sequence.undefinedItemLength ? 0xFFFFFFFF
                                                    : static_cast<std::uint32_t>(content.size()));
            sink.Bytes(content);
            if (e.sequence.undefinedItemLength) {
                Tag(sink, 0xFFFEE00D);
                sink.U32(0);
            }
        }
        // This delimiter pairs with the 0xFFFFFFFF length that EncodeElement writes for an
        // undefined-length sequence.
        if (e.sequence.undefinedLength) {
            Tag(sink, 0xFFFEE0DD);
            sink.U32(0);
        }
        break;
    }
    return out;
}

// Values are widened to 64 bits here; Put later writes only the low 2, 4 or 8 bytes that the kind
// asks for.
WriterElement Numbers(std::uint32_t tag, std::string_view vr, WriterElement::Kind kind,
                      std::vector<std::uint64_t> words) {
    WriterElement e;
    e.tag = tag;
    e.vr = std::string(vr);
    e.kind = kind;
    e.words = std::move(words);
    return e;
}

// A DS value has at most 16 characters, so precision drops from 10 until the %g text fits.
// -1.234567891e-100 is 17 characters at 10 digits and fits at 9 as "-1.23456789e-100". If nothing
// fits, the text stays at 1 digit.
std::string FormatDS(double v) {
    char text[32];
    for (int precision = 10; precision > 0; --precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, v);
        if (std::strlen(text) <= 16)
            break;
    }
    return text;
}

// Values are joined by backslashes, as multi-valued DS text requires: {-2, -2, 0} gives "-2\-2\0".
std::string DSList(std::initializer_list<double> values) {
    std::string text;
    for (double v : values) {
        if (!text.empty())
            text += '\\';
        text += FormatDS(v);
    }
    return text;
}

} // namespace

// The three UIDs are those of implicit little, explicit little and explicit big endian. A value
// outside the enum gives an empty view.
std::string_view SyntaxUid(Syntax syntax) {
    switch (syntax) {
    case Syntax::ImplicitLittle:
        return "1.2.840.10008.1.2";
    case Syntax::ExplicitLittle:
        return "1.2.840.10008.1.2.1";
    case Syntax::ExplicitBig:
        return "1.2.840.10008.1.2.2";
    }
    return {};
}

// Defaulted copies are deep: they copy every element and, through sequence items, every nested
// builder.
CDataSetBuilder::CDataSetBuilder() = default;
CDataSetBuilder::~CDataSetBuilder() = default;
CDataSetBuilder::CDataSetBuilder(const CDataSetBuilder&) = default;
CDataSetBuilder& CDataSetBuilder::operator=(const CDataSetBuilder&) = default;
CDataSetBuilder::CDataSetBuilder(CDataSetBuilder&&) noexcept = default;
CDataSetBuilder& CDataSetBuilder::operator=(CDataSetBuilder&&) noexcept = default;

// Elements are never merged or replaced, so adding a tag twice writes it twice.
CDataSetBuilder& CDataSetBuilder::Add(WriterElement element) {
    m_elements.push_back(std::move(element));
    return *this;
}

CDataSetBuilder& CDataSetBuilder::Text(std::uint32_t tag, std::string_view vr, std::string_view value) {
    WriterElement e;
    e.tag = tag;
    e.vr = std::string(vr);
    e.bytes.assign(value.begin(), value.end());
    return Add(std::move(e));
}

CDataSetBuilder& CDataSetBuilder::US(std::uint32_t tag, std::vector<std::uint16_t> values) {
    return Add(Numbers(tag, "US", WriterElement::Kind::Words16, {values.begin(), values.end()}));
}
// Negative values keep their 16-bit two's-complement pattern: -1 is stored as 0xFFFF and written
// FF FF.
CDataSetBuilder& CDataSetBuilder::SS(std::uint32_t tag, std::vector<std::int16_t> values) {
    std::vector<std::uint64_t> words;
    for (auto v : values)
        words.push_back(static_cast<std::uint16_t>(v));
    return Add(Numbers(tag, "SS", WriterElement::Kind::Words16, std::move(words)));
}
CDataSetBuilder& CDataSetBuilder::UL(std::uint32_t tag, std::vector<std::uint32_t> values) {
    return Add(Numbers(tag, "UL", WriterElement::Kind::Words32, {values.begin(), values.end()}));
}
// As for SS, but with 32-bit patterns: -1 becomes 0xFFFFFFFF.
CDataSetBuilder& CDataSetBuilder::SL(std::uint32_t tag, std::vector<std::int32_t> values) {
    std::vector<std::uint64_t> words;
    for (auto v : values)
        words.push_back(static_cast<std::uint32_t>(v));
    return Add(Numbers(tag, "SL", WriterElement::Kind::Words32, std::move(words)));
}
// The float's bit pattern is stored, so the syntax's byte order applies to the whole 32-bit IEEE
// word.
CDataSetBuilder& CDataSetBuilder::FL(std::uint32_t tag, std::vector<float> values) {
    std::vector<std::uint64_t> words;
    for (auto v : values)
        words.push_back(std::bit_cast<std::uint32_t>(v));
    return Add(Numbers(tag, "FL", WriterElement::Kind::Words32, std::move(words)));
}
CDataSetBuilder& CDataSetBuilder::FD(std::uint32_t tag, std::vector<double> values) {
    std::vector<std::uint64_t> words;
    for (auto v : values)
        words.push_back(std::bit_cast<std::uint64_t>(v));
    return Add(Numbers(tag, "FD", WriterElement::Kind::Words64, std::move(words)));
}
// Each attribute tag becomes two 16-bit words, group then element. Big endian therefore swaps each
// half separately rather than the 32-bit value.
CDataSetBuilder& CDataSetBuilder::AT(std::uint32_t tag, std::vector<std::uint32_t> tags) {
    std::vector<std::uint64_t> words;
    for (auto t : tags) {
        words.push_back(t >> 16);
        words.push_back(t & 0xFFFF);
    }
    return Add(Numbers(tag, "AT", WriterElement::Kind::Words16, std::move(words)));
}
CDataSetBuilder& CDataSetBuilder::OW(std::uint32_t tag, std::span<const std::uint16_t> words,
                                     std::string_view vr) {
    return Add(Numbers(tag, vr, WriterElement::Kind::Words16, {words.begin(), words.end()}));
}
// A Bytes element with padding on: an odd length gets a NUL under OB or UN and a space under any
// other VR passed in.
CDataSetBuilder& CDataSetBuilder::OB(std::uint32_t tag, std::span<const std::uint8_t> bytes,
                                     std::string_view vr) {
    WriterElement e;
    e.tag = tag;
    e.vr = std::string(vr);
    e.bytes.assign(bytes.begin(), bytes.end());
    return Add(std::move(e));
}
CDataSetBuilder& CDataSetBuilder::Sequence(std::uint32_t tag, std::vector<CDataSetBuilder> items,
                                           SequenceOptions options) {
    WriterElement e;
    e.tag = tag;
    e.vr = "SQ";
    e.kind = WriterElement::Kind::Sequence;
    e.items = std::move(items);
    e.sequence = options;
    return Add(std::move(e));
}
// Padding is off, so the value's length and bytes are exactly those given.
CDataSetBuilder& CDataSetBuilder::Raw(std::uint32_t tag, std::string_view vr,
                                      std::span<const std::uint8_t> bytes,
                                      std::optional<std::uint32_t> lengthOverride) {
    WriterElement e;
    e.tag = tag;
    e.vr = std::string(vr);
    e.bytes.assign(bytes.begin(), bytes.end());
    e.lengthOverride = lengthOverride;
    e.pad = false;
    return Add(std::move(e));
}
// The slot becomes the creator element and the data element's high byte: slot 0x12 gives
// (0011,0012) and (0011,1201).
CDataSetBuilder& CDataSetBuilder::PrivateBlock(std::span<const std::uint8_t> block, std::uint8_t slot,
                                               std::string_view vr) {
    Text(0x00110000u | slot, "LO", "V1");
    return OB(0x00110000u | (std::uint32_t{slot} << 8) | 0x01, block, vr);
}

// Returns the first element with the tag. The pointer dangles after any later Add, since the
// vector may reallocate.
WriterElement* CDataSetBuilder::Find(std::uint32_t tag) {
    for (auto& e : m_elements)
        if (e.tag == tag)
            return &e;
    return nullptr;
}

// A stable sort keeps duplicate tags in the order they were added.
CDataSetBuilder& CDataSetBuilder::Sort() {
    std::stable_sort(m_elements.begin(), m_elements.end(),
                     [](const WriterElement& a, const WriterElement& b) { return a.tag < b.tag; });
    return *this;
}

std::vector<std::uint8_t> CDataSetBuilder::Encode(Syntax syntax) const {
    std::vector<std::uint8_t> out;
    for (const auto& e : m_elements)
        EncodeElement(e, syntax, out);
    return out;
}

std::vector<std::uint8_t> WriteDicomFile(const CDataSetBuilder& dataSet, Syntax syntax,
                                         const FileOptions& options) {
    // Standard meta elements come first in this order, then any extra ones, all without sorting.
    CDataSetBuilder meta;
    const std::uint8_t version[] = {0x00, 0x01};
    meta.OB(0x00020001, version)
        .Text(0x00020002, "UI", options.sopClassUid)
        .Text(0x00020003, "UI", options.sopInstanceUid)
        .Text(0x00020010, "UI", options.transferSyntaxUid.value_or(std::string(SyntaxUid(syntax))))
        .Text(0x00020012, "UI", "1.2.826.0.1.3680043.9.7433.0.1")
        .Text(0x00020013, "SH", "PIXRA_AUTHOR");
    for (const auto& e : options.extraMeta)
        meta.Add(e);
    const std::vector<std::uint8_t> metaBytes = meta.Encode(Syntax::ExplicitLittle);

    const auto body = dataSet.Encode(syntax);
    std::vector<std::uint8_t> out;
    // The 12 bytes are a group length element: 4 for the tag, 2 for the VR, 2 for the length and 4
    // for the value.
    out.reserve(128 + options.prefix.size() + 12 + metaBytes.size() + body.size());
    out.resize(128, 0);
    out.insert(out.end(), options.prefix.begin(), options.prefix.end());
    if (options.metaGroupLength) {
        CDataSetBuilder length;
        // The group length counts only the meta bytes after it, never itself.
        length.UL(0x00020000, {static_cast<std::uint32_t>(metaBytes.size())});
        const auto bytes = length.Encode(Syntax::ExplicitLittle);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    out.insert(out.end(), metaBytes.begin(), metaBytes.end());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

void SaveFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close(); // the last bytes reach the file only here: a full disc may show only now
    // The fail flag also covers a file that could not be opened and a failed write.
    if (out.fail())
        throw std::runtime_error("cannot write " + path.string());
}

// Given pixels are used as they are, with no check against rows times columns.
CDataSetBuilder MakeImageDataSet(const ImageParams& params) {
    std::vector<std::uint16_t> pixels = params.pixels;
    const std::size_t count =
        static_cast<std::size_t>(params.rows) * static_cast<std::size_t>(params.columns);
    if (pixels.empty()) {
        pixels.resize(count);
        // Without pixels, a ramp from 0 to 2^bitsStored-1 is generated. For 4x4 at 12 bits, top is
        // 4095, pixel 1 is 273 and pixel 15 is 4095; a single pixel gets 0.
        const std::uint32_t top = (1u << params.bitsStored) - 1;
        for (std::size_t i = 0; i < count; ++i)
            pixels[i] = static_cast<std::uint16_t>(count > 1 ? i * top / (count - 1) : 0);
    }
    CDataSetBuilder ds;
    // Tags are added in ascending order, so this builder needs no Sort. The image position centres
    // the image on the origin at spacing 1: 4x4 gives "-2\-2\0". High bit is bitsStored minus 1,
    // which is 11 for 12 bits.
    ds.Text(0x00080008, "CS", "ORIGINAL\\PRIMARY")
        .Text(0x00080016, "UI", "1.2.840.10008.5.1.4.1.1.4")
        .Text(0x00080018, "UI", params.sopInstanceUid)
        .Text(0x00080020, "DA", "20050131")
        .Text(0x00080021, "DA", "20050131")
        .Text(0x00080030, "TM", "143005")
        .Text(0x00080031, "TM", "143005")
        .Text(0x00080060, "CS", "MR")
        .Text(0x00080080, "LO", "PIXRA TEST CENTRE")
        .Text(0x00081010, "SH", "PIXRA01")
        .Text(0x00081030, "LO", "TEST STUDY")
        .Text(0x0008103E, "LO", "TEST SERIES")
        .Text(0x00100010, "PN", params.patientName)
        .Text(0x00100020, "LO", params.patientId)
        .Text(0x00100030, "DA", "19700101")
        .Text(0x00100040, "CS", "O")
        .Text(0x00180050, "DS", "5")
        .Text(0x00180080, "DS", "500")
        .Text(0x00180081, "DS", "20")
        .Text(0x00181314, "DS", "90")
        .Text(0x0020000D, "UI", params.studyUid)
        .Text(0x0020000E, "UI", params.seriesUid)
        .Text(0x00200011, "IS", std::to_string(params.seriesNumber))
        .Text(0x00200013, "IS", std::to_string(params.imageNumber))
        .Text(0x00200032, "DS", DSList({-0.5 * params.columns, -0.5 * params.rows, 0.0}))
        .Text(0x00200037, "DS", "1\\0\\0\\0\\1\\0")
        .Text(0x00201041, "DS", "0")
        .US(0x00280002, {1})
        .Text(0x00280004, "CS", "MONOCHROME2")
        .US(0x00280010, {static_cast<std::uint16_t>(params.rows)})
        .US(0x00280011, {static_cast<std::uint16_t>(params.columns)})
        .Text(0x00280030, "DS", "1\\1")
        .US(0x00280100, {static_cast<std::uint16_t>(params.bitsAllocated)})
        .US(0x00280101, {static_cast<std::uint16_t>(params.bitsStored)})
        .US(0x00280102, {static_cast<std::uint16_t>(params.bitsStored - 1)})
        .US(0x00280103, {static_cast<std::uint16_t>(params.pixelRepresentation)})
        .Text(0x00281050, "DS", FormatDS(params.windowCenter))
        .Text(0x00281051, "DS", FormatDS(params.windowWidth))
        .OW(0x7FE00010, pixels);
    return ds;
}

} // namespace authoring
