// The scout views over the demonstration medium's axial series and its two localisers,
// and the Scout bar's grid on each side of the main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>

#include "annotate/CClipObject.h"
#include "annotate/CTrackLine.h"
#include "display/CSeriesImage.h"
#include "display/widgets/CGridSplitter.h"
#include "display/widgets/CPixraScoutView.h"
#include "display/widgets/CPixraView.h"
#include "display/widgets/CScoutControlBar.h"
#include "tests/extras/QtPrinters.h"
#include "tests/scout/DemoSeries.h"

namespace {

// Counts exact colour matches only, so blended edge pixels of a line are not counted.
int Count(const QImage& picture, QRgb colour) {
    int n = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            n += picture.pixel(x, y) == colour;
    return n;
}

// The rows of the picture that hold `colour` somewhere.
std::vector<int> RowsWith(const QImage& picture, QRgb colour) {
    std::vector<int> rows;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y) == colour) {
                // The break records each row at most once, at its first matching pixel.
                rows.push_back(y);
                break;
            }
    return rows;
}

// Expected colours are compared as exact QRgb values, alpha included.
const QRgb kDarkRed = CPixraScoutView::segmentColour.rgb();
const QRgb kYellow = CPixraScoutView::lineColour.rgb();

class ScoutViews : public testing::Test {
protected:
    // The demonstration series is built once and shared by every test in the suite. Tests that
    // change its state must undo the change, as the clip test does.
    static void SetUpTestSuite() { s_series = std::make_unique<scouttest::CDemoSeries>(); }
    static void TearDownTestSuite() { s_series.reset(); }
    // Each test stops at once, with the series' error message, if the series could not be built.
    void SetUp() override { ASSERT_TRUE(s_series->Error().empty()) << s_series->Error(); }

    static CPixraDoc& Doc() { return s_series->Document(); }

    static inline std::unique_ptr<scouttest::CDemoSeries> s_series;
};

TEST_F(ScoutViews, EachLocaliserShowsOneDarkRedLinePerSliceAndItsPlaneLetter) {
    // Slots 0 and 1 hold the two localisers.
    for (const int slot : {0, 1}) {
        SCOPED_TRACE(slot);
        CPixraScoutView view(Doc(), slot);
        view.resize(256, 256);
        // Lines are computed explicitly before linePoints is read, because the view is never
        // shown.
        view.ComputeLines();
        // Forty points are two end points for each of 20 slices; point 2i starts slice i.
        ASSERT_EQ(view.linePoints().size(), 40u);
        EXPECT_TRUE(view.highlighted().empty());
        EXPECT_EQ(view.PlaneLabel(), slot == 0 ? QStringLiteral("S") : QStringLiteral("C"));

        const QImage picture = view.Render();
        ASSERT_EQ(picture.size(), QSize(256, 256));
        // One horizontal line per slice, 6 mm apart on the 1-mm localiser.
        std::vector<int> expected;
        for (int i = 0; i < 20; ++i) {
            const CPoint a = view.linePoints()[static_cast<std::size_t>(2 * i)];
            expected.push_back(a.y);
        }
        // RowsWith lists rows top to bottom, but slices may run either way. Equality also needs
        // each line to cover a single pixel row.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(RowsWith(picture, kDarkRed), expected);
        EXPECT_GT(Count(picture, kYellow), 0) << "the plane letter";
    }
}

TEST_F(ScoutViews, SegmentOfTheActiveCellIsYellowAndFollowsActivation) {
    CPixraScoutView scout(Doc(), 0);
    scout.resize(256, 256);
    CMouseModeModel modes;
    CPixraView first(Doc(), modes);
    CPixraView second(Doc(), modes);
    first.SetImageIndex(5);
    second.SetImageIndex(12);

    first.SetActive(true); // tells every view of the document
    EXPECT_EQ(scout.ActiveImageState(), &Doc().GetImage(5)->state());
    // Highlighted entries are point indices: image 5 maps to 2 × 5 = 10, and image 12 to 24.
    EXPECT_EQ(scout.highlighted(), std::vector<int>{10});
    QImage picture = scout.Render();
    const int row5 = scout.linePoints()[10].y;
    const int row12 = scout.linePoints()[24].y;
    // x = 128 is the middle column of the 256-wide picture.
    EXPECT_EQ(picture.pixel(128, row5), kYellow);
    EXPECT_EQ(picture.pixel(128, row12), kDarkRed);

    // Deactivating the first cell and activating the second moves the highlight, and the old
    // segment turns dark red again.
    first.SetActive(false);
    second.SetActive(true);
    EXPECT_EQ(scout.highlighted(), std::vector<int>{24});
    picture = scout.Render();
    EXPECT_EQ(picture.pixel(128, row5), kDarkRed);
    EXPECT_EQ(picture.pixel(128, row12), kYellow);
}

