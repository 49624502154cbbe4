/*
 * Reads just enough of DICOM files for the catalogue. DetectDicomLayout tells a Part 10 file from
 * a bare data set in either VR encoding. ReadDicomElements parses it with a factory such as
 * CHeaderTagFactory, which keeps only the catalogued elements, stores their text undecoded and
 * notes top-level pixel data. RawText, IntegerText and DateTimeOf turn stored elements into
 * values, and ReadHeaderAttributes copies them into a CImageHeader in the data set's character
 * set. ReadImageHeader drives all of this over a growing prefix of a file until pixel data, a
 * non-image SOP class, an error or the end of the file decides the outcome.
 */
#include "catalogue/DicomHeader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "dcm/CDicomBinaryTags.h"
#include "dcm/CDicomDictionary.h"
#include "dcm/CDicomException.h"
#include "dcm/CDicomStream.h"
#include "dcm/CDicomTagStream.h"
#include "dcm/CharacterSets.h"
#include "dcm/Tag.h"

namespace {

using dcm::MakeTag;

constexpr std::uint32_t kMediaStorageSopClassUid = MakeTag(0x0002, 0x0002);
constexpr std::uint32_t kMediaStorageSopInstanceUid = MakeTag(0x0002, 0x0003);
constexpr std::uint32_t kSpecificCharacterSet = MakeTag(0x0008, 0x0005);
constexpr std::uint32_t kSopClassUid = MakeTag(0x0008, 0x0016);
constexpr std::uint32_t kSopInstanceUid = MakeTag(0x0008, 0x0018);
constexpr std::uint32_t kStudyDate = MakeTag(0x0008, 0x0020);
constexpr std::uint32_t kSeriesDate = MakeTag(0x0008, 0x0021);
constexpr std::uint32_t kStudyTime = MakeTag(0x0008, 0x0030);
constexpr std::uint32_t kSeriesTime = MakeTag(0x0008, 0x0031);
constexpr std::uint32_t kStudyDescription = MakeTag(0x0008, 0x1030);
constexpr std::uint32_t kSeriesDescription = MakeTag(0x0008, 0x103E);
constexpr std::uint32_t kPatientName = MakeTag(0x0010, 0x0010);
constexpr std::uint32_t kPatientId = MakeTag(0x0010, 0x0020);
constexpr std::uint32_t kStudyInstanceUid = MakeTag(0x0020, 0x000D);
constexpr std::uint32_t kSeriesInstanceUid = MakeTag(0x0020, 0x000E);
constexpr std::uint32_t kSeriesNumber = MakeTag(0x0020, 0x0011);
constexpr std::uint32_t kInstanceNumber = MakeTag(0x0020, 0x0013);

constexpr std::string_view kDirectoryClass = "1.2.840.10008.1.3.10";
// A header that runs this long without reaching pixel data belongs to no image the viewer shows.
constexpr std::size_t kLongestHeader = 64u * 1024 * 1024;

// The elements the catalogue reads; the others are passed over unread (and unallocated),
// which is most of a header.
bool IsKept(std::uint32_t tag) {
    static constexpr std::uint32_t kKept[] = {
        kSpecificCharacterSet, kSopClassUid,  kSopInstanceUid, kStudyDate,
        kSeriesDate,           kStudyTime,    kSeriesTime,     kStudyDescription,
        kSeriesDescription,    kPatientName,  kPatientId,      kStudyInstanceUid,
        kSeriesInstanceUid,    kSeriesNumber, kInstanceNumber};
    const std::uint16_t group = dcm::TagGroup(tag);
    // The meta group, the directory group and sequence items whole, and every group length.
    if (group == 0x0002 || group == 0x0004 || group == 0xFFFE || dcm::TagElement(tag) == 0x0000)
        return true;
    // A linear search over the fifteen listed tags, run once for each element of defined length
    // outside the groups above.
    return std::find(std::begin(kKept), std::end(kKept), tag) != std::end(kKept);
}

// Value representations held as character text; CHeaderTagFactory keeps their defined-length
// values as raw bytes.
bool IsTextVr(std::uint16_t code) {
    namespace vr = dcm::vr;
    switch (code) {
    case vr::AE:
    case vr::AS:
    case vr::CS:
    case vr::DA:
    case vr::DS:
    case vr::DT:
    case vr::IS:
    case vr::LO:
    case vr::LT:
    case vr::PN:
    case vr::SH:
    case vr::ST:
    case vr::TM:
    case vr::UI:
    case vr::UT:
        return true;
    default:
        return false;
    }
}

bool IsKnownVr(char first, char second) {
    static constexpr std::array<const char*, 31> kVrs = {
        "AE", "AS", "AT", "CS", "DA", "DS", "DT", "FD", "FL", "IS", "LO", "LT", "OB", "OD", "OF", "OL",
        "OV", "OW", "PN", "SH", "SL", "SQ", "SS", "ST", "SV", "TM", "UC", "UI", "UL", "UN", "US"};
    // UR, UT and UV are matched here, and the table holds the other 31.
    if (first == 'U' && (second == 'R' || second == 'T' || second == 'V'))
        return true;
    return std::any_of(kVrs.begin(), kVrs.end(),
                       [&](const char* vr) { return vr[0] == first && vr[1] == second; });
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The digits of `text` from `at`, `count` of them, as a number; none when any is missing.
std::optional<int> Digits(std::string_view text, std::size_t& at, std::size_t count) {
    // Consumes nothing when the text is too short or a digit is missing, so at is advanced only on
    // success.
    if (at + count > text.size())
        return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!IsDigit(text[at + i]))
            return std::nullopt;
        value = value * 10 + (text[at + i] - '0');
    }
    at += count;
    return value;
}

