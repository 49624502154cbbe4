// The image object: loading, typed accessors, private attributes, wrappers.

#include <gtest/gtest.h>

#include "authoring/CDicomWriter.h"
#include "authoring/CPrivateBlockWriter.h"
#include "dcm/dictionary.h"
#include "dcm/image.h"
#include "dcm/tags.h"
#include "tests/support/TestFiles.h"

namespace {

using authoring::CDataSetBuilder;
using authoring::Syntax;
using dcm::MakeTag;

constexpr std::uint32_t kRows = MakeTag(0x0028, 0x0010);

// Writes the builder as a DICOM file in the given transfer syntax, then loads that file into a new
// image. When `loaded` is given, the load result is stored there and the caller judges it.
// Otherwise a failed load is a non-fatal test failure, and the image is still returned.
std::unique_ptr<dcm::CDicomImage> Load(const CDataSetBuilder& ds, Syntax syntax = Syntax::ExplicitLittle,
                                       bool* loaded = nullptr) {
    testsupport::CTempDir dir;
    auto image = std::make_unique<dcm::CDicomImage>();
    const bool ok = image->LoadFile(dir.Write("image.dcm", authoring::WriteDicomFile(ds, syntax)));
    if (loaded)
        *loaded = ok;
    else
        EXPECT_TRUE(ok);
    return image;
}

// The baseline data set that every test edits. Its values are the ones AccessorsOfAPlainImage
// checks: 4 by 4, 12 bits stored, window 2048/4096, series number 1.
CDataSetBuilder Plain() {
    return authoring::MakeImageDataSet({});
}

// Copies every element except those with the given tag, keeping the order of the rest. Removing a
// tag that is absent gives an unchanged copy.
CDataSetBuilder Without(CDataSetBuilder ds, std::uint32_t tag) {
    CDataSetBuilder out;
    for (const auto& e : ds.Elements())
        if (e.tag != tag)
            out.Add(e);
    return out;
}

// Removes the tag before adding it again as one text element with the given VR, so the data set
// never holds the tag twice.
CDataSetBuilder With(CDataSetBuilder ds, std::uint32_t tag, std::string_view vr, std::string_view text) {
    ds = Without(std::move(ds), tag);
    ds.Text(tag, vr, text);
    return ds;
}

// Returns the message of a CDicomException thrown by the call. If nothing is thrown it returns
// "(no exception)", so a missing throw shows up as a string mismatch in EXPECT_EQ. Other exception
// types pass through.
std::string MessageOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const dcm::CDicomException& e) {
        return e.Message();
    }
    return "(no exception)";
}

// Reads the plain image through each typed accessor. GetImageType starts from a vector holding a
// stale entry, which shows that it replaces the contents rather than appending.
TEST(Image, AccessorsOfAPlainImage) {
    const auto image = Load(Plain());
    EXPECT_EQ(image->GetRows(), 4);
    EXPECT_EQ(image->GetColumns(), 4);
    EXPECT_EQ(image->GetBitsStored(), 12);
    EXPECT_EQ(image->GetPixelRepresentation(), 0);
    // ASSERT stops the test here, so the dereferences below never run when pixel data is absent.
    ASSERT_TRUE(image->GetPixelData().has_value());
    EXPECT_EQ(image->GetPixelData()->size(), 16u);
    // Sixteen samples for 4 by 4 pixels. The last one, 4095, is the largest value that fits in 12
    // bits stored.
    EXPECT_EQ(image->GetPixelData()->back(), 4095);
    EXPECT_EQ(image->GetPixelSpacing(), (std::array<double, 2>{1, 1}));
    EXPECT_EQ(image->GetImageOrientation(), (std::array<double, 6>{1, 0, 0, 0, 1, 0}));
    EXPECT_EQ(image->GetWindow(), (dcm::CWindow{2048, 4096, false}));
    EXPECT_EQ(image->GetPatientName(), "TEST^PATIENT");
    EXPECT_EQ(image->GetSeriesNumber(), 1);
    EXPECT_EQ(image->GetSliceThickness(), 5.0);
    EXPECT_EQ(image->GetStudyDescription(), "TEST STUDY");
    std::vector<std::string> types{"stale"};
    image->GetImageType(types);
    EXPECT_EQ(types, (std::vector<std::string>{"ORIGINAL", "PRIMARY"}));
}

