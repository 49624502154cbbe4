#pragma once
// The element model: one class per value representation, all derived from CDicomTag.

#include <cstdint>
#include <memory>
#include <ostream>

namespace dcm {

class CDicomDictionary;
class CDicomIStream;
class CDicomTagFactory;
class CDicomTagStream;

// Transfer-syntax flags that drive the readers.
enum TransferSyntaxFlags : unsigned {
    kImplicitLittleEndian = 1,
    kExplicitLittleEndian = 4,
    kExplicitBigEndian = 8,
};
constexpr bool IsExplicitVR(unsigned flags) {
    return (flags & 0xC) != 0;
}
constexpr bool IsBigEndian(unsigned flags) {
    return (flags & 5) == 0;
}

constexpr std::uint32_t kUndefinedLength = 0xFFFFFFFF;

struct DicomTagHeader {
    std::uint32_t tag = 0;
    std::uint16_t vr = 0;
    std::uint32_t length = 0;
    bool operator==(const DicomTagHeader&) const = default;
};

class CDicomTag {
public:
    explicit CDicomTag(const DicomTagHeader& header)
        : m_tag(header.tag), m_vr(header.vr), m_length(header.length) {}
    CDicomTag(const CDicomTag&) = delete;
    CDicomTag& operator=(const CDicomTag&) = delete;
    virtual ~CDicomTag() = default;

    // "gggg,eeee" then, with a dictionary, " " + the name right-aligned in 50 + " : ",
    // then the values joined by backslashes.
    virtual void Print(std::ostream& out, bool omitHeader, const CDicomDictionary* dictionary) const;
    // Reads exactly the value; the header has been read already.
    virtual void Read(CDicomIStream& in, const CDicomDictionary& dictionary, const CDicomTagFactory& factory,
                      CDicomTagStream* owner, unsigned flags) = 0;
    // The viewer never writes DICOM.
    virtual void Write(std::ostream&, unsigned) const {}
    virtual std::int32_t GetMultiplicity() const = 0;

    std::uint32_t Tag() const { return m_tag; }
    std::uint16_t VR() const { return m_vr; }
    std::uint32_t Length() const { return m_length; }
    // A text value that failed its syntax check: the element is kept without values.
    bool IsInvalid() const { return m_invalid; }

protected:
    virtual void PrintValue(std::ostream& out) const = 0;
    void SetInvalid(bool invalid) { m_invalid = invalid; }

private:
    std::uint32_t m_tag;
    std::uint16_t m_vr;
    std::uint32_t m_length;
    bool m_invalid = false;
};

} // namespace dcm