void SkipSeparator(std::string_view text, std::size_t& at, char separator) {
    if (at < text.size() && text[at] == separator)
        ++at;
}

// The first tag's text, or the second tag's text when the first is absent or blank.
std::string FirstOf(const dcm::CDicomTagStream& dataSet, std::uint32_t tag, std::uint32_t otherwise) {
    std::string text = RawText(dataSet, tag);
    return text.empty() ? RawText(dataSet, otherwise) : text;
}

} // namespace

std::unique_ptr<dcm::CDicomTag> CHeaderTagFactory::Create(dcm::DicomTagHeader& header,
                                                          dcm::CDicomTagStream* owner) const {
    // Top-level pixel data marks the header complete, and returning null drops the element. Pixel
    // data inside an item is not counted.
    if (header.tag == dcm::tags::PixelData && owner && owner == m_topLevel) {
        m_sawPixelData = true;
        return nullptr; // skipped, or the end of the prefix
    }
    // An element of defined length that is not kept is not created. One of undefined length always
    // is, since its extent is known only by parsing it.
    if (header.length != dcm::kUndefinedLength && !IsKept(header.tag))
        return nullptr;
    // Kept text elements are held as undecoded bytes; RawText trims them and ReadHeaderAttributes
    // decodes them with the data set's character set.
    if (IsTextVr(header.vr) && header.length != dcm::kUndefinedLength)
        return std::make_unique<dcm::CDicomTag_OB>(header);
    return CDicomTagFactory::Create(header, owner);
}

DicomLayout DetectDicomLayout(std::span<const std::uint8_t> start) {
    // Part 10 means the 128-byte preamble followed by DICM.
    if (start.size() >= 132 && std::memcmp(start.data() + 128, "DICM", 4) == 0)
        return DicomLayout::Part10;
    // No preamble: the data set itself, which then starts in group 0008.
    if (start.size() < 8 || start[0] != 0x08 || start[1] != 0x00)
        return DicomLayout::NotDicom;
    // Explicit VR puts two VR letters after the tag, and implicit VR puts a 32-bit length there.
    // Example: bytes 08 00 05 00 43 53 carry the letters CS, so the data is explicit; bytes 08 00
    // 05 00 0A 00 00 00 read as a length of 10, so the data is implicit.
    if (IsKnownVr(static_cast<char>(start[4]), static_cast<char>(start[5])))
        return DicomLayout::BareExplicit;
    const std::uint32_t length =
        start[4] | (start[5] << 8) | (start[6] << 16) | (std::uint32_t{start[7]} << 24);
    // The first elements of group 0008 are short texts.
    return length < 0x10000 ? DicomLayout::BareImplicit : DicomLayout::NotDicom;
}

