/*
 * Pins the string-level behaviour of the layout reader. ExtractElements pulls named elements in
 * order, NodeName and InnerText take a node apart, and SplitChildren cuts an element's content
 * into text and element children. GetAttribute finds and decodes a quoted value, and ParseNumber
 * reads an integer within bounds. Most cases target edges: self-closing tags, elements that never
 * close, whitespace-only text, the hundred-child limit and quoting rules. The two parameterised
 * suites are tables whose readable case names are turned into valid test names.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "annotate/LayoutReader.h"

namespace {

using namespace layout;
using Strings = std::vector<std::string>;

// Unrelated elements and the text between matches are skipped. Each match keeps its own start and
// end tags.
TEST(LayoutReader, ExtractsElementsInDocumentOrder) {
    const std::string text = "<Root><Box A=\"1\">x</Box> <Other/> <Box A=\"2\"><BR/></Box></Root>";
    EXPECT_EQ(ExtractElements(text, "Box"), (Strings{"<Box A=\"1\">x</Box>", "<Box A=\"2\"><BR/></Box>"}));
}

TEST(LayoutReader, SelfClosingElementIsItsTagAlone) {
    // "<Box/>" must not swallow the next box up to its end tag.
    const std::string text = "<Box Visible=\"1\"/><Box Visible=\"0\">y</Box>";
    EXPECT_EQ(ExtractElements(text, "Box"), (Strings{"<Box Visible=\"1\"/>", "<Box Visible=\"0\">y</Box>"}));
}

// The second Box has no end tag, so extraction stops there and the third Box is never reached.
// Empty input yields no elements.
TEST(LayoutReader, ElementWithoutEndTagEndsTheExtraction) {
    EXPECT_EQ(ExtractElements("<Box>a</Box><Box>b<Box>c", "Box"), (Strings{"<Box>a</Box>"}));
    EXPECT_TRUE(ExtractElements("", "Box").empty());
}

// One row of the node table: a readable name, the node text, and its expected name and inner text.
struct NodeCase {
    const char* name;
    std::string node;
    std::string nodeName;
    std::string inner;
};

// A node that does not start with '<' is named "#text" and is its own inner text. A tab or line
// feed ends an element name just as a blank does.
const NodeCase kNodes[] = {
    {"element", "<Dicom Max=\"5\">Patient_ID</Dicom>", "Dicom", "Patient_ID"},
    {"name ends at a tab", "<Tab\tSpace=\"1\"></Tab>", "Tab", ""},
    {"name ends at a line feed", "<Check\nExpr=\"a\">x</Check>", "Check", "x"},
    {"self-closing", "<BR/>", "BR", ""},
    {"self-closing with attributes", "<Tab Space=\"2\"/>", "Tab", ""},
    {"empty pair", "<BR></BR>", "BR", ""},
    {"nested inner keeps its tags", "<Bold><Dicom>X</Dicom></Bold>", "Bold", "<Dicom>X</Dicom>"},
    {"text node", "ID:", "#text", "ID:"},
};

class LayoutNodes : public testing::TestWithParam<NodeCase> {};

TEST_P(LayoutNodes, NameAndInnerText) {
    EXPECT_EQ(NodeName(GetParam().node), GetParam().nodeName);
    EXPECT_EQ(InnerText(GetParam().node), GetParam().inner);
}

// Test names may hold only letters, digits and underscores, so every other character becomes '_'.
// For example, "name ends at a tab" becomes name_ends_at_a_tab. The cast to unsigned char keeps
// isalnum defined for bytes above 127.
INSTANTIATE_TEST_SUITE_P(Reader, LayoutNodes, testing::ValuesIn(kNodes), [](const auto& test) {
    std::string name = test.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

// Text in front of an element becomes a child of its own.
TEST(LayoutReader, SplitsTextBeforeAnElement) {
    EXPECT_EQ(SplitChildren("<Box>ID:<Dicom>Patient_ID</Dicom></Box>"),
              (Strings{"ID:", "<Dicom>Patient_ID</Dicom>"}));
}

TEST(LayoutReader, KeepsTextAfterTheLastElement) {
    EXPECT_EQ(SplitChildren("<Check Expr=\"a\"><Dicom>X</Dicom><Tab Space=\"0\"></Tab>mm</Check>"),
              (Strings{"<Dicom>X</Dicom>", "<Tab Space=\"0\"></Tab>", "mm"}));
}

// Runs made only of blanks, including \v and \f, are dropped. Other text is trimmed, so "  two
// words  " yields "two words".
TEST(LayoutReader, WhiteSpaceBetweenElementsMakesNoText) {
    EXPECT_EQ(SplitChildren("<Box>\n  <BR></BR>\r\n\t<Ruler/>  \v\f</Box>"),
              (Strings{"<BR></BR>", "<Ruler/>"}));
    EXPECT_EQ(SplitChildren("<Box>  two words  <BR/></Box>"), (Strings{"two words", "<BR/>"}));
}

// An open <BR> ends at the first <BR/> after it. The Tab, having no such tag, ends at the first
// "/>", which is the one of <X/>.
TEST(LayoutReader, ElementWithoutEndTagEndsAtAnEmptyTagOfItsNameOrAtTheFirstSlashBracket) {
    EXPECT_EQ(SplitChildren("<Box><BR>a<BR/>b</Box>"), (Strings{"<BR>a<BR/>", "b"}));
    EXPECT_EQ(SplitChildren("<Box><Tab Space=\"1\"><X/>c</Box>"), (Strings{"<Tab Space=\"1\"><X/>", "c"}));
    // Nothing closes it: the rest is ignored.
    EXPECT_EQ(SplitChildren("<Box>a<Dicom>X</Box>"), (Strings{"a"}));
}

// 130 children go in and only the first 100 come out.
TEST(LayoutReader, IgnoresChildrenAfterTheHundredth) {
    std::string text = "<Box>";
    for (int i = 0; i < 130; ++i)
        text += "<BR></BR>";
    text += "</Box>";
    EXPECT_EQ(SplitChildren(text).size(), 100u);
}

// One row of the attribute table: a readable name, the element, the attribute asked for and the
// expected value.
struct AttributeCase {
    const char* name;
    std::string element;
    std::string attribute;
    std::string value;
};

// The name must be followed directly by '=', and only double quotes delimit. In the single-quote
// case, the first double quote after "Face=" opens Size's value, hence "18". &amp; is decoded
// last, so "&amp;gt;" stays "&gt;". If the start tag lacks the attribute, the search goes on into
// the content.
const AttributeCase kAttributes[] = {
    {"plain", "<Tab Space=\"2\"></Tab>", "Space", "2"},
    {"blank before equals is not the attribute", "<Tab Space =\"2\"></Tab>", "Space", ""},
    {"absent", "<Tab Label=\"2\"></Tab>", "Space", ""},
    {"greater than", "<Check Expr=\"Repetition_Time &gt; 0\">x</Check>", "Expr", "Repetition_Time > 0"},
    {"all five references", "<Check Expr=\"&lt;&gt;&quot;&apos;&amp;\"/>", "Expr", "<>\"'&"},
    {"ampersand replaced last", "<Check Expr=\"&amp;gt;\"/>", "Expr", "&gt;"},
    {"single quotes do not delimit", "<Font Face='Verdana' Size=\"18\"/>", "Face", "18"},
    {"no closing quote", "<Font Face=\"Verdana/>", "Face", ""},
    {"found in the content when the start tag lacks it", "<Box><Tab Space=\"3\"/></Box>", "Space", "3"},
    {"start tag first", "<Box Space=\"1\"><Tab Space=\"3\"/></Box>", "Space", "1"},
    {"value from the first quote after the name", "<Box BkMode= \"OPAQUE\">", "BkMode", "OPAQUE"},
};

class LayoutAttributes : public testing::TestWithParam<AttributeCase> {};

TEST_P(LayoutAttributes, Value) {
    EXPECT_EQ(GetAttribute(GetParam().element, GetParam().attribute), GetParam().value);
}

// The same renaming as for the node cases.
INSTANTIATE_TEST_SUITE_P(Reader, LayoutAttributes, testing::ValuesIn(kAttributes), [](const auto& test) {
    std::string name = test.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

// Reads like atoi: leading whitespace, then an optional sign directly followed by digits, stopping
// at the first non-digit. So "1 2" gives 1, while "- 3" and "abc" give 0. Values beyond the bounds
// clamp to plus or minus kMaxNumber.
TEST(LayoutReader, ReadsNumbersAsAtoiDoesWithinBounds) {
    const std::pair<std::string, int> cases[] = {
        {"50%", 50},
        {"  -7px", -7},
        {"+12", 12},
        {"", 0},
        {"abc", 0},
        {"\t\n3", 3},
        {"- 3", 0},
        {"1 2", 1},
        {"99999999999999", kMaxNumber},
        {"-99999999999999", -kMaxNumber},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(ParseNumber(text), value) << '"' << text << '"';
}

} // namespace
