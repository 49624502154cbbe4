// The models behind the viewer's habits, without a widget: the window presets of an
// image, cine timing, and the pixel under the pointer.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display/CCineModel.h"
#include "display/CImageState.h"
#include "display/PixelProbe.h"
#include "display/WindowPresets.h"
#include "tests/support/CRecordingUiServices.h"
#include "tests/support/DisplayFixtures.h"

namespace {

using authoring::CDataSetBuilder;
using authoring::ImageParams;
using authoring::MakeImageDataSet;
using displaytest::Load;
using displaytest::Without;

constexpr std::uint32_t kWindowCenter = 0x00281050;
constexpr std::uint32_t kWindowWidth = 0x00281051;
constexpr std::uint32_t kWindowExplanation = 0x00281055;

class HabitsModels : public testing::Test {
protected:
    CImageState& Build(const CDataSetBuilder& dataSet) {
        m_images.push_back(Load(dataSet));
        m_states.push_back(std::make_unique<CImageState>(*m_images.back(), m_ui, m_weights));
        return *m_states.back();
    }
    // A 4 x 4 image of the given samples, without its windows.
    static CDataSetBuilder Image(std::vector<std::uint16_t> pixels) {
        ImageParams params;
        params.pixels = std::move(pixels);
        return Without(MakeImageDataSet(params), {kWindowCenter, kWindowWidth});
    }