void ReadDicomElements(dcm::CDicomIFStream& in, DicomLayout layout, dcm::CDicomTagStream& dataSet,
                       const dcm::CDicomTagFactory& factory) {
    const auto& dictionary = dcm::BuiltinDictionary();
    switch (layout) {
    case DicomLayout::NotDicom:
        throw dcm::CDicomException(dcm::msg::kNoDICM);
    case DicomLayout::BareImplicit:
        dataSet.ReadDataSet(in, dictionary, factory, dcm::kImplicitLittleEndian);
        return;
    case DicomLayout::BareExplicit:
        dataSet.ReadDataSet(in, dictionary, factory, dcm::kExplicitLittleEndian);
        return;
    case DicomLayout::Part10:
        break;
    }
    // In a Part 10 file the meta group is read first, because its transfer syntax decides how the
    // rest is encoded.
    dataSet.ReadGroup(in, dictionary, factory);
    const std::string syntax = RawText(dataSet, dcm::tags::TransferSyntaxUID);
    unsigned flags = dcm::kExplicitLittleEndian; // also every encapsulated syntax
    if (syntax.empty())
        throw dcm::CDicomException("no transfer syntax in group");
    // These are the standard UIDs for implicit little endian and explicit big endian; a deflated
    // data set is refused rather than parsed.
    if (syntax == "1.2.840.10008.1.2")
        flags = dcm::kImplicitLittleEndian;
    else if (syntax == "1.2.840.10008.1.2.2")
        flags = dcm::kExplicitBigEndian;
    else if (syntax == "1.2.840.10008.1.2.1.99")
        throw dcm::CDicomException("deflated data set");
    dataSet.ReadDataSet(in, dictionary, factory, flags);
}

std::string RawText(const dcm::CDicomTagStream& dataSet, std::uint32_t tag) {
    const auto* element = dynamic_cast<const dcm::CDicomByteTag*>(dataSet.FindTag(tag));
    if (!element)
        return {};
    const auto bytes = element->Bytes();
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Trailing spaces and NULs are padding, and leading spaces are trimmed as well. An absent
    // element, or one not stored as bytes, gives an empty string.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
        text.remove_suffix(1);
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    return std::string(text);
}

std::optional<int> IntegerText(const dcm::CDicomTagStream& dataSet, std::uint32_t tag) {
    const std::string text = RawText(dataSet, tag);
    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    if (at >= text.size() || !IsDigit(text[at]))
        return std::nullopt;
    long long value = 0;
    // Digits stop counting once the value reaches 10^12, so the value cannot overflow, and the
    // result is clamped to plus or minus 2147483647. Examples: "-17" gives -17, "12abc" gives 12,
    // "99999999999" gives 2147483647, and "abc" or an absent element gives none.
    for (; at < text.size() && IsDigit(text[at]) && value < 1'000'000'000'000LL; ++at)
        value = value * 10 + (text[at] - '0');
    value = negative ? -value : value;
    return static_cast<int>(std::clamp<long long>(value, -2147483647LL, 2147483647LL));
}

// The date must be four, two and two digits, each group optionally followed by a dot; anything
// else gives an invalid value. A missing time part counts as zero, so a time of "14" gives
// 14:00:00.
dcm::AutomationDate DateTimeOf(std::string_view date, std::string_view time) {
    std::size_t at = 0;
    const auto year = Digits(date, at, 4);
    SkipSeparator(date, at, '.');
    const auto month = Digits(date, at, 2);
    SkipSeparator(date, at, '.');
    const auto day = Digits(date, at, 2);
    if (!year || !month || !day)
        return dcm::AutomationDate{0.0, false};
    at = 0;
    const int hour = Digits(time, at, 2).value_or(0);
    SkipSeparator(time, at, ':');
    const int minute = Digits(time, at, 2).value_or(0);
    SkipSeparator(time, at, ':');
    const int second = Digits(time, at, 2).value_or(0);
    auto dateTime = dcm::AutomationDate::FromParts(*year, *month, *day, hour, minute, second);
    if (!dateTime.valid) // a time of day that is none still leaves the date
        dateTime = dcm::AutomationDate::FromParts(*year, *month, *day);
    return dateTime;
}

