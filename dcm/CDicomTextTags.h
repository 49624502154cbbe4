#pragma once
// Elements whose values are text in the file: each checks its syntax over the whole
// value, and only a valid value is split at backslashes and converted.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dcm/CDicomTag.h"
#include "dcm/CDicomValueListTag.h"

namespace dcm {

// The syntax checks; each succeeds only when its scan consumes the whole text.
namespace syntax {
bool CheckAE(std::string_view s);
bool CheckAS(std::string_view s);
bool CheckCS(std::string_view s);
bool CheckDA(std::string_view s);
bool CheckDS(std::string_view s);
bool CheckDT(std::string_view s);
bool CheckIS(std::string_view s);
bool CheckLO(std::string_view s); // also SH
bool CheckPN(std::string_view s);
bool CheckTM(std::string_view s);
bool CheckUI(std::string_view s);
} // namespace syntax

struct AgeValue {
    std::int16_t number = 0;
    char unit = '\0'; // none when the value stopped short of its unit
    bool operator==(const AgeValue&) const = default;
};
struct DateValue {
    std::int16_t year = 0, month = 0, day = 0;
    bool operator==(const DateValue&) const = default;
};
struct TimeValue {
    std::int16_t hour = 0, minute = 0, second = 0;
    bool operator==(const TimeValue&) const = default;
};

// Reads the text, checks it, and on success converts each backslash-separated piece
// with Traits::Convert.
template <class Traits> class CDicomTextTag : public CDicomValueListTag<Traits> {
public:
    using CDicomValueListTag<Traits>::CDicomValueListTag;

    void Read(CDicomIStream& in, const CDicomDictionary& dictionary, const CDicomTagFactory& factory,
              CDicomTagStream* owner, unsigned flags) override;

    // The value as read, up to an embedded NUL, before it was split at backslashes: in
    // the multi-byte character sets a backslash byte can be half of a character, so text
    // is decoded from this. Empty for an element that was not read from a file.
    const std::string& RawText() const { return m_raw; }

private:
    std::string m_raw;
};

#define PIXRA_TEXT_TRAITS(NAME, VALUE)                                                                       \
    struct NAME {                                                                                            \
        using Value = VALUE;                                                                                 \
        static bool Check(std::string_view text, std::uint32_t length);                                      \
        static Value Convert(std::string_view piece);                                                        \
        static void Print(std::ostream& out, const Value& value);                                            \
        static constexpr bool kCountsOne = false;                                                            \
    }

namespace traits {
PIXRA_TEXT_TRAITS(AE, std::string);
PIXRA_TEXT_TRAITS(AS, AgeValue);
PIXRA_TEXT_TRAITS(CS, std::string);
PIXRA_TEXT_TRAITS(DA, DateValue);
PIXRA_TEXT_TRAITS(DS, double);
PIXRA_TEXT_TRAITS(DT, std::string);
PIXRA_TEXT_TRAITS(IS, std::int32_t);
PIXRA_TEXT_TRAITS(PN, std::string);
PIXRA_TEXT_TRAITS(SH, std::string);
PIXRA_TEXT_TRAITS(ST, std::string);
PIXRA_TEXT_TRAITS(TM, TimeValue);
PIXRA_TEXT_TRAITS(UI, std::string);
struct LO {
    using Value = std::string;
    static bool Check(std::string_view text, std::uint32_t length);
    static Value Convert(std::string_view piece);
    static void Print(std::ostream& out, const Value& value);
    // A long string counts as one value however many it holds.
    static constexpr bool kCountsOne = true;
};
} // namespace traits
#undef PIXRA_TEXT_TRAITS

class CDicomTag_AE : public CDicomTextTag<traits::AE> {
public:
    using CDicomTextTag::CDicomTextTag;
};
class CDicomTag_AS : public CDicomTextTag<traits::AS> {
public:
    using CDicomTextTag::CDicomTextTag;
};
class CDicomTag_CS : public CDicomTextTag<traits::CS> {
public:
    using CDicomTextTag::CDicomTextTag;
};
class CDicomTag_DA : public CDicomTextTag<traits::DA> {
public:
    using CDicomTextTag::CDicomTextTag;
};
class CDicomTag_DS : public CDicomTextTag<traits::DS> {
public:
    using CDicomTextTag::CDicomTextTag;
};
class CDicomTag_DT : public CDicomTextTag<traits::DT> {
public:
    using CDicomTextTag::CDicomTextTag;
};
class CDicomTag_IS : public CDicomTextTag<traits::IS> {
public:
    using CDicomTextTag::CDicomTextTag;
};
class CDicomTag_LO : public CDicomTextTag<traits::LO> {
public:
    using CDicomTextTag::CDicomTextTag;
};
class CDicomTag_PN : public CDicomTextTag<traits::PN> {
public:
    using CDicomTextTag::CDicomTextTag;
};
class CDicomTag_SH : public CDicomTextTag<traits::SH> {
public:
    using CDicomTextTag::CDicomTextTag;
};
class CDicomTag_ST : public CDicomTextTag<traits::ST> {
public:
    using CDicomTextTag::CDicomTextTag;
};
class CDicomTag_TM : public CDicomTextTag<traits::TM> {
public:
    using CDicomTextTag::CDicomTextTag;
};
class CDicomTag_UI : public CDicomTextTag<traits::UI> {
public:
    using CDicomTextTag::CDicomTextTag;
};

// One text, never split.
class CDicomLongTextTag : public CDicomTag {
public:
    using CDicomTag::CDicomTag;
    std::int32_t GetMultiplicity() const override { return m_text.empty() ? 0 : 1; }
    const std::string& Text() const { return m_text; }

protected:
    void PrintValue(std::ostream& out) const override { out << m_text; }
    std::string m_text;
};

// Marked invalid beyond 1024 bytes, but keeps its text; only a valid one is trimmed.
class CDicomTag_LT : public CDicomLongTextTag {
public:
    using CDicomLongTextTag::CDicomLongTextTag;
    void Read(CDicomIStream& in, const CDicomDictionary& dictionary, const CDicomTagFactory& factory,
              CDicomTagStream* owner, unsigned flags) override;
};

class CDicomTag_UT : public CDicomLongTextTag {
public:
    using CDicomLongTextTag::CDicomLongTextTag;
    void Read(CDicomIStream& in, const CDicomDictionary& dictionary, const CDicomTagFactory& factory,
              CDicomTagStream* owner, unsigned flags) override;
};

extern template class CDicomTextTag<traits::AE>;
extern template class CDicomTextTag<traits::AS>;
extern template class CDicomTextTag<traits::CS>;
extern template class CDicomTextTag<traits::DA>;
extern template class CDicomTextTag<traits::DS>;
extern template class CDicomTextTag<traits::DT>;
extern template class CDicomTextTag<traits::IS>;
extern template class CDicomTextTag<traits::LO>;
extern template class CDicomTextTag<traits::PN>;
extern template class CDicomTextTag<traits::SH>;
extern template class CDicomTextTag<traits::ST>;
extern template class CDicomTextTag<traits::TM>;
extern template class CDicomTextTag<traits::UI>;

} // namespace dcm