    CRecordingUiServices m_ui;
    CubicWeightCache m_weights;
    std::vector<std::unique_ptr<dcm::CDicomImage>> m_images;
    std::vector<std::unique_ptr<CImageState>> m_states;
};

const std::vector<std::uint16_t> kSamples = {0, 0, 0, 0, 0, 0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 4000};

TEST_F(HabitsModels, PresetsAreTheStoredWindowsThenAutomaticAndFullRange) {
    const struct {
        const char* name;
        std::string centres, widths, explanations; // empty: the element is absent
        std::vector<CWindowPreset> stored;
    } cases[] = {
        {"labelled pairs", "40\\300.7", "80\\1500", "BRAIN\\BONE", {{"BRAIN", 40, 80}, {"BONE", 300, 1500}}},
        {"no explanation", "100\\200", "50\\60", "", {{"Window 1", 100, 50}, {"Window 2", 200, 60}}},
        {"an empty explanation among others", "1\\2", "3\\4", "\\SOFT", {{"Window 1", 1, 3}, {"SOFT", 2, 4}}},
        {"a centre without its width counts not", "1\\2", "3", "", {{"Window 1", 1, 3}}},
        {"no window", "", "", "", {}},
    };
    for (const auto& c : cases) {
        CDataSetBuilder dataSet = Image(kSamples);
        if (!c.centres.empty())
            dataSet.Text(kWindowCenter, "DS", c.centres);
        if (!c.widths.empty())
            dataSet.Text(kWindowWidth, "DS", c.widths);
        if (!c.explanations.empty())
            dataSet.Text(kWindowExplanation, "LO", c.explanations);
        const CImageState& state = Build(dataSet);
        std::vector<CWindowPreset> expected = c.stored;
        // Automatic: the zeros left out, the 1st to the 99th percentile of 10 ... 4000
        // (nearest rank of ten values: 10 and 4000); Full Range: 0 to 4000.
        expected.push_back({"Automatic", 2005, 3991});
        expected.push_back({"Full Range", 2000, 4001});
        EXPECT_EQ(WindowPresets(state), expected) << c.name;
    }
}

TEST(WindowPresets, AutomaticLeavesOutTheTailsAndTheBackground) {
    // 200 samples: 100 zeros, then 1 ... 100; the percentiles of 1 ... 100 are 2 and 99.
    std::vector<std::uint16_t> samples(100, 0);
    for (std::uint16_t v = 1; v <= 100; ++v)
        samples.push_back(v);
    EXPECT_EQ(AutomaticWindow(samples, CSampleFormat::Make(false, 12)), (CWindowPreset{"Automatic", 50, 98}));
    // Signed samples are decoded: -100 ... 100 without 0.
    std::vector<std::uint16_t> signedSamples;
    for (int v = -100; v <= 100; ++v)
        signedSamples.push_back(static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
    const CWindowPreset automatic = AutomaticWindow(signedSamples, CSampleFormat::Make(true, 16));
    EXPECT_EQ(automatic.centre, 0);
    EXPECT_EQ(automatic.width, 197);
    EXPECT_EQ(FullRangeWindow(signedSamples, CSampleFormat::Make(true, 16)),
              (CWindowPreset{"Full Range", 0, 201}));
    // An image of zeros only: a window of one value.
    EXPECT_EQ(AutomaticWindow(std::vector<std::uint16_t>(16, 0), CSampleFormat{}).width, 1);
    EXPECT_EQ(PresetText({"BRAIN", 40, 80}), "BRAIN (C 40, W 80)");
}

TEST_F(HabitsModels, CineTakesTheImagesRateInOrderOfPreference) {
    const struct {
        const char* name;
        std::vector<std::pair<std::uint32_t, std::string>> elements; // (tag, value): IS, or DS for frame time
        std::optional<double> rate;
    } cases[] = {
        {"none", {}, std::nullopt},
        {"recommended display frame rate first",
         {{0x00082144, "25"}, {0x00180040, "12"}, {0x00181063, "50"}},
         25.0},
        {"then cine rate", {{0x00180040, "12"}, {0x00181063, "50"}}, 12.0},
        {"then frame time in ms", {{0x00181063, "40"}}, 25.0},
        {"a rate of 0 counts as none", {{0x00082144, "0"}, {0x00181063, "100"}}, 10.0},
    };
    for (const auto& c : cases) {
        CDataSetBuilder dataSet = Image(kSamples);
        for (const auto& [tag, value] : c.elements)
            dataSet.Text(tag, tag == 0x00181063 ? "DS" : "IS", value);
        const auto image = Load(dataSet);
        EXPECT_EQ(CCineModel::RateOfImage(*image), c.rate) << c.name;
    }
}

TEST(CineModel, RateStaysWithinOneToSixtyAndImagesLoop) {
    EXPECT_EQ(CCineModel(0.2).Rate(), 1);
    EXPECT_EQ(CCineModel(240).Rate(), 60);
    EXPECT_EQ(CCineModel(12.4).Rate(), 12);
    CCineModel model(59);
    model.Faster();
    model.Faster();
    EXPECT_EQ(model.Rate(), 60);
    CCineModel slow(2);
    slow.Slower();
    slow.Slower();
    EXPECT_EQ(slow.Rate(), 1);
    EXPECT_EQ(CCineModel::Next(0, 3), 1);
    EXPECT_EQ(CCineModel::Next(2, 3), 0);
    EXPECT_EQ(CCineModel::Next(0, 1), 0);
}

TEST(CineModel, ASlowPaintLowersTheRateAndQueuesNoFrame) {
    CCineModel model(10); // one image every 100 ms
    double now = 0.0;
    EXPECT_EQ(model.FrameShown(now), 100);
    // On time, with a paint of 20 ms: the next is due 80 ms after the paint ends.
    now = 0.120;
    EXPECT_EQ(model.FrameShown(now), 80);
    // A paint of 300 ms: the image that is late is not made up for; the next waits a
    // whole interval from now, never 0 in a row.
    now = 0.500;
    EXPECT_EQ(model.FrameShown(now), 100);
    // Frames every 250 ms for two seconds: 4 images/s reached, shown as such.
    for (int i = 1; i <= 8; ++i)
        (void)model.FrameShown(now + 0.25 * i);
    EXPECT_EQ(model.ReachedRate(), 4);
    // On time again: the rate set, never more.
    now += 2.0;
    for (int i = 1; i <= 20; ++i)
        (void)model.FrameShown(now + 0.1 * i);
    EXPECT_EQ(model.ReachedRate(), 10);
}

TEST_F(HabitsModels, TheProbeReadsThePixelItsValueAndItsPlaceInThePatient) {
    CDataSetBuilder dataSet = Image(kSamples);
    dataSet.Text(0x00281052, "DS", "-1024").Text(0x00281053, "DS", "0.5");
    const CImageState& rescaled = Build(dataSet);
    // Pixel (3, 3) of 1 mm pixels, at (3.5, 3.2) mm from the top-left corner.
    const auto probe = ProbeAt(rescaled, {3.5, 3.2});
    ASSERT_TRUE(probe.has_value());
    EXPECT_EQ(probe->column, 3);
    EXPECT_EQ(probe->row, 3);
    EXPECT_EQ(probe->stored, 4000);
    EXPECT_EQ(probe->rescaled, 4000 * 0.5 - 1024);
    // The first pixel lies at (-2, -2, 0) (the writer centres the image), rows along x.
    EXPECT_NEAR(probe->patient.x, 1.0, 1e-9);
    EXPECT_NEAR(probe->patient.y, 1.0, 1e-9);
    EXPECT_NEAR(probe->patient.z, 0.0, 1e-9);
    EXPECT_EQ(ProbeText(*probe), "X 3  Y 3  Value 4000  Rescaled 976  Patient (1.0, 1.0, 0.0) mm");
    EXPECT_FALSE(ProbeAt(rescaled, {4.0, 1.0}).has_value()) << "past the last column";
    EXPECT_FALSE(ProbeAt(rescaled, {1.0, -0.1}).has_value()) << "above the first row";

    // Without a rescale (or the identity) only the stored value.
    const CImageState& plain = Build(Image(kSamples));
    const auto first = ProbeAt(plain, {0.0, 0.0});
    ASSERT_TRUE(first.has_value());
    EXPECT_FALSE(first->rescaled.has_value());
    EXPECT_NEAR(first->patient.x, -2.0, 1e-9);
}

} // namespace
