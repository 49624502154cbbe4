// Which elements are private, which creator element reserves their block, and the walk
// through nested sequences.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "authoring/CDicomWriter.h"
#include "dcm/CDicomDictionary.h"
#include "dcm/CDicomStream.h"
#include "dcm/CDicomTagStream.h"
#include "dcm/DataSetWalk.h"
#include "dcm/Tag.h"

namespace dcm {
namespace {

TEST(PrivateTags, TellPrivateElementsAndTheCreatorOfTheirBlock) {
    struct Case {
        std::uint32_t tag;
        bool isPrivate;
        bool isCreator;
        std::uint32_t creator;
    } const cases[] = {
        {0x00290010, true, true, 0},           // a creator reserving (0029,10xx)
        {0x002910FF, true, false, 0x00290010}, // last element of that block
        {0x0029FF01, true, false, 0x002900FF}, // block of the last creator
        {0x00290001, true, false, 0},          // below the creators: no block
        {0x00291000, true, false, 0x00290010}, {0x00280030, false, false, 0}, // even group
        {0x00070010, false, false, 0}, // odd groups 0001 to 0007 are not private
        {0xFFFEE000, false, false, 0}, // item
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(IsPrivateTag(c.tag), c.isPrivate);
        EXPECT_EQ(IsPrivateCreatorTag(c.tag), c.isCreator);
        EXPECT_EQ(PrivateCreatorTagOf(c.tag), c.creator);
    }
}

TEST(WalkDataSet, VisitsItemsAfterTheirSequenceAndSkipsThemWhenAsked) {
    authoring::CDataSetBuilder inner;
    inner.Text(0x00080100, "SH", "T2"); // Code Value
    authoring::CDataSetBuilder item;
    item.Sequence(0x00400260, {inner}); // a sequence in an item
    authoring::CDataSetBuilder dataSet;
    dataSet.Text(0x00080060, "CS", "MR").Sequence(0x00081140, {item, item}).Text(0x00100010, "PN", "A^B");
    const auto bytes = authoring::WriteDicomFile(dataSet, authoring::Syntax::ExplicitLittle);
    CDicomTagStream stream;
    std::string failure;
    ASSERT_TRUE(stream.ReadBuffer(CFileBuffer::FromBytes(bytes), BuiltinDictionary(), nullptr, &failure))
        << failure;

    for (const bool enter : {true, false}) {
        std::vector<std::string> seen;
        WalkDataSet(stream, [&](const CWalkStep& step) {
            if (TagGroup(step.tag) == 0x0002)
                return true; // the file meta group the writer adds
            char text[32];
            std::snprintf(text, sizeof text, "%d %08X %d", step.depth, step.tag, step.item);
            seen.emplace_back(text);
            return enter || step.depth > 0;
        });
        const std::vector<std::string> entered = {
            "0 00080060 0", "0 00081140 0", "1 FFFEE000 1", "2 00400260 0", "3 FFFEE000 1", "4 00080100 0",
            "1 FFFEE000 2", "2 00400260 0", "3 FFFEE000 1", "4 00080100 0", "0 00100010 0"};
        const std::vector<std::string> skipped = {"0 00080060 0", "0 00081140 0", "0 00100010 0"};
        EXPECT_EQ(seen, enter ? entered : skipped);
    }
}

} // namespace
} // namespace dcm