void ReadHeaderAttributes(const dcm::CDicomTagStream& dataSet, std::string_view inheritedCharset,
                          CImageHeader& header) {
    // The data set's own character set wins; otherwise the inherited one is used, such as the
    // DICOMDIR's for a record.
    std::string charset = RawText(dataSet, kSpecificCharacterSet);
    if (charset.empty())
        charset = inheritedCharset;
    const auto text = [&](std::uint32_t tag) { return dcm::DecodeText(RawText(dataSet, tag), charset); };
    // Each field is set only when its element is present, so a value from an earlier call survives
    // a data set that lacks it; a present but empty element does clear it.
    if (dataSet.FindTag(kPatientName))
        header.patientName = dcm::DecodePersonName(RawText(dataSet, kPatientName), charset);
    if (dataSet.FindTag(kPatientId))
        header.patientId = text(kPatientId);
    if (dataSet.FindTag(kStudyInstanceUid))
        header.studyUid = RawText(dataSet, kStudyInstanceUid);
    if (dataSet.FindTag(kStudyDescription))
        header.studyDescription = text(kStudyDescription);
    // Study time is read only together with a study date, and an absent time counts as midnight.
    if (dataSet.FindTag(kStudyDate))
        header.studyDateTime = DateTimeOf(RawText(dataSet, kStudyDate), RawText(dataSet, kStudyTime));
    if (dataSet.FindTag(kSeriesInstanceUid))
        header.seriesUid = RawText(dataSet, kSeriesInstanceUid);
    if (dataSet.FindTag(kSeriesDescription))
        header.seriesDescription = text(kSeriesDescription);
    // Numbers are set only when they parse, so an unreadable number keeps the earlier value.
    if (const auto number = IntegerText(dataSet, kSeriesNumber))
        header.seriesNumber = number;
    if (dataSet.FindTag(kSeriesDate))
        header.seriesDateTime = DateTimeOf(RawText(dataSet, kSeriesDate), RawText(dataSet, kSeriesTime));
    if (const auto number = IntegerText(dataSet, kInstanceNumber))
        header.instanceNumber = number;
    // UIDs come from the data set, or else from the meta group, and are set only when one is
    // found.
    if (auto uid = FirstOf(dataSet, kSopClassUid, kMediaStorageSopClassUid); !uid.empty())
        header.sopClassUid = std::move(uid);
    if (auto uid = FirstOf(dataSet, kSopInstanceUid, kMediaStorageSopInstanceUid); !uid.empty())
        header.sopInstanceUid = std::move(uid);
}

bool IsNonImageSopClass(std::string_view uid) {
    // The prefixes end in a dot, so a class matches the members of its family but not a longer
    // number that shares the digits; the ".9." prefix does not match a class that starts ".90".
    static constexpr std::string_view kFamilies[] = {
        "1.2.840.10008.5.1.4.1.1.88.",  // structured reports, key object selections
        "1.2.840.10008.5.1.4.1.1.11.",  // presentation states
        "1.2.840.10008.5.1.4.1.1.9.",   // waveforms
        "1.2.840.10008.5.1.4.1.1.104.", // encapsulated documents
    };
    static constexpr std::string_view kClasses[] = {
        kDirectoryClass,
        "1.2.840.10008.5.1.4.1.1.66",    // raw data
        "1.2.840.10008.5.1.4.1.1.66.1",  // spatial registration
        "1.2.840.10008.5.1.4.1.1.66.2",  // spatial fiducials
        "1.2.840.10008.5.1.4.1.1.66.3",  // deformable registration
        "1.2.840.10008.5.1.4.1.1.481.3", // structure set
        "1.2.840.10008.5.1.4.1.1.481.5", // plan
    };
    return std::any_of(std::begin(kFamilies), std::end(kFamilies),
                       [&](std::string_view family) { return uid.starts_with(family); }) ||
           std::find(std::begin(kClasses), std::end(kClasses), uid) != std::end(kClasses);
}

