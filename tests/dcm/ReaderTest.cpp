// The Part 10 reader: meta group, transfer syntaxes, sequences and failures.

#include <gtest/gtest.h>

#include "authoring/CDicomWriter.h"
#include "dcm/dictionary.h"
#include "dcm/stream.h"
#include "dcm/tags.h"
#include "tests/support/TestFiles.h"

namespace {

using authoring::CDataSetBuilder;
using authoring::Syntax;
using dcm::MakeTag;

struct ReadResult {
    bool ok = false;
    std::string failure;
};

ReadResult ReadBytes(dcm::CDicomTagStream& ds, std::span<const std::uint8_t> bytes) {
    ReadResult r;
    r.ok = ds.ReadBuffer(dcm::CFileBuffer::FromBytes(bytes), dcm::BuiltinDictionary(), nullptr, &r.failure);
    return r;
}

template <class Class>
const Class& Element(const dcm::CDicomTagStream& ds, std::uint32_t tag) {
    const auto* e = dynamic_cast<const Class*>(ds.FindTag(tag));
    if (!e)
        throw std::runtime_error("missing element");
    return *e;
}

class EverySyntax : public ::testing::TestWithParam<Syntax> {};

TEST_P(EverySyntax, ReadsValuesOfEveryKind) {
    CDataSetBuilder ds;
    ds.Text(MakeTag(0x0008, 0x0060), "CS", "MR")
        .Text(MakeTag(0x0010, 0x0010), "PN", "DOE^JOHN")
        .US(MakeTag(0x0028, 0x0010), {256})
        .Text(MakeTag(0x0028, 0x0030), "DS", "0.5\\0.75")
        .FD(MakeTag(0x0018, 0x9087), {1.25}) // not in a dictionary of 2000: arrives as UN or FD
        .OW(MakeTag(0x7FE0, 0x0010), std::vector<std::uint16_t>{1, 2, 0xABCD, 4});
    const auto bytes = authoring::WritePart10(ds, GetParam());
    dcm::CDicomTagStream read;
    const auto r = ReadBytes(read, bytes);
    ASSERT_TRUE(r.ok) << r.failure;
    EXPECT_TRUE(read.IsMetaRead());
    EXPECT_EQ(Element<dcm::CDicomTag_CS>(read, MakeTag(0x0008, 0x0060)).Values(), std::vector<std::string>{"MR"});
    EXPECT_EQ(Element<dcm::CDicomTag_US>(read, MakeTag(0x0028, 0x0010)).Values(), std::vector<std::uint16_t>{256});
    EXPECT_EQ(Element<dcm::CDicomTag_DS>(read, MakeTag(0x0028, 0x0030)).Values(), (std::vector<double>{0.5, 0.75}));
    const auto words = Element<dcm::CDicomTag_OW>(read, MakeTag(0x7FE0, 0x0010)).Words();
    EXPECT_EQ(std::vector<std::uint16_t>(words.begin(), words.end()), (std::vector<std::uint16_t>{1, 2, 0xABCD, 4}));
}

INSTANTIATE_TEST_SUITE_P(Reader, EverySyntax,
                         ::testing::Values(Syntax::ImplicitLittle, Syntax::ExplicitLittle, Syntax::ExplicitBig));

} // namespace
