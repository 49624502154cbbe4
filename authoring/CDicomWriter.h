#pragma once
// A small DICOM writer for tests, fuzz seeds, benchmarks and the authoring tool:
// builds DICOM files (preamble, prefix, meta group, data set) in the three uncompressed transfer syntaxes,
// and on purpose also broken ones (wrong lengths, bad VRs, missing prefix, truncation).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace authoring {

enum class Syntax { ImplicitLittle, ExplicitLittle, ExplicitBig };
std::string_view SyntaxUid(Syntax syntax);

class CDataSetBuilder;

struct SequenceOptions {
    bool undefinedLength = false;     // sequence closed by a sequence delimitation item
    bool undefinedItemLength = false; // items closed by item delimitation items
};

// One element as it will be written. Binary values are kept as numbers and put into
// the byte order of the syntax when encoded; text and raw bytes are written as they are.
struct WriterElement {
    std::uint32_t tag = 0;
    std::string vr; // two characters; written in explicit VR syntaxes only
    enum class Kind { Bytes, Words16, Words32, Words64, Sequence } kind = Kind::Bytes;
    std::vector<std::uint8_t> bytes;    // Bytes
    std::vector<std::uint64_t> words;   // Words16/32/64, swapped for big endian
    std::vector<CDataSetBuilder> items; // Sequence
    SequenceOptions sequence;
    std::optional<std::uint32_t> lengthOverride; // written instead of the true length
    bool pad = true; // pad odd values to even length (space for text, NUL for UI and binary)
};

class CDataSetBuilder {
public:
    CDataSetBuilder();
    ~CDataSetBuilder();
    CDataSetBuilder(const CDataSetBuilder&);
    CDataSetBuilder& operator=(const CDataSetBuilder&);
    CDataSetBuilder(CDataSetBuilder&&) noexcept;
    CDataSetBuilder& operator=(CDataSetBuilder&&) noexcept;

    // Text VRs (AE AS CS DA DS DT IS LO LT PN SH ST TM UI UT): the value as written,
    // padded to even length (NUL for UI, space otherwise).
    CDataSetBuilder& Text(std::uint32_t tag, std::string_view vr, std::string_view value);
    CDataSetBuilder& US(std::uint32_t tag, std::vector<std::uint16_t> values);
    CDataSetBuilder& SS(std::uint32_t tag, std::vector<std::int16_t> values);
    CDataSetBuilder& UL(std::uint32_t tag, std::vector<std::uint32_t> values);
    CDataSetBuilder& SL(std::uint32_t tag, std::vector<std::int32_t> values);
    CDataSetBuilder& FL(std::uint32_t tag, std::vector<float> values);
    CDataSetBuilder& FD(std::uint32_t tag, std::vector<double> values);
    CDataSetBuilder& AT(std::uint32_t tag, std::vector<std::uint32_t> tags);
    CDataSetBuilder& OW(std::uint32_t tag, std::span<const std::uint16_t> words, std::string_view vr = "OW");
    CDataSetBuilder& OB(std::uint32_t tag, std::span<const std::uint8_t> bytes, std::string_view vr = "OB");
    CDataSetBuilder& Sequence(std::uint32_t tag, std::vector<CDataSetBuilder> items,
                              SequenceOptions options = {});
    // Value bytes written exactly as given, under any VR text (also invalid ones).
    CDataSetBuilder& Raw(std::uint32_t tag, std::string_view vr, std::span<const std::uint8_t> bytes,
                         std::optional<std::uint32_t> lengthOverride = std::nullopt);
    // Puts the private block under creator "V1" at (0011,0010) and (0011,1001), or at another slot.
    CDataSetBuilder& PrivateBlock(std::span<const std::uint8_t> block, std::uint8_t slot = 0x10,
                                  std::string_view vr = "OB");
    CDataSetBuilder& Add(WriterElement element);

    // The elements in the order added (no sorting: tests rely on writing disorder).
    const std::vector<WriterElement>& Elements() const { return m_elements; }
    WriterElement* Find(std::uint32_t tag);
    // Sorts the elements by tag, as a conforming writer does.
    CDataSetBuilder& Sort();

    std::vector<std::uint8_t> Encode(Syntax syntax) const;

private:
    std::vector<WriterElement> m_elements;
};

struct FileOptions {
    std::string prefix = "DICM";
    bool metaGroupLength = true;
    std::optional<std::string> transferSyntaxUid;          // instead of the syntax's own UID (as written)
    std::string sopClassUid = "1.2.840.10008.5.1.4.1.1.4"; // MR Image Storage
    std::string sopInstanceUid = "1.2.826.0.1.3680043.9.7433.1";
    std::vector<WriterElement> extraMeta; // appended after the standard meta elements
};

// Preamble, prefix, meta group (explicit VR little endian), then the data set in `syntax`.
std::vector<std::uint8_t> WriteDicomFile(const CDataSetBuilder& dataSet, Syntax syntax,
                                         const FileOptions& options = {});
void SaveFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// A plain MR image data set with every attribute the image object reads; the pixels are
// given row by row (rows * columns words).
struct ImageParams {
    int rows = 4, columns = 4;
    int bitsAllocated = 16, bitsStored = 12, pixelRepresentation = 0;
    std::vector<std::uint16_t> pixels; // empty: a ramp
    std::string patientName = "TEST^PATIENT";
    std::string patientId = "PX0001";
    std::string studyUid = "1.2.826.0.1.3680043.9.7433.2.1";
    std::string seriesUid = "1.2.826.0.1.3680043.9.7433.3.1";
    std::string sopInstanceUid = "1.2.826.0.1.3680043.9.7433.4.1";
    int seriesNumber = 1, imageNumber = 1;
    double windowCenter = 2048, windowWidth = 4096;
};
CDataSetBuilder MakeImageDataSet(const ImageParams& params);

} // namespace authoring
