// The three text operations of the index reader, its clean-up, and its date-times.
#include <gtest/gtest.h>

#include "catalogue/IndexDateTime.h"
#include "catalogue/IndexText.h"

namespace {

struct Cleanup {
    const char* name;
    std::string_view in;
    std::string_view out;
};

// Each replacement runs once, in a fixed order. "&lt;" is undone before "&amp;", so "&amp;lt;"
// ends as "&lt;"; no replacement rescans its own output, so "&amp;amp;" ends as "&amp;". The UTF-8
// pair C2 B0 becomes the single byte B0 only when both bytes are present. The literals are split
// before "C" because a hex escape would otherwise take the C as another digit.
const Cleanup kCleanups[] = {
    {"entities", "&lt;b&gt; &apos;x&apos; &quot;y&quot; a&amp;b", "<b> 'x' \"y\" a&b"},
    {"escaped entity stays an entity", "&amp;lt;", "&lt;"},
    {"escaped ampersand entity", "&amp;amp;", "&amp;"},
    // The quote entity is replaced after the ampersand one, so it is undone twice.
    {"escaped quote entity", "&amp;quot;", "\""},
    {"degree sign to Latin-1",
     "37\xC2\xB0"
     "C",
     "37\xB0"
     "C"},
    {"lone bytes untouched", "\xC2 \xB0 & ;", "\xC2 \xB0 & ;"},
};

TEST(IndexText, CleanUpUndoesEachSubstitutionOnceInOrder) {
    for (const auto& c : kCleanups)
        EXPECT_EQ(CleanIndexText(std::string(c.in)), c.out) << c.name;
}

TEST(IndexText, TakeElementAnswersTheWholeElementAndRemovesEveryCopy) {
    std::string source = "<S>x<Image a=\"1\">IM1</Image><Image a=\"1\">IM1</Image><Image>IM2</Image></S>";
    // The first match comes back whole with its attributes. Both identical copies are removed,
    // while the differing element stays.
    EXPECT_EQ(TakeElement(source, "Image"), "<Image a=\"1\">IM1</Image>");
    EXPECT_EQ(source, "<S>x<Image>IM2</Image></S>");
    EXPECT_EQ(TakeElement(source, "Image"), "<Image>IM2</Image>");
    // With no element left, the answer is empty.
    EXPECT_EQ(TakeElement(source, "Image"), "");
    EXPECT_EQ(source, "<S>x</S>");
}

TEST(IndexText, TakeElementIsEmptyWithoutBothTagsInOrder) {
    // None of these has an opening tag followed by a closing one, and the source must stay as it
    // was.
    for (std::string source : {"<Image>IM1", "IM1</Image>", "</Image>x<Image>", "</Image><Image"}) {
        const std::string before = source;
        EXPECT_EQ(TakeElement(source, "Image"), "") << before;
        EXPECT_EQ(source, before);
    }
}

struct AttributeCase {
    std::string_view element;
    std::string_view name;
    std::string_view value;
};

// The value runs from the first quote after the first "name=" to the next quote. The name is found
// anywhere, element content included, and a blank before "=" does not match.
const AttributeCase kAttributes[] = {
    {"<Study Id=\"1.2\" Date=\"2020-01-02\">", "Id", "1.2"},
    {"<Study Date=\"x\">L<Series Id=\"9.9\">", "Id", "9.9"}, // found in the content as well
    {"<Study Id=\"\">", "Id", ""},
    {"<Study Id=1.2>", "Id", ""},                   // no quote at all
    {"<Study Id=\"1.2>", "Id", ""},                 // no closing quote
    {"<Study Date=\"2020\" Id = \"3\">", "Id", ""}, // blank before "="
    {"<Study X=\"a\" Id=b \"c\">", "Id", "c"},      // the first quote after the name
    {"<Study Id=\"1\">", "Date", ""},
};

TEST(IndexText, ReadAttributeTakesTheQuotedTextAfterTheFirstNameEquals) {
    for (const auto& c : kAttributes)
        EXPECT_EQ(ReadAttribute(c.element, c.name), c.value) << c.element;
}

TEST(IndexText, LeadingTextRunsFromTheFirstCloseToTheNextOpen) {
    // The text runs from the first ">" to the next "<"; a child element straight after the tag, or
    // no later "<", gives empty text.
    EXPECT_EQ(LeadingText("<Patient>DOE^JOHN<Study>S</Study></Patient>"), "DOE^JOHN");
    EXPECT_EQ(LeadingText("<Series Id=\"1\"><Image>IM1</Image></Series>"), "");
    EXPECT_EQ(LeadingText("<Image>IM1"), "");
}

struct DateTimeCase {
    std::string_view date;
    std::string_view time;
    std::optional<dcm::DateTimeParts> parts; // none: invalid
};

// Only hours and minutes are read, so 10:20:59 gives zero seconds. Month and day may lack a
// leading zero, and impossible calendar values are invalid.
const DateTimeCase kDateTimes[] = {
    {"2021-03-04", "10:20", dcm::DateTimeParts{2021, 3, 4, 10, 20, 0}},
    {" 2021-3-4", " 7:05", dcm::DateTimeParts{2021, 3, 4, 7, 5, 0}},
    {"2021-03-04T", "10:20:59", dcm::DateTimeParts{2021, 3, 4, 10, 20, 0}}, // trailing text ignored
    {"", "10:20", std::nullopt},
    {"2021-03-04", "", std::nullopt},
    {"2021-03", "10:20", std::nullopt},
    {"2021/03/04", "10:20", std::nullopt},
    {"2021-03-04", "10", std::nullopt},
    {"2021- 03-04", "10:20", dcm::DateTimeParts{2021, 3, 4, 10, 20, 0}}, // %d skips blanks
    {"2021 -03-04", "10:20", std::nullopt},                              // the literal does not
    {"2021-02-30", "10:20", std::nullopt},
    {"2021-03-04", "24:00", std::nullopt},
    {"2021-03-04", "10:60", std::nullopt},
    {"99999999999-01-01", "10:20", std::nullopt},
};

TEST(IndexDateTime, ParsesLikeScanfAndIsInvalidWhenAnythingIsMissing) {
    for (const auto& c : kDateTimes) {
        const auto parsed = ParseIndexDateTime(c.date, c.time);
        if (!c.parts) {
            EXPECT_FALSE(parsed.valid) << c.date << " " << c.time;
            continue;
        }
        EXPECT_TRUE(parsed.valid) << c.date << " " << c.time;
        // A valid parse must equal the date built from the same parts.
        EXPECT_EQ(parsed, dcm::AutomationDate::FromParts(*c.parts));
    }
}

TEST(IndexDateTime, DefaultFormatIsIsoLikeOrInvalid) {
    // Hours and minutes are zero-padded ("07:05"); an invalid value formats as the fixed text.
    EXPECT_EQ(FormatDateTimeDefault(dcm::AutomationDate::FromParts(2021, 3, 4, 7, 5)), "2021-03-04 07:05");
    EXPECT_EQ(FormatDateTimeDefault(ParseIndexDateTime("", "")), "Invalid DateTime");
}

} // namespace
