// The index the authoring side writes, read back by the catalogue.
#include <gtest/gtest.h>

#include "authoring/media/IndexWriter.h"
#include "catalogue/CMediaCatalogue.h"
#include "tests/catalogue/TestMedium.h"

namespace {

TEST(IndexWriter, WrittenIndexReadsBackWithEscapedTexts) {
    // A medium holding two image files, one of them in a folder whose name has an ampersand.
    const cataloguetest::MediumFolder medium({"IM1", "A&B/IM2"});
    authoring::MediumIndex index;
    index.softwareRelease = "R&D \"1\"";
    // The texts carry "&", "'" and an entity-looking "&lt;", all of which must come back
    // unchanged.
    index.patients.push_back({"O'NEIL^ANN & CO",
                              {{"1.2",
                                "2020-01-02",
                                "03:04",
                                "Knee &lt; left >",
                                {{"1.2.3",
                                  "2020-01-02",
                                  "03:05",
                                  "",
                                  {{"IM1", "1.2.3.1", "1.2.840.10008.5.1.4.1.1.4"}, {"A&B\\IM2", "x", "y"}}},
                                 {"1.2.4", "", "", "T2", {}}}}}});
    CMediaCatalogue catalogue;
    std::string message;
    ASSERT_TRUE(catalogue.LoadMediaIndexText(authoring::WriteIndexText(index), {}, message)) << message;
    // The escaped quote is a quote again before the attribute is read, and ends the value.
    EXPECT_EQ(catalogue.SoftwareRelease(), "R&D ");
    ASSERT_EQ(catalogue.Patients().size(), 1u);
    const auto& patient = catalogue.Patients()[0];
    EXPECT_EQ(patient.name, "O'NEIL^ANN & CO");
    const auto& study = patient.studies.at(0);
    EXPECT_EQ(study.id, "1.2");
    // The writer escapes the ampersand, so the reader, undoing "&lt;" before "&amp;", gives back
    // the literal "&lt;".
    EXPECT_EQ(study.label, "Knee &lt; left >");
    EXPECT_EQ(study.dateTime, dcm::AutomationDate::FromParts(2020, 1, 2, 3, 4));
    ASSERT_EQ(study.series.size(), 2u);
    EXPECT_EQ(study.series[0].label, "2020-01-02 03:05"); // no label of its own
    EXPECT_EQ(study.series[1].label, "T2");
    // A series written without date and time reads back as invalid.
    EXPECT_FALSE(study.series[1].dateTime.valid);
    // The backslash in the file ID becomes "/", and both paths lie under ../DICOM.
    const std::vector<CImageEntry> images = {{"../DICOM/IM1", "1.2.3.1", "1.2.840.10008.5.1.4.1.1.4"},
                                             {"../DICOM/A&B/IM2", "x", "y"}};
    EXPECT_EQ(study.series[0].images, images);
}

TEST(IndexWriter, TellsWhichTextsTheReaderCannotCarry) {
    // "&", ">" and "&lt;" round-trip. A "<" turns back into markup, a quote ends an attribute, and
    // a literal "&quot;" would be undone twice into a quote.
    EXPECT_TRUE(authoring::SurvivesIndexReader("A & B > C &lt;"));
    EXPECT_FALSE(authoring::SurvivesIndexReader("A < B"));
    EXPECT_FALSE(authoring::SurvivesIndexReader("say \"x\""));
    EXPECT_FALSE(authoring::SurvivesIndexReader("&quot;"));
}

} // namespace
