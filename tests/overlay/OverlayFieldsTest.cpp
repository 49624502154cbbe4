/*
 * Checks the text a CLayoutEngine returns for overlay field names, using a CTestCell host over
 * fixture images whose values are known. It also checks how seconds are stripped from time formats
 * and which position letters come from a plane's row and column directions. Most tests build a
 * data set, drop or replace some elements, wrap it in a cell and query GetFieldValue; the
 * FieldTable fixture gives each test a fresh cell and engine. Expected dates go through the system
 * locale, so results do not depend on the machine, and one test changes the process locales and
 * restores them before it may skip.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "annotate/ProgramText.h"
#include "authoring/CPrivateBlockWriter.h"
#include "display/overlay/CLayoutEngine.h"
#include "display/overlay/OverlayFields.h"
#include "tests/support/DisplayFixtures.h"
#include "tests/overlay/OverlayFixtures.h"
#include "tests/support/CommaLocale.h"

namespace {

using overlaytest::CTestCell;

// Expected dates use the system locale's short format passed through ToProgramText, the same way
// the overlay formats them, so the comparison holds under any locale.
std::string ShortDate(int y, int m, int d) {
    return ToProgramText(QLocale::system().toString(QDate(y, m, d), QLocale::ShortFormat));
}

// One field name and the exact string GetFieldValue must return for it.
struct FieldCase {
    const char* field;
    std::string value;
};

// Each test gets a fresh cell over the rich data set with its private block, so state changes made
// by one test never reach another.
class FieldTable : public testing::Test {
protected:
    // m_cell is declared before m_engine, so it is built first and already exists when the engine
    // is constructed over it.
    CTestCell m_cell{overlaytest::WithRichPrivateBlock(overlaytest::RichDataSet())};
    CLayoutEngine m_engine{m_cell, std::string()};

    // EXPECT rather than ASSERT keeps checking after a mismatch, so one run reports every wrong
    // field, each tagged with its name.
    void ExpectFields(std::initializer_list<FieldCase> cases) {
        for (const auto& c : cases)
            EXPECT_EQ(m_engine.GetFieldValue(c.field), c.value) << c.field;
    }
};

TEST_F(FieldTable, ShowsTheImageValues) {
    // Traced from the fixtures: the name's 0xDC byte reads as U+00DC and '^' becomes a space; the
    // 41-character institution is cut to 30; Number of Averages 2.7 shows as 2 and QualityFactor
    // 87.6 as 88; Scan_Time 125 shows as 2:05, that is 2 × 60 + 5; zoom is 512 / 64 = 8.0.
    ExpectFields({
        {"Patient_ID", "PX0042"},
        {"Patient_Name", "M\u00DCLLER HANS"},
        {"Patient_FirstName", "HANS"},
        {"Patient_LastName", "M\u00DCLLER"},
        {"Patient_Sex", "O"},
        {"Patient_Age", "35"}, // 2005 - 1970: calendar years only
        {"Patient_Birth_Date", ShortDate(1970, 1, 1)},
        {"Study_Date", ShortDate(2005, 1, 31)},
        {"Series_Date", ShortDate(2005, 1, 31)},
        {"Slice_Tickness", "5.0"},
        {"Repetition_Time", "500"},
        {"Echo_Time", "20"},
        {"Inversion_Time", "0"},
        {"Flip_Angle", "90"},
        {"Number_of_Averages", "2"},
        {"Number_of_Echos", "2"},
        {"Echoes", "2/2"},
        {"Short_Echoes", "2/2"},
        {"Echo_Number", "2"},
        {"Short_Slices", "3/10 "}, // 5 / 2 + 1 of 20 / 2
        {"Slice_Progr_On_Series", "3/10 "},
        {"Scan_Time", "2:05"},
        {"Bed_Rotation", "90\u00B0"},
        {"Acquisition_Matrix", "256*192*32"},
        {"Fov", "250*200*40"},
        {"Quality_Factor", "88"},
        {"Slice_Location", "0.0"},
        {"Slice_Distance", "0.0"},
        {"Institution_Name", std::string(overlaytest::kLongInstitution).substr(0, 30)},
        {"Institutional_Department_Name", "NEURORADIOLOGY"},
        {"Station_Name", "PIXRA01"},
        {"Series_Number", "7"},
        {"Image_Number", "1"},
        {"Body_Part_Examined", "HEAD"},
        {"Laterality", "L"},
        {"Sequence_Name", "SE_T1"},
        {"Study_Description", "TEST STUDY"},
        {"Sys_Serial_Num", "SN-1234"},
        {"Referring_Physician_Name", "WHO JOHN DR"},
        {"BodyPartIdentifier", "KNEE-L"},
        {"HammingFilter", ""},
        {"Filter", ""},
        {"Patient_Vet_Species", ""},
        {"Window_Center", "2048"},
        {"Window_Width", "4096"},
        {"Zoom_Factor", "8.0"}, // 64 pixels in 512
    });
}

TEST_F(FieldTable, SeriesTimeShowsHoursAndMinutes) {
    // 14:30:05 in the locale's short form, without the seconds.
    const std::string time = m_engine.GetFieldValue("Series_Time");
    EXPECT_NE(time.find("30"), std::string::npos) << time;
    // Accepting either 14 or 2 lets a 12-hour locale, which shows the hour as 2, pass as well.
    EXPECT_TRUE(time.find("14") != std::string::npos || time.find("2") != std::string::npos) << time;
    // The minutes are 30 and the hour is 14 or 2, so an '05' anywhere in the text could only be
    // the seconds.
    EXPECT_EQ(time.find("05"), std::string::npos) << time;
}

// The short time formats of many locales, and odd ones; the reference is the
// regular expression the scan stands for.
TEST(SeriesTimeFormat, DropsTheSecondsAsTheRegularExpressionDoes) {
    // Each pair is a time format and what WithoutSeconds must leave of it, including seconds at
    // the start, only seconds, and empty input.
    const struct {
        const char* format;
        const char* expected;
    } cases[] = {
        {"HH:mm:ss", "HH:mm"},
        {"h:mm:ss AP", "h:mm AP"},
        {"HH.mm.ss", "HH.mm"},
        {"H:mm", "H:mm"},
        {"AP h:mm:ss", "AP h:mm"},
        {"HH 'h' mm 'min' ss 's'", "HH 'h' mm 'min' ''"}, // a quoted s goes too
        {"s", ""},
        {"sss", ""},
        {"::ss::s", ""},
        {"", ""},
        {"ss:mm:HH", ":mm:HH"},
    };
    // Removes each run of characters other than letters and quotes that ends in one or two 's'.
    // For 'HH:mm:ss' it matches ':ss', leaving 'HH:mm'; for 'sss' it matches 'ss' and then 's',
    // leaving nothing. A quote stops the run, so a quoted 's' loses only the letter and keeps its
    // quotes.
    const QRegularExpression seconds(QStringLiteral("[^A-Za-z']*s{1,2}"));
    for (const auto& c : cases) {
        const QString format = QString::fromLatin1(c.format);
        EXPECT_EQ(WithoutSeconds(format).toStdString(), c.expected) << c.format;
        // The second check compares against the expression itself, so every case is also held to
        // the regular expression and not only to its written expectation.
        EXPECT_EQ(WithoutSeconds(format), QString(format).remove(seconds)) << c.format;
    }
}

// Only the text up to the first space is the field name, so a trailing argument does not change
// the lookup.
TEST_F(FieldTable, LooksUpTheFirstWordOnly) {
    EXPECT_EQ(m_engine.GetFieldValue("Patient_ID 3"), "PX0042");
    // Names match case-sensitively, and an unknown name yields a message that carries the whole
    // requested text, argument included.
    EXPECT_EQ(m_engine.GetFieldValue("Patient_Id"), "Unknown Dicom Tag Patient_Id");
    EXPECT_EQ(m_engine.GetFieldValue("No_Such_Field 7"), "Unknown Dicom Tag No_Such_Field 7");
}

TEST_F(FieldTable, WithoutAnImageEveryFieldIsEmpty) {
    // With the image hidden, the host returns null for both the image and the state, and every
    // field comes back empty, even an unknown one, instead of the unknown-tag message.
    m_cell.ShowImage(false);
    EXPECT_EQ(m_engine.GetFieldValue("Patient_ID"), "");
    EXPECT_EQ(m_engine.GetFieldValue("No_Such_Field"), "");
}

TEST_F(FieldTable, DisplayStateValuesFollowTheState) {
    // ASSERT stops the test if the state refuses a change, since the expected values below would
    // then mean nothing.
    ASSERT_TRUE(m_cell.State().SetWindow(100, 300, false));
    ASSERT_TRUE(m_cell.State().ZoomBy(1.5, 512, 512));
    // These values come from the live display state, not from the file: the fitted zoom of 8.0
    // multiplied by 1.5 gives 12.0.
    ExpectFields({{"Window_Center", "100"}, {"Window_Width", "300"}, {"Zoom_Factor", "12.0"}});
}

TEST(FieldTableAbsent, MissingValuesShowEmptyOrTheirDefaults) {
    // Drops the sources of the fields checked below from a data set that has no private block, to
    // see what each field shows when its source is missing.
    auto dataSet = displaytest::Without(
        overlaytest::RichDataSet(), {0x00100010, 0x00100030, 0x00080020, 0x00080021, 0x00080031, 0x00180050,
                                     0x00201041, 0x00180086, 0x00201002, 0x00200011, 0x00180083});
    CTestCell cell(dataSet);
    CLayoutEngine engine(cell, std::string());
    // Most fields become empty; a few show a default instead, such as -1 for the echo number, 0*0
    // for matrix and field of view, and 0 echoes.
    const FieldCase cases[] = {
        {"Patient_Name", ""},   {"Patient_Birth_Date", ""},
        {"Patient_Age", ""},    {"Study_Date", ""},
        {"Series_Date", ""},    {"Series_Time", ""},
        {"Slice_Tickness", ""}, {"Slice_Location", ""},
        {"Series_Number", ""},  {"Echoes", ""},
        {"Echo_Number", "-1"},  {"Scan_Time", ""},
        {"Bed_Rotation", ""},   {"Number_of_Averages", ""},
        {"Quality_Factor", ""}, {"Acquisition_Matrix", "0*0"},
        {"Fov", "0*0"},         {"Number_of_Echos", "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(engine.GetFieldValue(c.field), c.value) << c.field;
}

TEST(FieldTableAbsent, SlicesWithoutEchoes) {
    auto dataSet = overlaytest::RichDataSet();
    dataSet.PrivateBlock(authoring::CPrivateBlockWriter()
                             .Add("Number_of_Echos", dcm::Variant::Int32(0))
                             .Add("Image_Progr", dcm::Variant::Int16(5))
                             .Finish());
    CTestCell cell(dataSet);
    CLayoutEngine engine(cell, std::string());
    // With zero echoes the position is not divided: Image_Progr 5 gives 5 + 1 = 6 of the 20 images
    // in acquisition, and Echoes falls back to the echo number alone.
    EXPECT_EQ(engine.GetFieldValue("Slice_Progr_On_Series"), "6/20");
    EXPECT_EQ(engine.GetFieldValue("Echoes"), "2");
}

// The scanner's private number decides where a file has it; files of other systems count
// from Instance Number, out of Images in Acquisition or else the series' image count.
TEST(FieldTableAbsent, SliceFieldOfFilesWithAndWithoutTheScannersNumber) {
    // One file layout and the text that both slice fields must show for it.
    struct Case {
        const char* name;
        std::optional<int> imageProgr; // with Number_of_Echos 0
        const char* instanceNumber;    // null: absent
        const char* imagesInAcquisition;
        int seriesImages; // -1: the host does not know
        std::string value;
    };
    // Without the scanner's number, the position is Instance Number (1 when absent) and the total
    // is Images in Acquisition, else the series count. The total is dropped when it is unknown
    // (-1) or, as 40 beyond 35 shows, when the position exceeds it. With the scanner's number,
    // Image_Progr 5 gives 6 whatever Instance Number holds.
    const Case cases[] = {
        {"other system, total in the file", std::nullopt, "18", "130", 35, "18/130"},
        {"other system, total from the series", std::nullopt, "18", nullptr, 35, "18/35"},
        {"other system without Instance Number", std::nullopt, nullptr, nullptr, 35, "1/35"},
        {"other system, a file drawn on its own", std::nullopt, "18", nullptr, -1, "18"},
        {"other system, numbered beyond the series", std::nullopt, "40", nullptr, 35, "40"},
        {"scanner number, Instance Number ignored", 5, "18", "20", 35, "6/20"},
        {"scanner number without a total", 5, "18", nullptr, 35, "6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both elements are removed first, so each case alone decides whether they exist and what
        // they hold.
        auto dataSet = displaytest::Without(overlaytest::RichDataSet(), {0x00200013, 0x00201002});
        if (c.instanceNumber)
            dataSet.Text(0x00200013, "IS", c.instanceNumber);
        if (c.imagesInAcquisition)
            dataSet.Text(0x00201002, "IS", c.imagesInAcquisition);
        if (c.imageProgr)
            dataSet.PrivateBlock(
                authoring::CPrivateBlockWriter()
                    .Add("Number_of_Echos", dcm::Variant::Int32(0))
                    .Add("Image_Progr", dcm::Variant::Int16(static_cast<std::int16_t>(*c.imageProgr)))
                    .Finish());
        dataSet.Sort();
        CTestCell cell(dataSet);
        // The host's series count is the last fallback for the total; -1 means the host does not
        // know it.
        cell.SetSeriesImageCount(c.seriesImages);
        CLayoutEngine engine(cell, std::string());
        EXPECT_EQ(engine.GetFieldValue("Slice_Progr_On_Series"), c.value);
        // Short_Slices must agree with Slice_Progr_On_Series in every case.
        EXPECT_EQ(engine.GetFieldValue("Short_Slices"), c.value);
    }
}

TEST(FieldTableNames, PatientNameWithoutGivenName) {
    auto dataSet = displaytest::Without(overlaytest::RichDataSet(), {0x00100010});
    dataSet.Text(0x00100010, "PN", "DOE");
    CTestCell cell(dataSet);
    CLayoutEngine engine(cell, std::string());
    // A name with no '^' has only a family name; the full name still joins family and given name
    // with a space, which leaves a trailing one, and the first name is empty.
    EXPECT_EQ(engine.GetFieldValue("Patient_Name"), "DOE ");
    EXPECT_EQ(engine.GetFieldValue("Patient_FirstName"), "");
}

TEST(FieldTableNames, EachComponentGroupIsFormattedOnItsOwn) {
    // Each case gives a character set, the raw name bytes, and the expected full, last and first
    // names.
    const struct {
        const char* charset;
        std::string stored; // bytes in the file
        const char *name, *last, *first;
    } kCases[] = {
        // Alphabetic, ideographic (JIS X 0208) and phonetic forms.
        {"\\ISO 2022 IR 87",
         "Yamada^Tarou=\x1b$B;3ED\x1b(B^\x1b$BB@O:\x1b(B=\x1b$B$d$^$@\x1b(B^\x1b$B$?$m$&\x1b(B",
         "Yamada Tarou=\u5c71\u7530 \u592a\u90ce=\u3084\u307e\u3060 \u305f\u308d\u3046",
         "Yamada=\u5c71\u7530=\u3084\u307e\u3060", "Tarou=\u592a\u90ce=\u305f\u308d\u3046"},
        // No ideographic form: its place stays empty.
        {"ISO_IR 192", "Wang^XiaoDong==wang^xiaodong", "Wang XiaoDong==wang xiaodong", "Wang==wang",
         "XiaoDong==xiaodong"},
    };
    // Each '='-separated group is split on '^' and formatted separately, then the groups are
    // joined again with '=', so an empty middle group stays as '=='.
    for (const auto& c : kCases) {
        // Both the character set and the name are replaced, so the stored bytes are read under the
        // case's character set.
        auto dataSet = displaytest::Without(overlaytest::RichDataSet(), {0x00100010, 0x00080005});
        dataSet.Text(0x00080005, "CS", c.charset);
        dataSet.Text(0x00100010, "PN", c.stored);
        CTestCell cell(dataSet);
        CLayoutEngine engine(cell, std::string());
        EXPECT_EQ(engine.GetFieldValue("Patient_Name"), c.name) << c.charset;
        EXPECT_EQ(engine.GetFieldValue("Patient_LastName"), c.last) << c.charset;
        EXPECT_EQ(engine.GetFieldValue("Patient_FirstName"), c.first) << c.charset;
    }
}

// A locale whose numbers take a decimal comma, for the C library; built from the
// system's locale sources when none is installed.
TEST_F(FieldTable, NumbersKeepTheirPointUnderACommaDecimalLocale) {
    // Saves Qt's default locale so it can be restored after the German default, which writes a
    // decimal comma, is set.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Tries to switch the C library's numeric locale to one with a decimal comma; returns false
    // when none can be set.
    const bool cLocale = testsupport::UseCommaDecimalCLocale();
    char probe[16];
    // The probe records what formatting actually gives under the C locale now in force, so the
    // skip below can tell whether the C-library part really ran.
    std::snprintf(probe, sizeof probe, "%.1f", 5.0);
    ExpectFields({{"Slice_Tickness", "5.0"},
                  {"Zoom_Factor", "8.0"},
                  {"Slice_Location", "0.0"},
                  {"Quality_Factor", "88"},
                  {"Bed_Rotation", "90\u00B0"}});
    // Comparisons must parse '5.0' and '5.5' with a decimal point, whatever the locales say.
    EXPECT_TRUE(m_engine.EvaluateCheck("Slice_Tickness == 5.0"));
    EXPECT_TRUE(m_engine.EvaluateCheck("Slice_Tickness < 5.5"));
    // Both locales are restored before the possible skip, because GTEST_SKIP returns from the
    // test; the checks above still count when it skips.
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(previous);
    if (!cLocale || std::string(probe) != "5,0")
        GTEST_SKIP() << "no comma-decimal C locale on this machine; only Qt's default locale was changed";
}

// Position letters: top, left, bottom, right of the screen.
struct PlaneCase {
    const char* name;
    // A row runs the way x grows, and a column the way y grows. As the axial case shows, left and
    // right letters come from the row and top and bottom letters from the column: row +x gives R
    // and L, column +y gives A and P.
    CVector3 row;
    CVector3 column;
    std::array<const char*, 4> unrotated; // top, left, bottom, right of the stored image
};

// In the oblique plane the column is mostly -z with some +y, so top and bottom each get two
// letters, the larger component first: H then A, F then P.
const PlaneCase kPlanes[] = {
    {"axial", {1, 0, 0}, {0, 1, 0}, {"A", "R", "P", "L"}},
    {"sagittal", {0, 1, 0}, {0, 0, -1}, {"H", "A", "F", "P"}},
    {"coronal", {1, 0, 0}, {0, 0, -1}, {"H", "R", "F", "L"}},
    // Tilted about x: columns run mostly down, a little backwards.
    {"oblique", {1, 0, 0}, {0, 0.3, -1}, {"HA", "R", "FP", "L"}},
};

// Which stored side each screen side (top, left, bottom, right) shows, per orientation.
constexpr int kScreenShows[8][4] = {{0, 1, 2, 3}, {1, 2, 3, 0}, {2, 3, 0, 1}, {3, 0, 1, 2},
                                    {0, 3, 2, 1}, {1, 0, 3, 2}, {2, 1, 0, 3}, {3, 2, 1, 0}};

// Runs every plane with every orientation code from 0 to 7; the table rows for 4 to 7 swap a pair
// of opposite sides, which mirrors the picture.
class PositionIndicators : public testing::TestWithParam<std::tuple<PlaneCase, int>> {};

TEST_P(PositionIndicators, LettersFollowPlaneAndOrientation) {
    const auto& [plane, orientation] = GetParam();
    const CScreenLetters letters = PositionLetters(plane.row, plane.column, orientation);
    for (int side = 0; side < 4; ++side) {
        const auto& l = letters[static_cast<std::size_t>(side)];
        // A side's two letters are joined and must equal the stored side that this screen side
        // shows. For example, orientation 1 puts an axial image's stored left side, R, on top.
        EXPECT_EQ(l.first + l.second,
                  plane.unrotated[static_cast<std::size_t>(kScreenShows[orientation][side])])
            << "screen side " << side;
    }
}

// Names each of the 32 instances after its plane and code, such as axial_orientation1, so a
// failure shows which combination broke.
INSTANTIATE_TEST_SUITE_P(Overlay, PositionIndicators,
                         testing::Combine(testing::ValuesIn(kPlanes), testing::Range(0, 8)),
                         [](const auto& test) {
                             return std::string(std::get<0>(test.param).name) + "_orientation" +
                                    std::to_string(std::get<1>(test.param));
                         });

// The same rule is checked through the engine's field names after changing the cell's state
// orientation; Right_Second stays empty because an axial side has only one letter.
TEST(PositionIndicatorFields, AxialImageShownRotatedAndMirrored) {
    CTestCell cell(overlaytest::RichDataSet());
    CLayoutEngine engine(cell, std::string());
    // Spelled out for two orientations: rotated right, and mirrored.
    const std::pair<int, std::array<const char*, 4>> cases[] = {{0, {"A", "R", "P", "L"}},
                                                                {1, {"R", "P", "L", "A"}},
                                                                {4, {"A", "L", "P", "R"}},
                                                                {7, {"L", "P", "R", "A"}}};
    for (const auto& [code, expected] : cases) {
        cell.State().ApplyOrientation(code, true);
        EXPECT_EQ(engine.GetFieldValue("Position_Indicator_Top_First"), expected[0]) << code;
        EXPECT_EQ(engine.GetFieldValue("Position_Indicator_Left_First_And_Second"), expected[1]) << code;
        EXPECT_EQ(engine.GetFieldValue("Position_Indicator_Bottom_First"), expected[2]) << code;
        EXPECT_EQ(engine.GetFieldValue("Position_Indicator_Right_First"), expected[3]) << code;
        EXPECT_EQ(engine.GetFieldValue("Position_Indicator_Right_Second"), "") << code;
    }
}

TEST(PositionIndicatorFields, ObliqueSideHasTwoLetters) {
    // The column (0, 0.3, -1) points mostly toward F, so the top side gets H first and A as the
    // weaker second letter.
    const CScreenLetters letters = PositionLetters({1, 0, 0}, {0, 0.3, -1}, 0);
    EXPECT_EQ(letters[0], (CSideLetters{"H", "A"}));
}

// A zero or non-finite direction gives no letters on the two sides it controls, while the other
// direction still labels its own sides.
TEST(PositionIndicatorFields, ZeroOrNonFiniteDirectionShowsNoLetters) {
    const CScreenLetters zero = PositionLetters({0, 0, 0}, {0, 1, 0}, 0);
    EXPECT_EQ(zero[1], CSideLetters{});
    EXPECT_EQ(zero[3], CSideLetters{});
    EXPECT_EQ(zero[0].first, "A");
    const CScreenLetters nan = PositionLetters({1, 0, 0}, {0, std::nan(""), 0}, 0);
    EXPECT_EQ(nan[0], CSideLetters{});
    EXPECT_EQ(nan[2], CSideLetters{});
}

} // namespace
