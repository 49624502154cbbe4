// The series-wide changes on their own: what the others get at once, and what an image
// that arrives later takes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "dcm/CDicomDictionary.h"
#include "dcm/CDicomImage.h"
#include "display/CCollectedMessages.h"
#include "display/CSeriesChanges.h"
#include "display/CSeriesImage.h"
#include "pixels/CubicWeightCache.h"
#include "tests/document/SeriesFixtures.h"

namespace {

// Each test works on two series images built from parsed fixture files; Fresh puts back that
// starting point, and a case then builds a third image to play the image that arrives later.
class SeriesChanges : public ::testing::Test {
protected:
    // An image of 16 x 16 with window centre `centre` and width 4096.
    std::unique_ptr<CSeriesImage> Image(int centre) {
        documenttest::ImageSpec imageSpec;
        imageSpec.rows = imageSpec.columns = 16;
        imageSpec.windowCentre = centre;
        // m_made is bumped before use, so the first image gets uid "1.1.1" and image number 1, the
        // second "1.1.2" and 2, and no two images share an identity.
        const std::string uid = "1.1." + std::to_string(++m_made);
        auto image = std::make_unique<dcm::CDicomImage>();
        // A buffer that fails to parse throws, so the test stops instead of going on with an image
        // that holds nothing.
        if (!image->LoadBuffer(documenttest::ImageFile(imageSpec, "1.1", uid, m_made),
                               dcm::BuiltinDictionary()))
            throw std::runtime_error("fixture image does not parse");
        return std::make_unique<CSeriesImage>(std::move(image), m_messages, m_weights);
    }
    // Two images, nothing changed yet.
    void Fresh() {
        m_images.clear();
        m_images.push_back(Image(100));
        m_images.push_back(Image(200));
        // Forget drops whatever earlier cases recorded, so ApplyTo starts from no changes.
        m_changes.Forget();
    }
    void SetUp() override { Fresh(); }
    CImageState& Source() { return m_images[0]->state(); }
    CImageState& Other() { return m_images[1]->state(); }

    // Members are destroyed in reverse order of declaration, so m_images and its images go before
    // the messages and the weight cache they were built with.
    CCollectedMessages m_messages;
    CubicWeightCache m_weights;
    CSeriesChanges::Images m_images;
    CSeriesChanges m_changes;
    int m_made = 0;
};

// Each case runs its changes on two fresh images, then a new image with centre 400 and width 4096
// takes the recorded changes through ApplyTo.
TEST_F(SeriesChanges, AnImageArrivingLaterTakesWhatTheOthersGot) {
    struct Case {
        const char* name;
        std::function<void()> changes;
        int centre; // of the image arriving with centre 400
        int width;  // ... and width 4096
        bool zoomed;
    };
    // Worked numbers: deltas (10, 0) then (5, -96) take 400/4096 to 400-10-5 = 385 and 4096-96 =
    // 4000; a copy replaces the window outright with the source's; a restore drops the window
    // changes while the fit to 64 stays.
    const Case cases[] = {
        {"nothing changed", [] {}, 400, 4096, false},
        {"two differences add up",
         [this] {
             m_changes.PropagateLutDelta(m_images, Source(), 10, 0);
             m_changes.PropagateLutDelta(m_images, Source(), 5, -96);
         },
         385, 4000, false},
        {"a copy after a difference is a copy",
         [this] {
             m_changes.PropagateLutDelta(m_images, Source(), 10, 0);
             ASSERT_TRUE(Source().SetWindow(500, 50, false));
             m_changes.PropagateState(m_images, Source(), StateMask::kLut, false);
         },
         500, 50, false},
        {"a difference after a copy stays a copy",
         [this] {
             ASSERT_TRUE(Source().SetWindow(500, 50, false));
             m_changes.PropagateState(m_images, Source(), StateMask::kLut, false);
             ASSERT_TRUE(Source().SetWindow(490, 60, false));
             m_changes.PropagateLutDelta(m_images, Source(), 10, 10);
         },
         490, 60, false},
        {"restoring the others forgets the window, not the geometry",
         [this] {
             ASSERT_TRUE(Source().FitToCell(64, 64));
             m_changes.PropagateState(m_images, Source(), StateMask::kGeometry, true);
             m_changes.PropagateLutDelta(m_images, Source(), 10, 0);
             m_changes.RestoreLutOfOthers(m_images, Source());
         },
         400, 4096, true},
        {"a new series forgets everything",
         [this] {
             ASSERT_TRUE(Source().FitToCell(64, 64));
             m_changes.PropagateState(m_images, Source(), StateMask::kGeometry | StateMask::kLut, true);
             m_changes.Forget();
         },
         400, 4096, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        c.changes();
        auto late = Image(400);
        // Taken before ApplyTo so that cases without geometry changes can check that the zoom was
        // left as it was.
        const double zoomBefore = late->state().Geometry().zoom();
        m_changes.ApplyTo(late->state(), m_images);
        EXPECT_EQ(late->state().lut().centre(), c.centre);
        EXPECT_EQ(late->state().lut().width(), c.width);
        // A late image that took no geometry reports 0 here; one that took the fit reports the
        // source's cell width of 64.
        EXPECT_EQ(late->state().Geometry().lastCellWidth(), c.zoomed ? 64 : 0);
        if (c.zoomed)
            EXPECT_EQ(late->state().Geometry().zoom(), Source().Geometry().zoom());
        else
            EXPECT_EQ(late->state().Geometry().zoom(), zoomBefore);
    }
}

TEST_F(SeriesChanges, TheOthersChangeAndTheSourceStays) {
    // Source at 90/4000; the delta (10, -96) takes the other from 200/4096 to 190/4000 while the
    // source keeps its own window.
    ASSERT_TRUE(Source().SetWindow(90, 4000, false));
    m_changes.PropagateLutDelta(m_images, Source(), 10, -96);
    EXPECT_EQ(Other().lut().centre(), 190);
    EXPECT_EQ(Other().lut().width(), 4000);
    EXPECT_EQ(Source().lut().centre(), 90);
    // Restoring puts the other back to the window it had before the delta, 200/4096, and leaves
    // the source at 90.
    m_changes.RestoreLutOfOthers(m_images, Source());
    EXPECT_EQ(Other().lut().centre(), 200);
    EXPECT_EQ(Other().lut().width(), 4096);
    EXPECT_EQ(Source().lut().centre(), 90);
    // Nothing arrives into an empty series: there is no image to take the changes from.
    auto late = Image(400);
    m_changes.PropagateLutDelta(m_images, Source(), 10, 0);
    m_changes.ApplyTo(late->state(), {});
    EXPECT_EQ(late->state().lut().centre(), 400);
}

} // namespace
