#pragma once
// Elements whose values are binary numbers in the stream's byte order, and the raw
// byte and word buffers.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "dcm/CDicomTag.h"
#include "dcm/CDicomValueListTag.h"

namespace dcm {

struct TagPair {
    std::uint16_t group = 0, element = 0;
    bool operator==(const TagPair&) const = default;
};

// Fixed-size values; a length that is not a multiple of the size throws Traits::kMessage.
template <class Traits> class CDicomBinaryTag : public CDicomValueListTag<Traits> {
public:
    using CDicomValueListTag<Traits>::CDicomValueListTag;

    void Read(CDicomIStream& in, const CDicomDictionary& dictionary, const CDicomTagFactory& factory,
              CDicomTagStream* owner, unsigned flags) override;
};

namespace traits {
#define PIXRA_BINARY_TRAITS(NAME, VALUE, SIZE)                                                               \
    struct NAME {                                                                                            \
        using Value = VALUE;                                                                                 \
        static constexpr std::uint32_t kSize = SIZE;                                                         \
        static const char* const kMessage;                                                                   \
        static constexpr bool kCountsOne = false;                                                            \
        static void ReadAll(CDicomIStream& in, std::span<Value> values);                                     \
        static void Print(std::ostream& out, const Value& value);                                            \
    }
PIXRA_BINARY_TRAITS(AT, TagPair, 4);
PIXRA_BINARY_TRAITS(FD, double, 8);
PIXRA_BINARY_TRAITS(FL, float, 4);
PIXRA_BINARY_TRAITS(SL, std::int32_t, 4);
PIXRA_BINARY_TRAITS(SS, std::int16_t, 2);
PIXRA_BINARY_TRAITS(UL, std::uint32_t, 4);
#undef PIXRA_BINARY_TRAITS
struct US {
    using Value = std::uint16_t;
    static constexpr std::uint32_t kSize = 2;
    static const char* const kMessage;
    // Counted as one value however many it holds.
    static constexpr bool kCountsOne = true;
    static void ReadAll(CDicomIStream& in, std::span<Value> values);
    static void Print(std::ostream& out, const Value& value);
};
} // namespace traits

class CDicomTag_AT : public CDicomBinaryTag<traits::AT> {
public:
    using CDicomBinaryTag::CDicomBinaryTag;
};
class CDicomTag_FD : public CDicomBinaryTag<traits::FD> {
public:
    using CDicomBinaryTag::CDicomBinaryTag;
};
class CDicomTag_FL : public CDicomBinaryTag<traits::FL> {
public:
    using CDicomBinaryTag::CDicomBinaryTag;
};
class CDicomTag_SL : public CDicomBinaryTag<traits::SL> {
public:
    using CDicomBinaryTag::CDicomBinaryTag;
};
class CDicomTag_SS : public CDicomBinaryTag<traits::SS> {
public:
    using CDicomBinaryTag::CDicomBinaryTag;
};
class CDicomTag_UL : public CDicomBinaryTag<traits::UL> {
public:
    using CDicomBinaryTag::CDicomBinaryTag;
};
class CDicomTag_US : public CDicomBinaryTag<traits::US> {
public:
    using CDicomBinaryTag::CDicomBinaryTag;
};

// Raw bytes, in file order.
class CDicomByteTag : public CDicomTag {
public:
    using CDicomTag::CDicomTag;
    void Read(CDicomIStream& in, const CDicomDictionary& dictionary, const CDicomTagFactory& factory,
              CDicomTagStream* owner, unsigned flags) override;
    std::span<const std::uint8_t> Bytes() const { return m_bytes; }

protected:
    std::vector<std::uint8_t> m_bytes;
};

class CDicomTag_OB : public CDicomByteTag {
public:
    using CDicomByteTag::CDicomByteTag;
    std::int32_t GetMultiplicity() const override { return m_bytes.size() > 1 ? 1 : 0; }

protected:
    void PrintValue(std::ostream& out) const override;
};

// An element of unknown VR. One of undefined length is a sequence the reader cannot
// interpret (a private one in implicit VR): it is read through and holds no bytes.
class CDicomTag_UN : public CDicomByteTag {
public:
    using CDicomByteTag::CDicomByteTag;
    void Read(CDicomIStream& in, const CDicomDictionary& dictionary, const CDicomTagFactory& factory,
              CDicomTagStream* owner, unsigned flags) override;
    std::int32_t GetMultiplicity() const override { return m_bytes.empty() ? 0 : 1; }

protected:
    void PrintValue(std::ostream& out) const override;
};

// 16-bit words. Little-endian words at an even file offset are used in place: the
// element shares the file's buffer instead of copying the pixel data.
class CDicomTag_OW : public CDicomTag {
public:
    using CDicomTag::CDicomTag;
    void Read(CDicomIStream& in, const CDicomDictionary& dictionary, const CDicomTagFactory& factory,
              CDicomTagStream* owner, unsigned flags) override;
    std::int32_t GetMultiplicity() const override { return m_words.empty() ? 0 : 1; }
    std::span<const std::uint16_t> Words() const { return m_words; }
    // What keeps the words alive (the file's buffer, or the element's own swapped
    // copy): holders of it may use Words() after the element is gone.
    const std::shared_ptr<const void>& Storage() const { return m_storage; }

protected:
    void PrintValue(std::ostream& out) const override;

private:
    std::shared_ptr<const void> m_storage;
    std::span<const std::uint16_t> m_words;
};

extern template class CDicomBinaryTag<traits::AT>;
extern template class CDicomBinaryTag<traits::FD>;
extern template class CDicomBinaryTag<traits::FL>;
extern template class CDicomBinaryTag<traits::SL>;
extern template class CDicomBinaryTag<traits::SS>;
extern template class CDicomBinaryTag<traits::UL>;
extern template class CDicomBinaryTag<traits::US>;

} // namespace dcm