HeaderOutcome ReadImageHeader(const std::filesystem::path& path, const CFileReader& reader,
                              CImageHeader& header, std::string& reason, std::stop_token stop,
                              std::size_t firstPrefix) {
    // At least 256 bytes, which covers the 132 that DetectDicomLayout needs to see the Part 10
    // marker.
    std::size_t wanted = std::max<std::size_t>(firstPrefix, 256);
    std::shared_ptr<dcm::CFileBuffer> buffer;
    for (;;) {
        if (stop.stop_requested())
            return HeaderOutcome::Cancelled;
        // Read into the buffer the parser reads from; a grown prefix keeps what was read.
        const std::size_t had = buffer ? buffer->Size() : 0;
        // The new buffer takes over the bytes already read, and only the bytes beyond had are read
        // from the file.
        auto grown = std::make_shared<dcm::CFileBuffer>(wanted);
        if (buffer)
            std::memcpy(grown->MutableBytes(), buffer->Bytes(), had);
        buffer = std::move(grown);
        const auto got =
            reader.ReadAt(path, had, std::span<std::uint8_t>(buffer->MutableBytes() + had, wanted - had));
        if (!got) {
            reason = "cannot be read";
            return HeaderOutcome::Unreadable;
        }
        // Shrinks to what was actually read; fewer bytes than asked for mean the file has ended.
        buffer->Shrink(had + *got);
        // A read from a slow disc can take long: a stop asked meanwhile is not kept waiting.
        if (stop.stop_requested())
            return HeaderOutcome::Cancelled;
        const bool wholeFile = buffer->Size() < wanted;
        const DicomLayout layout = DetectDicomLayout({buffer->Bytes(), buffer->Size()});
        if (layout == DicomLayout::NotDicom) {
            reason = "not a DICOM file";
            return HeaderOutcome::NotDicom;
        }

        dcm::CDicomTagStream dataSet(32);
        CHeaderTagFactory factory;
        factory.SetTopLevel(&dataSet);
        dcm::CDicomIFStream in(buffer);
        bool cutShort = false;
        std::optional<std::string> failure;
        try {
            ReadDicomElements(in, layout, dataSet, factory);
        } catch (const dcm::CDicomException_EOF&) {
            cutShort = true;
        } catch (const dcm::CDicomException& error) {
            failure = error.Message();
        }
        // The class is known from the meta group long before the end of a large object.
        const std::string sopClass = FirstOf(dataSet, kSopClassUid, kMediaStorageSopClassUid);
        // A non-image class decides the outcome even when the parse failed or stopped short.
        if (IsNonImageSopClass(sopClass)) {
            reason =
                sopClass == kDirectoryClass ? "a DICOMDIR" : "holds no image (SOP class " + sopClass + ")";
            return HeaderOutcome::NotImage;
        }
        // Pixel data seen means the header is whole; it is read again into a cleared header with
        // no inherited character set.
        if (factory.SawPixelData()) {
            header = {};
            ReadHeaderAttributes(dataSet, {}, header);
            return HeaderOutcome::Image;
        }
        if (failure) {
            reason = *failure;
            return HeaderOutcome::Unreadable;
        }
        // Each pass asks for four times as much and parses from the start. From 256 bytes the
        // passes read 256 bytes, then 1, 4, 16, 64 and 256 KiB, then 1, 4, 16 and 64 MiB; a file
        // still without pixel data at 64 MiB is given up.
        if (!wholeFile) {
            if (wanted >= kLongestHeader) {
                reason = "holds no image in its first 64 MB";
                return HeaderOutcome::NotImage;
            }
            wanted *= 4;
            continue;
        }
        // The whole file was read, so without pixel data it was either cut off inside an element
        // or holds no image.
        reason = cutShort ? "ends inside its header" : "holds no image";
        return cutShort ? HeaderOutcome::Unreadable : HeaderOutcome::NotImage;
    }
}