TEST_F(ScoutViews, SizeChangeRefitsTheLocaliserAndItsLines) {
    CPixraScoutView view(Doc(), 1);
    view.resize(256, 256);
    view.show();
    QApplication::processEvents();
    const auto at256 = view.linePoints();
    ASSERT_EQ(at256.size(), 40u);
    view.resize(128, 128);
    QApplication::processEvents();
    ASSERT_EQ(view.linePoints().size(), at256.size());
    // Halving the view halves the localiser's zoom, and that zoom is kept in the image's own
    // state.
    EXPECT_DOUBLE_EQ(Doc().GetReferencedImage(1)->state().Geometry().ViewportRecord().zoom, 0.5);
    for (std::size_t i = 0; i < at256.size(); ++i) {
        // x must equal (x + 1) / 2 exactly, so 201 becomes 101, while y may round either way
        // within half a pixel.
        EXPECT_EQ(view.linePoints()[i].x, (at256[i].x + 1) / 2) << i;
        EXPECT_NEAR(view.linePoints()[i].y, at256[i].y / 2.0, 0.5) << i;
    }
}

// The localiser's own measurements and clip belong to its image, not to the plan.
TEST_F(ScoutViews, LocaliserMeasurementsAndClipAreNotDrawn) {
    CPixraScoutView view(Doc(), 0);
    view.resize(256, 256);
    view.ComputeLines();
    const QImage plain = view.Render();
    // This changes the shared localiser image itself, not a copy held by the view.
    CImageState& localiser = view.GetScoutEntry()->state();
    localiser.tracks().Append(std::make_unique<CTrackLine>(CDoublePoint{20, 100}, CDoublePoint{200, 100}));
    localiser.clips().SetClip(std::make_unique<CClipRect>(CDoubleRect{{10, 10}, {60, 60}}));
    const QImage annotated = view.Render();
    // The reset comes before the check, so a failure cannot leave annotations on the shared
    // localiser for later tests.
    localiser.ResetState(StateMask::kMeasurements | StateMask::kClip);
    EXPECT_TRUE(annotated == plain);
}

TEST_F(ScoutViews, SlotWithoutALocaliserIsBlack) {
    // Slot 2 has no localiser in the demonstration series.
    CPixraScoutView view(Doc(), 2);
    view.resize(120, 90);
    view.ComputeLines();
    EXPECT_EQ(view.GetScoutEntry(), nullptr);
    EXPECT_TRUE(view.linePoints().empty());
    EXPECT_TRUE(view.PlaneLabel().isEmpty());
    const QImage picture = view.Render();
    // Every one of the 120 × 90 pixels must be black.
    EXPECT_EQ(Count(picture, qRgb(0, 0, 0)), 120 * 90);
}

TEST(ScoutBar, GridRunsAlongTheSideItIsDockedAt) {
    QMainWindow window;
    window.resize(1000, 700);
    auto* bar = new CScoutControlBar(&window);
    window.addDockWidget(Qt::BottomDockWidgetArea, bar);
    window.show();
    QApplication::processEvents();
    EXPECT_TRUE(bar->IsHorizontal());
    EXPECT_EQ(bar->Grid()->rowCount(), 1);
    EXPECT_EQ(bar->Grid()->columnCount(), 4);
    // Docked at the bottom, the horizontal layout spans the window's 1000-pixel width at 200 high;
    // the vertical one is 120 wide and spans the 700-pixel height.
    EXPECT_EQ(bar->CalcFixedLayout(true), QSize(1000, 200));
    EXPECT_EQ(bar->CalcFixedLayout(false), QSize(120, 700));
    EXPECT_EQ(bar->windowTitle(), QStringLiteral("Scout"));
    EXPECT_FALSE(bar->features().testFlag(QDockWidget::DockWidgetFloatable));
    EXPECT_FALSE(bar->features().testFlag(QDockWidget::DockWidgetClosable));

    // The panes keep their order when the grid turns.
    QWidget* panes[4];
    for (int i = 0; i < 4; ++i) {
        panes[i] = new QWidget;
        ASSERT_TRUE(bar->Grid()->AttachWindow(0, i, panes[i], false));
    }
    struct Side {
        Qt::DockWidgetArea area;
        bool horizontal;
    } const sides[] = {{Qt::LeftDockWidgetArea, false},
                       {Qt::TopDockWidgetArea, true},
                       {Qt::RightDockWidgetArea, false},
                       {Qt::BottomDockWidgetArea, true}};
    for (const auto& side : sides) {
        // Adding a bar that is already docked moves it to the new side, and the grid must reflow
        // to match.
        window.addDockWidget(side.area, bar);
        QApplication::processEvents();
        EXPECT_EQ(bar->IsHorizontal(), side.horizontal) << side.area;
        EXPECT_EQ(bar->Grid()->rowCount(), side.horizontal ? 1 : 4) << side.area;
        EXPECT_EQ(bar->Grid()->columnCount(), side.horizontal ? 4 : 1) << side.area;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(bar->Grid()->GetView(side.horizontal ? 0 : i, side.horizontal ? i : 0), panes[i])
                << side.area << " slot " << i;
    }
}

} // namespace