// Each case removes one tag from the plain image and expects its accessor to throw a message that
// names that tag. GetWindow needs both window tags, so it appears twice.
TEST(Image, MandatoryAttributesThrowTheirMessage) {
    struct Case {
        std::uint32_t tag;
        std::function<void(const dcm::CDicomImage&)> call;
        const char* message;
    };
    const Case cases[] = {
        {kRows, [](auto& i) { i.GetRows(); }, "image with no ROWS tag"},
        {MakeTag(0x0028, 0x0011), [](auto& i) { i.GetColumns(); }, "image with no COLUMNS tag"},
        {MakeTag(0x0028, 0x0101), [](auto& i) { i.GetBitsStored(); }, "image with no BITS_STORED tag"},
        {MakeTag(0x0028, 0x0103), [](auto& i) { i.GetPixelRepresentation(); },
         "image with no PIXEL_REPRESENTATION tag"},
        {MakeTag(0x0028, 0x0030), [](auto& i) { i.GetPixelSpacing(); }, "image with no PIXEL_SPACING tag"},
        {MakeTag(0x0020, 0x0032), [](auto& i) { i.GetImagePosition(); },
         "image with no IMAGE_POSITION_PATIENT tag"},
        {MakeTag(0x0020, 0x0037), [](auto& i) { i.GetImageOrientation(); },
         "image with no IMAGE_ORIENTATION_PATIENT tag"},
        {MakeTag(0x0020, 0x1041), [](auto& i) { i.GetSliceLocation(); }, "image with no SLICE_LOCATION tag"},
        {MakeTag(0x0018, 0x0050), [](auto& i) { i.GetSliceThickness(); },
         "image with no SLICE_THICKNESS tag"},
        {MakeTag(0x0028, 0x1050), [](auto& i) { i.GetWindow(); }, "image with no WINDOW_CENTER tag"},
        {MakeTag(0x0028, 0x1051), [](auto& i) { i.GetWindow(); }, "image with no WINDOW_WIDTH tag"},
        {MakeTag(0x7FE0, 0x0010), [](auto& i) { i.GetPixelData(); }, "image with no PIXEL_DATA tag"},
        {MakeTag(0x0010, 0x0010), [](auto& i) { i.GetPatientName(); }, "image with no PATIENT_NAME tag"},
        {MakeTag(0x0010, 0x0020), [](auto& i) { i.GetPatientID(); }, "image with no PATIENT_ID tag"},
        {MakeTag(0x0010, 0x0030), [](auto& i) { i.GetPatientBirthDate(); },
         "image with no PATIENT_BIRTH_DATE tag"},
        {MakeTag(0x0010, 0x0040), [](auto& i) { i.GetPatientSex(); }, "image with no PATIENT_SEX tag"},
        {MakeTag(0x0020, 0x000E), [](auto& i) { i.GetSeriesInstanceUID(); },
         "image with no SERIES_INSTANCE_UID tag"},
        {MakeTag(0x0020, 0x0011), [](auto& i) { i.GetSeriesNumber(); }, "image with no SERIES_NUMBER tag"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // A fresh image per case, so each missing tag is seen alone.
        const auto image = Load(Without(Plain(), c.tag));
        EXPECT_EQ(MessageOf([&] { c.call(*image); }), c.message);
        // Nothing is cached by a call that threw.
        EXPECT_EQ(MessageOf([&] { c.call(*image); }), c.message);
    }
}

TEST(Image, MultiplicityAndEmptyValueRules) {
    // Pixel spacing must hold exactly two values; three values throw.
    EXPECT_EQ(
        MessageOf([] { Load(With(Plain(), MakeTag(0x0028, 0x0030), "DS", "1\\1\\1"))->GetPixelSpacing(); }),
        "wrong molteplicity in PIXEL_SPACING tag");
    EXPECT_EQ(Load(With(Plain(), MakeTag(0x0028, 0x0030), "DS", "0.5\\0.75"))->GetPixelSpacing(),
              (std::array<double, 2>{0.5, 0.75}));
    // Multiple values are joined differently per accessor: the patient name with nothing between
    // them, the admitting diagnoses with a space.
    EXPECT_EQ(Load(With(Plain(), MakeTag(0x0010, 0x0010), "PN", "DOE^JOHN\\SMITH"))->GetPatientName(),
              "DOE^JOHNSMITH");
    EXPECT_EQ(
        Load(With(Plain(), MakeTag(0x0008, 0x1080), "LO", "FLU\\COLD"))->GetAdmittingDiagnosesDescription(),
        "FLU COLD");
    // An empty value gives each accessor its own default: "O" for sex, 0.0 for slice thickness, an
    // empty UID.
    EXPECT_EQ(Load(With(Plain(), MakeTag(0x0010, 0x0040), "CS", ""))->GetPatientSex(), "O");
    EXPECT_EQ(Load(With(Plain(), MakeTag(0x0018, 0x0050), "DS", ""))->GetSliceThickness(), 0.0);
    EXPECT_EQ(Load(With(Plain(), MakeTag(0x0020, 0x000E), "UI", ""))->GetSeriesInstanceUID(), "");
    // The DS text 2.9 read as an integer count gives 2, so the fraction is cut off, not rounded.
    EXPECT_EQ(Load(With(Plain(), MakeTag(0x0018, 0x0083), "DS", "2.9"))->GetNumberOfAverages(), 2);
    // With these three tags removed, the optional accessors fall back to sentinels. The echo time
    // defaults to 0.0, while the flip angle and counts use -1.
    const auto bare =
        Load(Without(Without(Without(Plain(), MakeTag(0x0018, 0x0081)), MakeTag(0x0018, 0x1314)),
                     MakeTag(0x0018, 0x0086)));
    EXPECT_EQ(bare->GetEchoNumber(), -1);
    EXPECT_EQ(bare->GetEchoTime(), 0.0);
    EXPECT_EQ(bare->GetFlipAngle(), -1.0);
    EXPECT_EQ(bare->GetImagesInAcquisition(), -1);
    EXPECT_EQ(bare->GetNumberOfAverages(), -1);
    EXPECT_EQ(bare->GetLaterality(), "");
}

// The series time and series date are set separately.
TEST(Image, DatesAndTimes) {
    auto ds = With(With(Plain(), MakeTag(0x0008, 0x0031), "TM", "143005"), MakeTag(0x0008, 0x0021), "DA",
                   "20050131");
    const auto image = Load(ds);
    // GetSeriesTime places the time on the fixed day 1999-09-30. GetSeriesDateTime combines the
    // series date with the series time.
    EXPECT_EQ(image->GetSeriesTime(), dcm::AutomationDate::FromParts(1999, 9, 30, 14, 30, 5));
    const auto both = image->GetSeriesDateTime();
    EXPECT_TRUE(both.valid);
    EXPECT_EQ(both, dcm::AutomationDate::FromParts(2005, 1, 31, 14, 30, 5));
    // With the study date and series time removed, the study date is the default AutomationDate
    // and the series time is midnight of the fixed day.
    const auto noDates = Load(Without(Without(Plain(), MakeTag(0x0008, 0x0020)), MakeTag(0x0008, 0x0031)));
    EXPECT_EQ(noDates->GetStudyDate(), dcm::AutomationDate{});
    EXPECT_EQ(noDates->GetSeriesTime(), dcm::AutomationDate::FromParts(1999, 9, 30));
    EXPECT_EQ(Load(With(Plain(), MakeTag(0x0010, 0x0030), "DA", ""))->GetPatientBirthDate(),
              dcm::AutomationDate{});
}

// A date or time that does not convert makes the combined series date-time invalid,
// instead of standing in as the zero date or as midnight.
TEST(Image, SeriesDateTimeIsInvalidWhenAPartDoesNotConvert) {
    struct Case {
        const char* name;
        const char* date;
        const char* time;
        bool valid;
    };
    // Each failing case spoils only one of the two parts, so invalidity comes from that part
    // alone.
    constexpr Case kCases[] = {
        {"both convert", "20050131", "143005", true},
        {"31 February", "20050231", "143005", false},
        {"hour 25", "20050131", "250000", false},
        {"no date", "", "143005", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto image = Load(
            With(With(Plain(), MakeTag(0x0008, 0x0031), "TM", c.time), MakeTag(0x0008, 0x0021), "DA", c.date),
            Syntax::ExplicitLittle);
        EXPECT_EQ(image->GetSeriesDateTime().valid, c.valid);
    }
}

// Each item of the referenced image sequence yields the pair of its two UI values. One item with a
// third element empties the whole result, rather than just dropping that item.
TEST(Image, ReferencedImagesNeedItemsOfTwoElements) {
    CDataSetBuilder good, bad;
    good.Text(MakeTag(0x0008, 0x1150), "UI", "1.2.840.10008.5.1.4.1.1.4")
        .Text(MakeTag(0x0008, 0x1155), "UI", "9.8");
    bad = good;
    bad.Text(MakeTag(0x0008, 0x1160), "IS", "1");
    // Starts with a stale pair, so the checks show the vector is cleared before filling.
    std::vector<std::pair<std::string, std::string>> refs{{"stale", "stale"}};
    auto ds = Plain();
    ds.Sequence(MakeTag(0x0008, 0x1140), {good, good});
    Load(ds)->GetReferencedImages(refs);
    EXPECT_EQ(refs,
              (std::vector<std::pair<std::string, std::string>>(2, {"1.2.840.10008.5.1.4.1.1.4", "9.8"})));
    auto withBad = Plain();
    withBad.Sequence(MakeTag(0x0008, 0x1140), {good, bad});
    // The same vector is reused; after the first call it holds two pairs.
    Load(withBad)->GetReferencedImages(refs);
    EXPECT_TRUE(refs.empty());
}

// A file cut short still loads. LoadFile returns true, reports "EOF" through the failure string,
// and keeps the elements read before the cut. The cut pixel data counts as absent.
TEST(Image, BrokenFilesStillShowWhatCameBeforeTheBreak) {
    // Sorting puts the elements in tag order, so the pixel data, with the highest tag here, comes
    // last and the cut falls inside it.
    auto ds = Plain().Sort();
    auto bytes = authoring::WriteDicomFile(ds, Syntax::ExplicitLittle);
    bytes.resize(bytes.size() - 5); // inside the pixel data
    testsupport::CTempDir dir;
    dcm::CDicomImage image;
    std::string failure;
    EXPECT_TRUE(image.LoadFile(dir.Write("cut.dcm", bytes), &failure));
    EXPECT_EQ(failure, "EOF");
    EXPECT_EQ(image.GetRows(), 4);
    EXPECT_EQ(MessageOf([&] { image.GetPixelData(); }), "image with no PIXEL_DATA tag");

    // A wrong prefix makes LoadFile return false.
    authoring::FileOptions noPrefix;
    noPrefix.prefix = "XXXX";
    dcm::CDicomImage notDicom;
    EXPECT_FALSE(notDicom.LoadFile(
        dir.Write("np.dcm", authoring::WriteDicomFile(ds, Syntax::ExplicitLittle, noPrefix))));

    // An unsupported compressed transfer syntax still loads, but none of the data set's elements
    // are there, so even Rows is reported missing.
    authoring::FileOptions compressed;
    compressed.transferSyntaxUid = "1.2.840.10008.1.2.4.100"; // MPEG-2: not decoded
    dcm::CDicomImage jpeg;
    EXPECT_TRUE(
        jpeg.LoadFile(dir.Write("j.dcm", authoring::WriteDicomFile(ds, Syntax::ExplicitLittle, compressed))));
    EXPECT_EQ(MessageOf([&] { jpeg.GetRows(); }), "image with no ROWS tag");
}

// Pixel data written with VR OB is not returned. GetPixelData gives an empty optional instead of
// throwing.
TEST(Image, OBPixelDataCountsAsNone) {
    auto ds = Without(Plain(), MakeTag(0x7FE0, 0x0010));
    const std::uint8_t bytes[] = {1, 2, 3, 4};
    ds.OB(MakeTag(0x7FE0, 0x0010), bytes);
    EXPECT_FALSE(Load(ds)->GetPixelData().has_value());
}

// Elements found through FindTag are CTagVR wrappers at every level: file meta, sequence, item and
// element inside an item. The transfer syntax UID reads back as the implicit little endian one
// used for loading.
TEST(Image, ElementsAreWrappersEverywhere) {
    CDataSetBuilder item;
    item.Text(MakeTag(0x0008, 0x1150), "UI", "1.2").Text(MakeTag(0x0008, 0x1155), "UI", "3.4");
    auto ds = Plain();
    ds.Sequence(MakeTag(0x0008, 0x1140), {item});
    const auto image = Load(ds, Syntax::ImplicitLittle);
    const auto* syntax = image->FindTag(dcm::tags::TransferSyntaxUID);
    EXPECT_NE(dynamic_cast<const CTagVR<dcm::CDicomTag_UI>*>(syntax), nullptr);
    EXPECT_EQ(dynamic_cast<const dcm::CDicomTag_UI&>(*syntax).Values().front(), "1.2.840.10008.1.2");
    const auto* sq = dynamic_cast<const CTagVR_SQ*>(image->FindTag(MakeTag(0x0008, 0x1140)));
    ASSERT_NE(sq, nullptr);
    EXPECT_NE(dynamic_cast<const CTagVR_SQItem*>(&sq->GetItem(0)), nullptr);
    EXPECT_NE(dynamic_cast<const CTagVR<dcm::CDicomTag_UI>*>(
                  sq->GetItem(0).DataSet().FindTag(MakeTag(0x0008, 0x1155))),
              nullptr);
    EXPECT_NE(dynamic_cast<const CTagVR<dcm::CDicomTag_OW>*>(image->FindTag(dcm::tags::PixelData)), nullptr);
}

// Adds the creator text at (0011,slot) and the finished block as OB at (0011, slot shifted left 8
// bits, OR 0x01). For the default slot 0x10 these are (0011,0010) and (0011,1001).
CDataSetBuilder WithBlock(const authoring::CPrivateBlockWriter& block, std::uint8_t slot = 0x10,
                          std::string_view creator = "V1") {
    auto ds = Plain();
    const auto bytes = block.Finish();
    ds.Text(MakeTag(0x0011, slot), "LO", creator);
    ds.OB(MakeTag(0x0011, static_cast<std::uint16_t>((slot << 8) | 0x01)), bytes);
    return ds;
}

// The same block decodes to the same values in all three transfer syntaxes. Window_Inversion
// surfaces as GetWindow().inverted. GetScanTime is 0 because the block has no entry for it.
TEST(Image, PrivateAccessorsReadTheScannerBlock) {
    authoring::CPrivateBlockWriter block;
    block.Add("Zoom", dcm::Variant::String("1 0 0 255 255 0.5 0.5"))
        .Add("ImgMode", dcm::Variant::Int32(2))
        .Add("Image_Progr", dcm::Variant::Int16(7))
        .Add("QualityFactor", dcm::Variant::Double(0.75))
        .Add("Bed_Rotation", dcm::Variant::Int16(90))
        .Add("Window_Inversion", dcm::Variant::Bool(true))
        .Add("Patient_Vet_Species", dcm::Variant::String("Canine"));
    for (const Syntax syntax : {Syntax::ImplicitLittle, Syntax::ExplicitLittle, Syntax::ExplicitBig}) {
        const auto image = Load(WithBlock(block), syntax);
        EXPECT_EQ(image->GetZoom(), "1 0 0 255 255 0.5 0.5");
        EXPECT_EQ(image->GetImgMode(), 2);
        EXPECT_EQ(image->GetImageProgr(), 7);
        EXPECT_EQ(image->GetQualityFactor(), 0.75);
        EXPECT_EQ(image->GetBedRotation(), 90.0f);
        EXPECT_TRUE(image->GetWindow().inverted);
        EXPECT_EQ(image->GetPatientVetSpecies(), "Canine");
        EXPECT_EQ(image->GetScanTime(), 0);
    }
}

// Without a private block the accessors give their defaults: bed rotation 361, quality factor
// -10000, empty zoom, not inverted, an absent clip, and no private value at all.
TEST(Image, PrivateDefaultsWithoutABlock) {
    const auto image = Load(Plain());
    EXPECT_EQ(image->GetBedRotation(), 361.0f);
    EXPECT_EQ(image->GetQualityFactor(), -10000.0);
    EXPECT_EQ(image->GetZoom(), "");
    EXPECT_FALSE(image->GetWindow().inverted);
    EXPECT_TRUE(image->GetClip().IsAbsent());
    EXPECT_FALSE(image->GetPrivateValue("ImgMode").has_value());
}

TEST(Image, PrivateBlockIsFoundByItsCreator) {
    authoring::CPrivateBlockWriter block;
    block.Add("ImgMode", dcm::Variant::Int32(3));
    // Only the creator "V1" is matched, so a "V2" block is ignored and GetImgMode gives 0.
    EXPECT_EQ(Load(WithBlock(block, 0x10, "V2"))->GetImgMode(), 0);
    // Creator at (0011,0012) selects (0011,1201); a block at (0011,1001) is not used.
    auto ds = WithBlock(block, 0x12);
    authoring::CPrivateBlockWriter other;
    other.Add("ImgMode", dcm::Variant::Int32(9));
    const auto otherBytes = other.Finish();
    // A second block at (0011,1001) with no creator of its own; the lookup must skip it in favour
    // of the one under slot 0x12.
    ds.OB(MakeTag(0x0011, 0x1001), otherBytes);
    EXPECT_EQ(Load(ds)->GetImgMode(), 3);
}

// Splits on '^' into five parts. Text without '^' is all family name, each part is trimmed of
// spaces, and components past the fifth are dropped.
TEST(Image, SplitsPersonNames) {
    EXPECT_EQ(dcm::SplitPersonName("Doe^John^^Dr"), (dcm::PersonNameParts{"Doe", "John", "", "Dr", ""}));
    EXPECT_EQ(dcm::SplitPersonName("Doe John"), (dcm::PersonNameParts{"Doe John", "", "", "", ""}));
    EXPECT_EQ(dcm::SplitPersonName(" a ^ b ^c^d^e^f"), (dcm::PersonNameParts{"a", "b", "c", "d", "e"}));
}

} // namespace
