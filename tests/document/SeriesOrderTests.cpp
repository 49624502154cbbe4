// Ordering a series: slice index, echo key, derived images, the series date rule.
#include <gtest/gtest.h>

#include "dcm/CDicomDictionary.h"
#include "display/CPixraDoc.h"
#include "display/SeriesOrder.h"
#include "tests/document/DocumentTestSupport.h"

namespace {

using documenttest::CTestSeriesMedium;
using documenttest::ImageNumbers;
using documenttest::ImageSpec;

// Series instance UID given to every image these tests build, whether through LoadSpec or through
// the fixtures' AddSeries calls.
constexpr const char* kSeries = "1.2.826.0.1.3680043.9.7433.3.1";

// Builds the file bytes for the spec inside kSeries and parses them with the builtin dictionary. A
// failed load is recorded as a non-fatal test failure, and the unloaded image is still returned,
// so the caller's checks run on it anyway.
std::unique_ptr<dcm::CDicomImage> LoadSpec(const ImageSpec& imageSpec) {
    auto image = std::make_unique<dcm::CDicomImage>();
    const auto bytes = documenttest::ImageFile(imageSpec, kSeries, "1.2.3.4", 1);
    EXPECT_TRUE(image->LoadBuffer(bytes, dcm::BuiltinDictionary()));
    return image;
}

// Sets only Image_Progr, the echo count and the echo number. The echo number stays absent unless
// given, so the slice-index cases load images with no echo number at all.
ImageSpec Progr(int progr, std::optional<int> echoes, std::optional<int> echo = std::nullopt) {
    ImageSpec imageSpec;
    imageSpec.imageProgr = progr;
    imageSpec.numberOfEchos = echoes;
    imageSpec.echoNumber = echo;
    return imageSpec;
}

// The cases follow slice = progr / echoes + 1 in integer division. A negative progr reads as 0,
// and a missing or zero echo count counts as one echo. Progr 5 with two echoes gives 5 / 2 + 1 =
// 3, and progr 4 with no count gives 4 / 1 + 1 = 5.
TEST(SeriesOrder, SliceIndexDividesByTheEchoesAndCountsNoneAsOne) {
    struct Case {
        const char* name;
        int progr;
        std::optional<int> echoes;
        int slice;
    };
    const Case cases[] = {
        {"progr 0, two echoes", 0, 2, 1}, {"progr 1, two echoes", 1, 2, 1},
        {"progr 2, two echoes", 2, 2, 2}, {"progr 5, two echoes", 5, 2, 3},
        {"progr -1 read as 0", -1, 2, 1}, {"no echo count", 4, std::nullopt, 5},
        {"echo count 0", 4, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SliceIndexOf(*LoadSpec(Progr(c.progr, c.echoes))), c.slice);
    }
}

// A negative result means the first image sorts first. Images with more than two image type values
// are derived and go after the others, and two derived images compare by their third value as
// text. An image type of exactly two values counts as not derived, so it ties with the original.
TEST(SeriesOrder, EchoKeyPutsDerivedImagesAfterOthersAndComparesTheirThirdType) {
    ImageSpec original = Progr(0, 1, 1);
    original.imageType = {"ORIGINAL", "PRIMARY", "M"};
    ImageSpec derivedA = original;
    derivedA.imageType = {"DERIVED", "SECONDARY", "ADC"};
    ImageSpec derivedB = original;
    derivedB.imageType = {"DERIVED", "SECONDARY", "MAP"};
    ImageSpec twoValues = original;
    twoValues.imageType = {"DERIVED", "SECONDARY"}; // not more than two values: not derived
    const auto o = LoadSpec(original);
    const auto a = LoadSpec(derivedA);
    const auto b = LoadSpec(derivedB);
    const auto t = LoadSpec(twoValues);
    EXPECT_LT(CompareEchoKey(*o, *a), 0);
    EXPECT_GT(CompareEchoKey(*a, *o), 0);
    EXPECT_LT(CompareEchoKey(*a, *b), 0); // "ADC" before "MAP"
    EXPECT_EQ(CompareEchoKey(*o, *t), 0);
    // The echo number decides first.
    ImageSpec derivedEcho1 = derivedA;
    // derivedEcho1 keeps echo 1 from derivedA, so derived echo 1 sorting before original echo 2
    // shows the echo number outranks the derived rule.
    ImageSpec originalEcho2 = original;
    originalEcho2.echoNumber = 2;
    EXPECT_LT(CompareEchoKey(*LoadSpec(derivedEcho1), *LoadSpec(originalEcho2)), 0);
}

// A missing date and a date that is not a real calendar day (February 31) both make the comparison
// negative in both orders. The rule is therefore not an ordering, and the sort using it must
// tolerate that.
TEST(SeriesOrder, DatesThatCannotBeComparedKeepTheFirstOfThePairFirst) {
    ImageSpec dated = Progr(0, 1);
    dated.seriesDate = "20200102";
    ImageSpec undated = Progr(0, 1);
    ImageSpec invalid = Progr(0, 1);
    invalid.seriesDate = "20200231";
    const auto d = LoadSpec(dated);
    const auto u = LoadSpec(undated);
    const auto i = LoadSpec(invalid);
    // Not an ordering: each answers "first" both ways round.
    EXPECT_LT(CompareSeriesDate(*d, *u), 0);
    EXPECT_LT(CompareSeriesDate(*u, *d), 0);
    EXPECT_LT(CompareSeriesDate(*d, *i), 0);
    EXPECT_LT(CompareSeriesDate(*i, *d), 0);
}

TEST(SeriesOrder, StableOrderKeepsEntriesTheComparisonCannotOrder) {
    // Values -1 stand for images without a date: they answer "first stays first".
    std::vector<int> items = {5, -1, 3, -1, 1, 4, -1, 2};
    // (a > b) - (a < b) yields -1, 0 or 1. Any negative entry forces -1 whichever side it is on.
    const auto compare = [](int a, int b) { return a < 0 || b < 0 ? -1 : (a > b) - (a < b); };
    StableOrder(items, compare);
    // With an inconsistent comparison only the contents are checked: no entry is lost or
    // duplicated, and all five dated values survive. Their order is not checked.
    EXPECT_EQ(items.size(), 8u);
    std::vector<int> dated;
    for (int v : items)
        if (v >= 0)
            dated.push_back(v);
    EXPECT_EQ(dated.size(), 5u);
    // Equal keys keep their order.
    std::vector<std::pair<int, int>> pairs = {{2, 0}, {1, 1}, {2, 2}, {1, 3}, {2, 4}};
    StableOrder(pairs,
                [](const auto& a, const auto& b) { return (a.first > b.first) - (a.first < b.first); });
    const std::vector<std::pair<int, int>> expected = {{1, 1}, {1, 3}, {2, 0}, {2, 2}, {2, 4}};
    EXPECT_EQ(pairs, expected);
}

// Six images with two echoes. Even progr gets echo 1 and odd progr gets echo 2, and slice = progr
// / 2 + 1 puts progr 0 and 1 in slice 1, 2 and 3 in slice 2, and 4 and 5 in slice 3.
class OrderedSeries : public ::testing::Test {
protected:
    // Image_Progr 0 .. 5 with two echoes, listed in a shuffled order; image numbers
    // follow the list (1 .. 6).
    void SetUp() override {
        const int progrs[] = {3, 0, 5, 2, 1, 4};
        std::vector<ImageSpec> specs;
        for (int p : progrs)
            specs.push_back(Progr(p, 2, p % 2 + 1));
        m_medium.AddSeries(kSeries, specs);
    }
    CTestSeriesMedium m_medium;
    CRecordingUiServices m_ui;
};

// Image numbers by Image_Progr: 3 -> 1, 0 -> 2, 5 -> 3, 2 -> 4, 1 -> 5, 4 -> 6.
TEST_F(OrderedSeries, OpensInEchoOrderOnceLoadedAndOrdersBySliceOnCommand) {
    CPixraDoc doc(&m_medium.Catalogue(), m_ui);
    // Opening goes through the path of the first image of the first series in the catalogue.
    ASSERT_TRUE(doc.OnOpenDocument(m_medium.Catalogue().Patients()[0].studies[0].series[0].images[0].path));
    // The echo order is checked only after loading has finished, as the test name requires.
    doc.WaitForLoad();
    EXPECT_EQ(doc.orderMode(), SeriesOrderMode::ByEcho);
    // Echo 1 (even progr 0, 2, 4) in slice order, then echo 2 (1, 3, 5).
    EXPECT_EQ(ImageNumbers(doc), (std::vector<int>{2, 4, 6, 5, 1, 3}));
    // Both commands stay enabled, and the second value is set only for the mode in effect.
    EXPECT_EQ(doc.OnUpdateOrderByEcho(), (CCommandState{true, true}));
    EXPECT_EQ(doc.OnUpdateOrderBySlice(), (CCommandState{true, false}));

    doc.OnOrderBySlice();
    std::vector<int> slices;
    for (const auto& entry : doc.images())
        slices.push_back(SliceIndexOf(entry->image()));
    EXPECT_EQ(slices, (std::vector<int>{1, 1, 2, 2, 3, 3}));
    // Within each slice echo 1 comes before echo 2. Slice 1 is progr 0 then 1 (images 2 and 5),
    // slice 2 is progr 2 then 3 (images 4 and 1), and slice 3 is progr 4 then 5 (images 6 and 3).
    EXPECT_EQ(ImageNumbers(doc), (std::vector<int>{2, 5, 4, 1, 6, 3}));
    EXPECT_EQ(doc.OnUpdateOrderBySlice(), (CCommandState{true, true}));
    EXPECT_EQ(doc.OnUpdateOrderByEcho(), (CCommandState{true, false}));
    // Opening and reordering raise no message.
    EXPECT_TRUE(m_ui.Messages().empty());
}

// With one echo the echo-order command is disabled and the series opens unsorted, while slice
// order already counts as active. Slice = progr + 1 here, so ordering by slice gives progr 0, 1,
// 2, which are images 2, 3 and 1.
TEST(SeriesDocumentOrder, OneEchoOpensInCatalogueOrderWithEchoOrderDisabled) {
    CTestSeriesMedium medium;
    const auto paths = medium.AddSeries(kSeries, {Progr(2, 1), Progr(0, 1), Progr(1, 1)});
    CRecordingUiServices ui;
    CPixraDoc doc(&medium.Catalogue(), ui);
    ASSERT_TRUE(doc.OnOpenDocument(paths[0]));
    doc.WaitForLoad();
    EXPECT_EQ(ImageNumbers(doc), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(doc.OnUpdateOrderBySlice(), (CCommandState{true, true}));
    EXPECT_EQ(doc.OnUpdateOrderByEcho(), (CCommandState{false, false}));
    doc.OnOrderBySlice();
    EXPECT_EQ(ImageNumbers(doc), (std::vector<int>{2, 3, 1}));
}

// All three images share a slice and an echo. The derived image goes last despite the earliest
// date, and of the two others the earlier date (image 3) comes before the later one (image 2).
TEST(SeriesDocumentOrder, NonDerivedBeforeDerivedAndEarlierSeriesDateFirst) {
    CTestSeriesMedium medium;
    ImageSpec derived = Progr(0, 1, 1);
    derived.imageType = {"DERIVED", "SECONDARY", "ADC"};
    derived.seriesDate = "20200101";
    ImageSpec later = Progr(0, 1, 1);
    later.seriesDate = "20200103";
    ImageSpec earlier = Progr(0, 1, 1);
    earlier.seriesDate = "20200102";
    const auto paths = medium.AddSeries(kSeries, {derived, later, earlier});
    CRecordingUiServices ui;
    CPixraDoc doc(&medium.Catalogue(), ui);
    ASSERT_TRUE(doc.OnOpenDocument(paths[0]));
    doc.OnOrderBySlice();
    EXPECT_EQ(ImageNumbers(doc), (std::vector<int>{3, 2, 1}));
}

// Seven identical undated images answer "first stays first" for every pair, so ordering by echo
// must leave the list order untouched.
TEST(SeriesDocumentOrder, UndatedImagesOfOneSliceKeepTheirListOrder) {
    CTestSeriesMedium medium;
    const auto paths = medium.AddSeries(kSeries, std::vector<ImageSpec>(7, Progr(0, 1, 1)));
    CRecordingUiServices ui;
    CPixraDoc doc(&medium.Catalogue(), ui);
    ASSERT_TRUE(doc.OnOpenDocument(paths[0]));
    doc.OnOrderByEcho();
    EXPECT_EQ(ImageNumbers(doc), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
}

} // namespace
