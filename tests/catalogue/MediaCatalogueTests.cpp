// Reading the index into the catalogue: grammar, orders, files, messages, test switch.
#include <gtest/gtest.h>

#include "authoring/media/EncryptStream.h"
#include "catalogue/CMediaCatalogue.h"
#include "catalogue/messages.h"
#include "tests/catalogue/TestMedium.h"

namespace {

using cataloguetest::MediumFolder;

std::vector<std::string> Names(const CMediaCatalogue& catalogue) {
    std::vector<std::string> names;
    for (const auto& patient : catalogue.Patients())
        names.push_back(patient.name);
    return names;
}

template <typename Entries> std::vector<std::string> Labels(const Entries& entries) {
    std::vector<std::string> labels;
    for (const auto& entry : entries)
        labels.push_back(entry.label);
    return labels;
}

// Every Load expects success and an empty message.
CMediaCatalogue Load(std::string_view text, const CMediaIndexOptions& options = {}) {
    CMediaCatalogue catalogue;
    std::string message;
    EXPECT_TRUE(catalogue.LoadMediaIndexText(text, options, message)) << message;
    EXPECT_EQ(message, "");
    return catalogue;
}

TEST(MediaCatalogue, ReadsPatientsStudiesSeriesAndImages) {
    const MediumFolder medium({"IM1", "IM2"});
    const auto catalogue = Load(R"(<?xml version="1.0"?>
<Media SoftwareRelease="Pixra 1.0">
  <Patient>DOE^JOHN
    <Study Id="1.2.3" Date="2020-05-06" Time="07:08">Head
      <Series Id="1.2.3.1" Date="2020-05-06" Time="07:10">T1 axial
        <Image ReferencedSOPInstanceUID="1.2.3.1.1" ReferencedSOPClassUID="1.2.840.10008.5.1.4.1.1.4">IM1</Image>
        <Image ReferencedSOPInstanceUID="1.2.3.1.2" ReferencedSOPClassUID="1.2.840.10008.5.1.4.1.1.4">IM2</Image>
        <Image ReferencedSOPInstanceUID="1.2.3.1.3" ReferencedSOPClassUID="1.2.840.10008.5.1.4.1.1.4">IM3</Image>
      </Series>
      <Series Id="1.2.3.2" Date="2020-05-06" Time="07:20">Empty</Series>
    </Study>
  </Patient>
</Media>)");
    EXPECT_EQ(catalogue.SoftwareRelease(), "Pixra 1.0");
    ASSERT_EQ(catalogue.Patients().size(), 1u);
    const auto& patient = catalogue.Patients()[0];
    // The name runs to the next "<", so the newline and indentation before <Study> stay in it.
    EXPECT_EQ(patient.name, "DOE^JOHN\n    ");
    ASSERT_EQ(patient.studies.size(), 1u);
    const auto& study = patient.studies[0];
    EXPECT_EQ(study.id, "1.2.3");
    EXPECT_EQ(study.dateTime, dcm::AutomationDate::FromParts(2020, 5, 6, 7, 8));
    EXPECT_EQ(study.label, "Head\n      ");
    ASSERT_EQ(study.series.size(), 2u);
    EXPECT_EQ(study.series[0].id, "1.2.3.1");
    // IM3 has no file, so it is left out; a series without images is still listed.
    const std::vector<CImageEntry> images = {
        {"../DICOM/IM1", "1.2.3.1.1", "1.2.840.10008.5.1.4.1.1.4"},
        {"../DICOM/IM2", "1.2.3.1.2", "1.2.840.10008.5.1.4.1.1.4"},
    };
    EXPECT_EQ(study.series[0].images, images);
    // No trailing blanks here, since </Series> follows the label directly.
    EXPECT_EQ(study.series[1].label, "Empty");
    EXPECT_TRUE(study.series[1].images.empty());
}

TEST(MediaCatalogue, IdenticalElementsCountOnce) {
    const MediumFolder medium({"IM1"});
    const std::string series = R"(<Series Id="9"><Image>IM1</Image><Image>IM1</Image></Series>)";
    // Every patient and series element appears twice; identical copies are removed together,
    // leaving one patient, study, series and image.
    const auto catalogue =
        Load("<Media><Patient>P<Study Id=\"1\">S" + series + series + "</Study></Patient>" +
             "<Patient>P<Study Id=\"1\">S" + series + series + "</Study></Patient></Media>");
    ASSERT_EQ(catalogue.Patients().size(), 1u);
    ASSERT_EQ(catalogue.Patients()[0].studies.size(), 1u);
    ASSERT_EQ(catalogue.Patients()[0].studies[0].series.size(), 1u);
    EXPECT_EQ(catalogue.Patients()[0].studies[0].series[0].images.size(), 1u);
}

TEST(MediaCatalogue, StudyWithoutAttributesTakesThoseOfItsFirstSeries) {
    const auto catalogue =
        Load(R"(<Media><Patient>P<Study>S<Series Id="4.5" Date="2019-01-02" Time="03:04">A</Series>)"
             R"(<Series Id="6.7" Date="2018-01-01" Time="00:00">B</Series></Study></Patient></Media>)");
    const auto& study = catalogue.Patients().at(0).studies.at(0);
    // The attributes come from the first series listed, not the earliest dated; the 2018 series is
    // ignored.
    EXPECT_EQ(study.id, "4.5");
    EXPECT_EQ(study.dateTime, dcm::AutomationDate::FromParts(2019, 1, 2, 3, 4));
}

TEST(MediaCatalogue, OrdersPatientsByNameIgnoringCase) {
    const auto catalogue =
        Load("<Media><Patient>bob</Patient><Patient>Carol</Patient><Patient>alice</Patient>"
             "<Patient>Bob</Patient><Patient>_x</Patient></Media>");
    // "_" (0x5F) sorts before the folded letters (0x61...), though after the capitals.
    EXPECT_EQ(Names(catalogue), (std::vector<std::string>{"_x", "alice", "bob", "Bob", "Carol"}));
}

TEST(MediaCatalogue, OrdersDatedStudiesAndSeriesAroundThoseWithoutAValidDate) {
    const auto catalogue = Load(R"(<Media><Patient>P)"
                                R"(<Study Id="s3" Date="2003-01-01" Time="00:00">C)"
                                R"(<Series Id="a" Date="2003-01-01" Time="12:00">noon</Series>)"
                                R"(<Series Id="b" Date="2003-13-01" Time="08:00">bad</Series>)"
                                R"(<Series Id="c" Date="2003-01-01" Time="08:00">eight</Series>)"
                                R"(<Series Id="d" Date="2003-01-01" Time="08:00">eight again</Series>)"
                                R"(<Series Id="e" Date="2003-01-01" Time="07:00">seven</Series></Study>)"
                                R"(<Study Id="sx">X<Series Id="f">undated</Series></Study>)"
                                R"(<Study Id="s1" Date="2001-01-01" Time="00:00">A</Study>)"
                                R"(<Study Id="s2" Date="2002-01-01" Time="00:00">B</Study>)"
                                R"(</Patient></Media>)");
    const auto& studies = catalogue.Patients().at(0).studies;
    // Undated entries keep their places; the dated ones are in order, equal ones as listed.
    EXPECT_EQ(Labels(studies), (std::vector<std::string>{"A", "X", "B", "C"}));
    // "bad" (month 13) keeps slot 1; the dated series fill the rest by time, and the two at 08:00
    // keep their listing order.
    EXPECT_EQ(Labels(studies[3].series),
              (std::vector<std::string>{"seven", "bad", "eight", "eight again", "noon"}));
}

TEST(MediaCatalogue, SeriesWithoutLabelShowsItsFormattedDateTime) {
    const auto text = R"(<Media><Patient>P<Study Id="1">S)"
                      R"(<Series Id="a" Date="2004-02-29" Time="23:59"></Series>)"
                      R"(<Series Id="b" Date="2004-02-30" Time="23:59"></Series></Study></Patient></Media>)";
    // 2004 is a leap year, so February 29 is valid and February 30 is not.
    EXPECT_EQ(Labels(Load(text).Patients().at(0).studies.at(0).series),
              (std::vector<std::string>{"2004-02-29 23:59", "Invalid DateTime"}));

    CMediaIndexOptions options;
    // A formatter in the options replaces the default one for series labels.
    options.formatDateTime = [](const dcm::AutomationDate& d) { return d.valid ? "valid" : "invalid"; };
    EXPECT_EQ(Labels(Load(text, options).Patients().at(0).studies.at(0).series),
              (std::vector<std::string>{"valid", "invalid"}));
}

TEST(MediaCatalogue, EntitiesAreUndoneBeforeTheTextIsTakenApart) {
    // "1 &amp; 2" becomes "1 & 2", and "A&amp;lt;B" becomes "A&lt;B" because "&lt;" is undone
    // first. "C&lt;D" becomes "C<D", and the "<" ends the name.
    const auto catalogue = Load("<Media SoftwareRelease=\"1 &amp; 2\"><Patient>A&amp;lt;B</Patient>"
                                "<Patient>C&lt;D</Patient><Patient>37\xC2\xB0</Patient></Media>");
    EXPECT_EQ(catalogue.SoftwareRelease(), "1 & 2");
    // An escaped "<" is markup again and cuts the name.
    EXPECT_EQ(Names(catalogue), (std::vector<std::string>{"37\u00B0", "A&lt;B", "C"}));
}

TEST(MediaCatalogue, ImagePathsFollowTheMediaLayout) {
    const MediumFolder medium;
    medium.AddDicomFile("SUB/IM1");
    const auto absolute = (medium.Dicom() / "SUB" / "IM1").string();
    // Backslashes in a file ID become "/" under ../DICOM, an absolute path is kept as given, and
    // "SUB" names a folder, so it is dropped.
    const auto catalogue = Load("<Media><Patient>P<Study>S<Series Id=\"1\"><Image>SUB\\IM1</Image>"
                                "<Image>" +
                                absolute + "</Image><Image>SUB</Image></Series></Study></Patient></Media>");
    const auto& images = catalogue.Patients().at(0).studies.at(0).series.at(0).images;
    ASSERT_EQ(images.size(), 2u); // a folder is no image file
    EXPECT_EQ(images[0].path, "../DICOM/SUB/IM1");
    EXPECT_EQ(images[1].path, absolute);
}

TEST(MediaCatalogue, TextWithoutMediaIsAnEmptyCatalogueAndEmptyTextAFailure) {
    // Text with no Media element loads without error but gives no patients.
    EXPECT_TRUE(Load("<Patient>P</Patient>").Patients().empty());
    CMediaCatalogue catalogue;
    std::string message = "stale";
    EXPECT_FALSE(catalogue.LoadMediaIndexText("", {}, message));
    // The failure clears the old message rather than setting one.
    EXPECT_EQ(message, "");
}

TEST(MediaCatalogue, FindSeriesCopiesTheFirstMatchAndClearsOtherwise) {
    const auto catalogue =
        Load(R"(<Media><Patient>A<Study Id="s1">one<Series Id="x">X1</Series></Study></Patient>)"
             R"(<Patient>B<Study Id="s2">two<Series Id="x">X2</Series>)"
             R"(<Series Id="y">Y</Series></Study></Patient></Media>)");
    CStudyEntry study;
    CSeriesEntry series;
    // The first match in catalogue order is taken, patient A's study s1, although patient B also
    // has a series "x".
    ASSERT_TRUE(catalogue.FindSeries("x", study, series));
    EXPECT_EQ(study.id, "s1");
    EXPECT_EQ(series.label, "X1");
    ASSERT_TRUE(catalogue.FindSeries("y", study, series));
    // The whole study is copied, both of its series included.
    EXPECT_EQ(study.series.size(), 2u);
    // IDs are compared case-sensitively; on failure both outputs are reset to their defaults.
    EXPECT_FALSE(catalogue.FindSeries("Y", study, series));
    EXPECT_EQ(study, CStudyEntry{});
    EXPECT_EQ(series, CSeriesEntry{});
}

TEST(MediaCatalogue, ComErrorTextCarriesCodeAndDescription) {
    // The code is written as 0x with eight uppercase hex digits, and the description ends with a
    // period.
    EXPECT_EQ(FormatComError(0x8007000E, "Ran out of memory"),
              "COM Error: Error = 0x8007000E - Description = Ran out of memory.");
}

// Reading the file itself.

void Protect(const std::filesystem::path& path, std::string_view text,
             authoring::HeaderKind header = authoring::HeaderKind::Line) {
    // The text is encrypted with the built-in keys under the given header kind, Line unless told
    // otherwise.
    cataloguetest::WriteBytes(
        path, authoring::EncryptStream({0, {}, std::string(text)}, CMediaKeys::BuiltIn(), header));
}

TEST(MediaIndexFile, ReadsAProtectedIndexLargerThanOneReadPiece) {
    const MediumFolder medium({"IM1"});
    // The 3000-byte label makes the index larger than one read piece.
    const std::string label(3000, 'L');
    Protect("PIXRA.XML",
            "<Media SoftwareRelease=\"7\"><Patient>" + label +
                "<Study Id=\"1\">S<Series Id=\"2\">T<Image>IM1</Image></Series></Study></Patient></Media>");
    CMediaCatalogue catalogue;
    std::string message;
    ASSERT_TRUE(catalogue.LoadMediaIndex("PIXRA.XML", {}, message)) << message;
    EXPECT_EQ(catalogue.SoftwareRelease(), "7");
    EXPECT_EQ(Names(catalogue), std::vector<std::string>{label});
    EXPECT_EQ(catalogue.Patients()[0].studies.at(0).series.at(0).images.size(), 1u);
}

TEST(MediaIndexFile, FailuresAnswerTheTextToShow) {
    const MediumFolder medium;
    // A folder opens but cannot be read, which gives the second message.
    std::filesystem::create_directory("FOLDER.XML");
    cataloguetest::WriteBytes("PLAIN.XML", cataloguetest::Bytes("<Media></Media>"));
    Protect("EMPTY.XML", "");
    struct Case {
        const char* path;
        std::string message;
    } const cases[] = {
        {"MISSING.XML", "Error: opening source file \"MISSING.XML\"."},
        {"FOLDER.XML", "Error: reading open file \"FOLDER.XML\"."},
        {"PLAIN.XML", catalogue::msg::kNotEncrypted},
        {"EMPTY.XML", ""}, // an empty index fails without a message of its own
    };
    for (const auto& c : cases) {
        CMediaCatalogue catalogue;
        std::string message = "stale";
        EXPECT_FALSE(catalogue.LoadMediaIndex(c.path, {}, message)) << c.path;
        EXPECT_EQ(message, c.message);
    }
}

TEST(MediaIndexFile, AccessTokenOnTheCommandLineSelectsTheTokenHeader) {
    const MediumFolder medium;
    Protect("PIXRA.XML", "<Media SoftwareRelease=\"t\"></Media>", authoring::HeaderKind::AccessToken);
    CMediaIndexOptions options;
    CMediaCatalogue catalogue;
    std::string message;
    // Without a command line, a file with the token header is reported as not encrypted.
    EXPECT_FALSE(catalogue.LoadMediaIndex("PIXRA.XML", options, message));
    EXPECT_EQ(message, catalogue::msg::kNotEncrypted);
    // The access token on the command line selects the token header.
    options.commandLine = "pixra " + options.keys.accessToken;
    ASSERT_TRUE(catalogue.LoadMediaIndex("PIXRA.XML", options, message)) << message;
    EXPECT_EQ(catalogue.SoftwareRelease(), "t");
}

TEST(MediaIndexFile, TestSwitchListsTheFileAfterItInsteadOfReadingTheIndex) {
    const MediumFolder medium({"Scan.DCM"});
    const auto absolute = (medium.Dicom() / "Scan.DCM").string();
    struct Case {
        std::string commandLine;
        std::vector<std::string> images;
    } const cases[] = {
        {"pixra -qozatil Scan.DCM", {"../DICOM/Scan.DCM"}},
        {"pixra -QoZaTiL Scan.DCM", {"../DICOM/Scan.DCM"}}, // switch in any case, name as typed
        {"pixra -qozatil scan.dcm", {}},
        {"pixra -qozatil " + absolute, {absolute}},
        {"pixra -qozatil", {}},
    };
    // The switch replaces reading the index, so the missing file still loads, with fixed names.
    // The switch matches in any case, but the file name is used as typed, so "scan.dcm" lists
    // nothing. An absolute path is kept as given, and with no name the series is empty.
    for (const auto& c : cases) {
        CMediaCatalogue catalogue;
        std::string message;
        CMediaIndexOptions options;
        options.commandLine = c.commandLine;
        ASSERT_TRUE(catalogue.LoadMediaIndex("NOT-THERE.XML", options, message)) << c.commandLine << message;
        EXPECT_EQ(catalogue.SoftwareRelease(), "Test Mode");
        ASSERT_EQ(Names(catalogue), std::vector<std::string>{"Patient"});
        const auto& study = catalogue.Patients()[0].studies.at(0);
        EXPECT_EQ(study.label, "Study");
        ASSERT_EQ(study.series.size(), 1u);
        EXPECT_EQ(study.series[0].label, "Series");
        std::vector<std::string> paths;
        for (const auto& image : study.series[0].images)
            paths.push_back(image.path);
        EXPECT_EQ(paths, c.images) << c.commandLine;
    }
}

TEST(MediaIndexFile, LongCommandLineIsNotCut) {
    const MediumFolder medium;
    const std::string folder(120, 'f');
    const std::string name = folder + "/" + folder + "/" + folder + "/IM1";
    medium.AddDicomFile(name);
    CMediaCatalogue catalogue;
    std::string message;
    CMediaIndexOptions options;
    // The command line is read whole, past 200 blanks and a name of over 360 characters.
    options.commandLine = "pixra " + std::string(200, ' ') + "-qozatil " + name;
    ASSERT_TRUE(catalogue.LoadMediaIndex("PIXRA.XML", options, message));
    EXPECT_EQ(catalogue.Patients().at(0).studies.at(0).series.at(0).images.at(0).path, "../DICOM/" + name);
}

} // namespace
