/*
 * Drives the drawing and editing of measurements and clips through CTracker event sequences. A
 * manager's TrackNew starts a tracker at a press point. It edits an object the press hits, or
 * draws the given new object when nothing is hit and one is given. Feed takes moves, presses,
 * releases, keys and capture loss and returns Tracking, Finished or Cancelled; Succeeded tells
 * whether the result was kept. The fixture's mapper stores 0.5 mm per screen pixel at zoom 1, so a
 * screen point (x, y) becomes (x/2, y/2) mm. The tests cover minimum sizes, cancelling, hit
 * priority, duplication, deletion and trackers whose object or manager goes away.
 */
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "annotate/CClipManager.h"
#include "annotate/CGeometryMapper.h"
#include "annotate/CStatisticalRect.h"
#include "annotate/CTrackAngle.h"
#include "annotate/CTrackArrow.h"
#include "annotate/CTrackLine.h"
#include "annotate/CTrackManager.h"
#include "annotate/CTrackText.h"
#include "tests/annotate/TestMapper.h"

namespace {

using annotatetest::CTestMapper;
using E = CTrackEvent;

class Tracking : public testing::Test {
protected:
    // Zoom 1 at 0.5 mm per pixel.
    CTestMapper m_mapper{1.0, 0.5};
    // The mapper, the annotation font and a 400 x 300 view size.
    CTrackContext Context() { return {m_mapper, annotatetest::AnnotationFont(), QSize(400, 300)}; }

    // Feeds every event in order, even after a final status, and returns the last status; an empty
    // list gives Tracking.
    TrackStatus Run(CTracker& tracker, std::initializer_list<CTrackEvent> events) {
        TrackStatus status = TrackStatus::Tracking;
        for (const CTrackEvent& e : events)
            status = tracker.Feed(e);
        return status;
    }
    std::unique_ptr<CTracker> Press(std::unique_ptr<CTrackObject> object, int x, int y) {
        return m_tracks.TrackNew({x, y}, std::move(object), Context());
    }
    CTrackManager m_tracks;
};

TEST_F(Tracking, DistanceReadsMillimetresWhateverTheZoom) {
    auto tracker = Press(std::make_unique<CTrackLine>(), 10, 10);
    // From x 10 to 40 is 30 screen pixels, which is 15 mm at 0.5 mm per pixel.
    EXPECT_EQ(Run(*tracker, {E::Move(25, 10), E::Move(40, 10), E::Release(40, 10)}), TrackStatus::Finished);
    ASSERT_EQ(m_tracks.objects().size(), 1u);
    const auto& line = dynamic_cast<const CTrackLine&>(*m_tracks.objects()[0]);
    EXPECT_EQ(line.LabelText(), "15.00 mm");
    EXPECT_TRUE(line.IsSelected());
    // At zoom 2 the stored 5 to 20 mm ends map to screen x 20 and 80, 60 apart. The label is still
    // 15 mm because it comes from the stored millimetres.
    CTestMapper zoomed(2.0, 0.5);
    m_tracks.objects()[0]->UpdateScreen(zoomed);
    EXPECT_EQ(line.screenEnd().x - line.screenStart().x, 60);
    EXPECT_EQ(line.LabelText(), "15.00 mm");
}

TEST_F(Tracking, LinesAtRightAnglesMeasureAlikeWhateverPixelTheyStartIn) {
    // 3 mm pixels at zoom 10.5: a 300-pixel line spans 300 / 10.5 image pixels. The
    // first starts 0.62 of an image pixel into its pixel, the second at its edge.
    CDisplayGeometry geometry(256, 256, {3.0, 3.0}, {});
    geometry.SetViewport({0, 0, 256, 256}, 10.5);
    const CGeometryMapper mapper(geometry, {20, 30});
    const CTrackContext context{mapper, annotatetest::AnnotationFont(), QSize(600, 600)};
    // Both lines are 300 screen pixels long, one horizontal and one vertical. 300 / 10.5 = 28.571
    // image pixels at 3 mm each gives 85.71 mm, and both labels must read that despite their
    // different starts within a pixel.
    const CPoint lines[][2] = {{{100, 110}, {400, 110}}, {{500, 115}, {500, 415}}};
    for (const auto& line : lines) {
        auto tracker = m_tracks.TrackNew(line[0], std::make_unique<CTrackLine>(), context);
        EXPECT_EQ(Run(*tracker, {E::Move(line[1].x, line[1].y), E::Release(line[1].x, line[1].y)}),
                  TrackStatus::Finished);
    }
    ASSERT_EQ(m_tracks.objects().size(), 2u);
    for (const auto& object : m_tracks.objects())
        EXPECT_EQ(dynamic_cast<const CTrackLine&>(*object).LabelText(), "85.71 mm");
}

TEST_F(Tracking, ShortNewDistanceIsDiscardedButAShortEditIsKept) {
    auto tracker = Press(std::make_unique<CTrackLine>(), 10, 10);
    // A 3 by 4 pixel drag (5 pixels) is too short for a new line.
    Run(*tracker, {E::Move(13, 14), E::Release(13, 14)});
    EXPECT_FALSE(tracker->Succeeded());
    EXPECT_TRUE(m_tracks.objects().empty());

    m_tracks.Append(std::make_unique<CTrackLine>(CDoublePoint{5, 5}, CDoublePoint{20, 5}));
    // The end handle at (40, 10): drag it back close to the start.
    auto edit = m_tracks.TrackNew({40, 10}, nullptr, Context());
    ASSERT_TRUE(edit);
    // The end moves to screen (12, 11), which is (6, 5.5) mm, about 1.1 mm from the start, and the
    // edit is still kept.
    Run(*edit, {E::Move(12, 11), E::Release(12, 11)});
    EXPECT_TRUE(edit->Succeeded());
    EXPECT_EQ(dynamic_cast<const CTrackLine&>(*m_tracks.objects()[0]).end(), (CDoublePoint{6, 5.5}));
}

TEST_F(Tracking, EscapeRightButtonAndLostCaptureLeaveNoNewObject) {
    // Each of the four enders is tried after a move on each of the five new-object kinds; all
    // cancel and nothing is added. Delete ends a new shape here, whereas a text box in editing
    // takes Delete as input.
    const CTrackEvent enders[] = {E::Key(TrackKey::Escape), E::Key(TrackKey::Delete),
                                  E::Press(50, 50, TrackButton::Right), E::CaptureLost()};
    for (const CTrackEvent& end : enders) {
        std::vector<std::unique_ptr<CTrackObject>> made;
        made.push_back(std::make_unique<CTrackLine>());
        made.push_back(std::make_unique<CTrackAngle>());
        made.push_back(std::make_unique<CTrackArrow>());
        made.push_back(std::make_unique<CStatisticalRect>());
        made.push_back(std::make_unique<CStatisticalManual>());
        for (auto& object : made) {
            auto tracker = Press(std::move(object), 100, 100);
            EXPECT_EQ(Run(*tracker, {E::Move(150, 160), end}), TrackStatus::Cancelled);
        }
    }
    EXPECT_TRUE(m_tracks.objects().empty());
}

TEST_F(Tracking, AngleTakesThreeClicksAndReadsDegrees) {
    auto tracker = Press(std::make_unique<CTrackAngle>(), 100, 50);
    // The first point is (100, 50), stored as (50, 25) mm. The click at (100, 100) sets the
    // vertex, and the move to (150, 150) aims the second arm down and right, 135 degrees from the
    // upward first arm.
    Run(*tracker, {E::Move(200, 200), E::Release(100, 50), E::Move(100, 100), E::Press(100, 100),
                   E::Release(100, 100), E::Move(150, 150)});
    // The label follows the second arm before its click.
    EXPECT_EQ(dynamic_cast<const CTrackAngle&>(*tracker->Object()).Degrees(), 135);
    // A press with the second arm pointing right fixes the angle at 90 degrees and finishes.
    EXPECT_EQ(Run(*tracker, {E::Move(150, 100), E::Press(150, 100)}), TrackStatus::Finished);
    ASSERT_EQ(m_tracks.objects().size(), 1u);
    const auto& angle = dynamic_cast<const CTrackAngle&>(*m_tracks.objects()[0]);
    EXPECT_EQ(angle.Degrees(), 90);
    EXPECT_EQ(angle.LabelText(), QString::fromUtf8("90 \u00B0"));
    EXPECT_EQ(angle.points()[0], (CDoublePoint{50, 25}));
}

TEST_F(Tracking, AngleVertexClickedNearTheFirstPointCancels) {
    auto tracker = Press(std::make_unique<CTrackAngle>(), 100, 50);
    // Both a vertex pressed on the first point and one about 12 pixels away at (108, 59) cancel
    // the angle.
    EXPECT_EQ(Run(*tracker, {E::Release(100, 50), E::Press(100, 50)}), TrackStatus::Cancelled);
    auto moved = Press(std::make_unique<CTrackAngle>(), 100, 50);
    EXPECT_EQ(Run(*moved, {E::Release(100, 50), E::Move(108, 59), E::Press(108, 59)}),
              TrackStatus::Cancelled);
}

TEST(AngleValue, StraightAndDegenerateArms) {
    // A straight angle gives 180, a vertex coinciding with the first point gives 0, and arms
    // pointing left and down-right give 135.
    EXPECT_EQ(CTrackAngle({0, 0}, {5, 0}, {10, 0}).Degrees(), 180);
    EXPECT_EQ(CTrackAngle({5, 0}, {5, 0}, {10, 0}).Degrees(), 0);
    EXPECT_EQ(CTrackAngle({0, 0}, {5, 0}, {10, 5}).Degrees(), 135);
}

TEST_F(Tracking, NewArrowStartsAtThePressPointingUp) {
    auto tracker = Press(std::make_unique<CTrackArrow>(), 60, 80);
    // A press and release alone make the arrow. Its tip is the press point (30, 40) mm and the
    // tail lies 3 mm below it, so the arrow points up.
    Run(*tracker, {E::Release(60, 80)});
    ASSERT_TRUE(tracker->Succeeded());
    const auto& arrow = dynamic_cast<const CTrackArrow&>(*m_tracks.objects()[0]);
    EXPECT_EQ(arrow.tip(), (CDoublePoint{30, 40}));
    EXPECT_EQ(arrow.tail(), (CDoublePoint{30, 43}));
}

TEST_F(Tracking, DraggingAnArrowRightMakesItPointRight) {
    m_tracks.Append(std::make_unique<CTrackArrow>(CDoublePoint{30, 40}, CDoublePoint{30, 43}));
    // The hit square is centred 6 pixels below the tip at (60, 80).
    auto tracker = m_tracks.TrackNew({60, 86}, nullptr, Context());
    ASSERT_TRUE(tracker);
    // The drag of (20, 1) pixels moves the tip by (10, 0.5) mm and turns the arrow to point right.
    // DirectionOf maps this near-horizontal rightward offset to -90.
    Run(*tracker, {E::Move(80, 87), E::Release(80, 87)});
    const auto& arrow = dynamic_cast<const CTrackArrow&>(*m_tracks.objects()[0]);
    EXPECT_EQ(arrow.tip(), (CDoublePoint{40, 40.5})); // moved one pixel down as well
    EXPECT_LT(arrow.tail().x, arrow.tip().x);
    EXPECT_EQ(arrow.tail().y, arrow.tip().y);
    EXPECT_EQ(CTrackArrow::DirectionOf({0, 0}, {20, 1}, 0), -90);
}

TEST_F(Tracking, ArrowTailKeepsAnImagePixelAtHighZoom) {
    // At zoom 8 and 1 mm per pixel the tail of a new arrow lies 6 mm below the tip.
    CTestMapper zoomed(8.0, 1.0);
    auto tracker = m_tracks.TrackNew({80, 80}, std::make_unique<CTrackArrow>(),
                                     {zoomed, annotatetest::AnnotationFont(), QSize(400, 300)});
    Run(*tracker, {E::Release(80, 80)});
    const auto& arrow = dynamic_cast<const CTrackArrow&>(*m_tracks.objects()[0]);
    EXPECT_EQ(arrow.tail().y - arrow.tip().y, 6.0);
}

TEST_F(Tracking, RectangleOfFourPixelsIsDiscardedAndCircleStaysSquare) {
    auto small = Press(std::make_unique<CStatisticalRect>(), 10, 10);
    // A drag of 4 pixels each way is too small for a rectangle.
    Run(*small, {E::Move(14, 14), E::Release(14, 14)});
    EXPECT_FALSE(small->Succeeded());
    auto circle = Press(std::make_unique<CTrackCircle>(), 10, 10);
    // The 40 x 20 pixel drag gives a square of the smaller side: (10, 10) to (30, 30) on screen,
    // which is (5, 5) to (15, 15) mm.
    Run(*circle, {E::Move(50, 30), E::Release(50, 30)});
    ASSERT_TRUE(circle->Succeeded());
    const auto& shape = dynamic_cast<const CTrackRect&>(*m_tracks.objects()[0]);
    EXPECT_EQ(shape.corners().first, (CDoublePoint{5, 5}));
    EXPECT_EQ(shape.corners().second, (CDoublePoint{15, 15}));
}

TEST_F(Tracking, FreeHandOutlineNeedsFourClickedVertices) {
    auto three = Press(std::make_unique<CStatisticalManual>(), 10, 10);
    // The press and two clicked vertices, closed by a double-click, give only three vertices, and
    // the outline is not kept.
    Run(*three, {E::Release(10, 10), E::Move(50, 10), E::Press(50, 10), E::Release(50, 10), E::Move(50, 50),
                 E::Press(50, 50), E::Release(50, 50), E::DoubleClick(50, 50)});
    EXPECT_FALSE(three->Succeeded());
    auto four = Press(std::make_unique<CStatisticalManual>(), 10, 10);
    // Presses alone add vertices here. Four vertices plus a closing copy of the first are stored,
    // 5 in all.
    EXPECT_EQ(Run(*four, {E::Press(50, 10), E::Press(50, 50), E::Press(10, 50), E::DoubleClick(10, 50)}),
              TrackStatus::Finished);
    ASSERT_TRUE(four->Succeeded());
    const auto& outline = dynamic_cast<const CStatisticalManual&>(*m_tracks.objects()[0]);
    EXPECT_EQ(outline.vertices().size(), 5u);
    EXPECT_EQ(outline.vertices().front(), outline.vertices().back());

    // Dragging the first vertex moves its closing copy too.
    auto drag = m_tracks.TrackNew({10, 10}, nullptr, Context());
    // The drag of (-6, -4) pixels moves the first vertex from (5, 5) to (2, 3) mm, and the closing
    // copy moves with it.
    Run(*drag, {E::Move(4, 6), E::Release(4, 6)});
    EXPECT_EQ(outline.vertices().front(), (CDoublePoint{2, 3}));
    EXPECT_EQ(outline.vertices().back(), (CDoublePoint{2, 3}));
}

TEST_F(Tracking, PressOnTwoObjectsSelectsAndMovesTheNewer) {
    m_tracks.Append(std::make_unique<CStatisticalRect>(CDoubleRect{{0, 0}, {50, 50}}));
    m_tracks.Append(std::make_unique<CStatisticalRect>(CDoubleRect{{10, 10}, {40, 40}}));
    // Screen (40, 40) is (20, 20) mm, inside both rectangles. The later one is selected and
    // dragged 10 pixels right, moving its corner from (10, 10) to (15, 10) mm, and the given line
    // is not added.
    auto tracker = m_tracks.TrackNew({40, 40}, std::make_unique<CTrackLine>(), Context());
    Run(*tracker, {E::Move(50, 40), E::Release(50, 40)});
    EXPECT_EQ(m_tracks.objects().size(), 2u);
    EXPECT_FALSE(m_tracks.objects()[0]->IsSelected());
    EXPECT_TRUE(m_tracks.objects()[1]->IsSelected());
    EXPECT_EQ(dynamic_cast<const CTrackRect&>(*m_tracks.objects()[1]).corners().first,
              (CDoublePoint{15, 10}));
}

TEST_F(Tracking, TextIsEditedInTheBoxTheViewShows) {
    auto owned = std::make_unique<CTrackText>();
    CTrackText& note = *owned;
    auto tracker = Press(std::move(owned), 100, 100);
    // A press and release open an editing box whose left edge is at the press point.
    Run(*tracker, {E::Release(100, 100)});
    ASSERT_TRUE(note.IsEditing());
    EXPECT_EQ(note.EditRect().left, 100);
    note.SetEditText("First\n\nThird", Context());
    // A press elsewhere ends editing. The empty middle line is stored as a single space, a
    // trailing newline is added, and the box is three font lines tall.
    EXPECT_EQ(tracker->Feed(E::Press(300, 200)), TrackStatus::Finished);
    ASSERT_EQ(m_tracks.objects().size(), 1u);
    EXPECT_EQ(note.text(), "First\n \nThird\n");
    EXPECT_TRUE(note.IsSelected());
    EXPECT_EQ(note.boxSize().height(), 3 * QFontMetrics(annotatetest::AnnotationFont()).height());
}

TEST_F(Tracking, EmptyOrEscapedTextIsDiscarded) {
    auto empty = Press(std::make_unique<CTrackText>(), 100, 100);
    // A text box closed without typing ends the tracking but is not kept.
    EXPECT_EQ(Run(*empty, {E::Release(100, 100), E::Press(200, 200)}), TrackStatus::Finished);
    EXPECT_FALSE(empty->Succeeded());
    auto owned = std::make_unique<CTrackText>();
    CTrackText& note = *owned;
    auto escaped = Press(std::move(owned), 100, 100);
    Run(*escaped, {E::Release(100, 100)});
    note.SetEditText("Typed", Context());
    // While editing, Delete goes to the box and tracking continues; Escape then cancels and
    // discards the typed note.
    EXPECT_EQ(escaped->Feed(E::Key(TrackKey::Delete)), TrackStatus::Tracking); // edits the box
    EXPECT_EQ(escaped->Feed(E::Key(TrackKey::Escape)), TrackStatus::Cancelled);
    EXPECT_TRUE(m_tracks.objects().empty());
}

TEST_F(Tracking, DuplicatingAStatisticsRegionMakesASelectedShiftedCopy) {
    m_tracks.Append(std::make_unique<CStatisticalRect>(CDoubleRect{{10, 10}, {20, 20}}));
    m_tracks.Append(std::make_unique<CTrackLine>(CDoublePoint{0, 0}, CDoublePoint{60, 0}));
    // Screen (30, 30) is (15, 15) mm, inside the rectangle, so the rectangle is selected.
    ASSERT_TRUE(m_tracks.HitTestSelect({30, 30}, m_mapper));
    m_tracks.MakeSelectedCurrent();
    // The copy is appended last, selected, and shifted 2 mm each way, while the original is
    // deselected. After RemoveAll there is no current object to duplicate.
    ASSERT_TRUE(m_tracks.DuplicateCurrent());
    ASSERT_EQ(m_tracks.objects().size(), 3u);
    EXPECT_FALSE(m_tracks.objects()[0]->IsSelected());
    const auto& copy = dynamic_cast<const CStatisticalRect&>(*m_tracks.objects()[2]);
    EXPECT_TRUE(copy.IsSelected());
    EXPECT_EQ(copy.corners().first, (CDoublePoint{12, 12}));
    m_tracks.RemoveAll();
    EXPECT_EQ(m_tracks.current(), nullptr);
    EXPECT_FALSE(m_tracks.DuplicateCurrent());
}

TEST_F(Tracking, DeleteRemovesTheSelectedObjects) {
    m_tracks.Append(std::make_unique<CTrackLine>(CDoublePoint{0, 0}, CDoublePoint{60, 0}));
    m_tracks.Append(std::make_unique<CTrackLine>(CDoublePoint{0, 40}, CDoublePoint{60, 40}));
    // Screen (60, 80) is (30, 40) mm, on the second line only, so only that line is deleted.
    m_tracks.HitTestSelect({60, 80}, m_mapper);
    m_tracks.DeleteSelected();
    ASSERT_EQ(m_tracks.objects().size(), 1u);
    EXPECT_EQ(dynamic_cast<const CTrackLine&>(*m_tracks.objects()[0]).start(), (CDoublePoint{0, 0}));
}

TEST_F(Tracking, ATrackerNeverReachesWhatItsManagerRemoved) {
    // An edit whose object goes, by delete or by removing all.
    for (const bool all : {false, true}) {
        m_tracks.Append(std::make_unique<CTrackLine>(CDoublePoint{5, 5}, CDoublePoint{20, 5}));
        auto edit = m_tracks.TrackNew({40, 10}, nullptr, Context());
        ASSERT_NE(edit->Object(), nullptr);
        if (all)
            m_tracks.RemoveAll();
        else
            m_tracks.DeleteSelected();
        EXPECT_EQ(edit->Object(), nullptr);
        EXPECT_EQ(Run(*edit, {E::Move(60, 10), E::Release(60, 10)}), TrackStatus::Cancelled);
        EXPECT_FALSE(edit->Succeeded());
    }
    // New objects and clips whose manager goes.
    auto tracks = std::make_unique<CTrackManager>();
    auto outline = tracks->TrackNew({10, 10}, std::make_unique<CStatisticalManual>(), Context());
    auto clips = std::make_unique<CClipManager>();
    auto clip = clips->TrackNewClip({10, 10}, std::make_unique<CClipRect>(), Context());
    // Both managers are destroyed while their trackers for new objects live on, so the trackers'
    // later events cancel.
    tracks.reset();
    clips.reset();
    EXPECT_EQ(Run(*outline, {E::Press(50, 10), E::Press(50, 50), E::Press(10, 50), E::DoubleClick(10, 50)}),
              TrackStatus::Cancelled);
    EXPECT_EQ(Run(*clip, {E::Move(80, 80), E::Release(80, 80)}), TrackStatus::Cancelled);
    EXPECT_FALSE(clip->Succeeded());
}

class ClipTracking : public Tracking {
protected:
    CClipManager m_clips;
    // Drags once from one point to another to draw a new clip and returns the tracker so Succeeded
    // can be checked.
    std::unique_ptr<CTracker> Band(std::unique_ptr<CClipObject> clip, CPoint from, CPoint to) {
        auto tracker = m_clips.TrackNewClip(from, std::move(clip), Context());
        Run(*tracker, {E::Move(to.x, to.y), E::Release(to.x, to.y)});
        return tracker;
    }
};

TEST_F(ClipTracking, BandMustBeAtLeast21PixelsEachWay) {
    // A 20 x 100 pixel band fails on its width, which is below 21.
    EXPECT_FALSE(Band(std::make_unique<CClipRect>(), {10, 10}, {30, 110})->Succeeded());
    EXPECT_EQ(m_clips.clip(), nullptr);
    // A 21 x 21 band dragged up and to the left succeeds and is normalised to start at (10, 10).
    EXPECT_TRUE(Band(std::make_unique<CClipRect>(), {31, 31}, {10, 10})->Succeeded());
    ASSERT_NE(m_clips.clip(), nullptr);
    EXPECT_EQ(m_clips.ClipRegion(m_mapper)->boundingRect(), QRectF(10, 10, 21, 21));
    // A failed attempt keeps the clip.
    EXPECT_FALSE(Band(std::make_unique<CClipRect>(), {0, 0}, {5, 5})->Succeeded());
    EXPECT_NE(m_clips.clip(), nullptr);
}

TEST_F(ClipTracking, CircularBandClipsToACircleFromItsTopLeft) {
    auto oval = std::make_unique<CClipOval>();
    oval->SetCircular(true);
    // The 40 x 100 band becomes a 100-pixel circle anchored at the band's top-left corner (20,
    // 20).
    ASSERT_TRUE(Band(std::move(oval), {20, 20}, {60, 120})->Succeeded());
    EXPECT_EQ(m_clips.ClipRegion(m_mapper)->boundingRect(), QRectF(20, 20, 100, 100));
}

TEST_F(ClipTracking, CircleNeitherShrinksNorMovesWhenTheViewTurns) {
    // Seen turned by 180 degrees, the stored first corner is the bottom-right one.
    m_clips.SetClip(std::make_unique<CClipOval>(CDoubleRect{{20, 20}, {40, 70}}, true));
    // Turns the view 180 degrees: each millimetre value maps to 200 minus its rounded value at
    // zoom 1. PixelToMm does nothing because only drawing is tested here.
    class CTurned final : public CCoordinateMapper {
    public:
        void MmToPixel(std::span<CMapEntry> entries) const override {
            for (auto& e : entries)
                e.screen = {200 - RoundToScreen(e.mm.x), 200 - RoundToScreen(e.mm.y)};
        }
        void PixelToMm(std::span<CMapEntry>) const override {}
        double Zoom() const override { return 1.0; }
    } turned;
    CTestMapper plain(1.0, 1.0);
    // The stored box is 20 x 50 mm, and the circle takes side 50 from the first corner (20, 20).
    EXPECT_EQ(m_clips.ClipRegion(plain)->boundingRect(), QRectF(20, 20, 50, 50));
    // Turned, the first corner lands at (180, 180) as the bottom-right, so the 50-pixel circle
    // spans 130 to 180.
    EXPECT_EQ(m_clips.ClipRegion(turned)->boundingRect(), QRectF(130, 130, 50, 50));
}

TEST_F(ClipTracking, FreeHandClipFromAPressAClickAndADoubleClick) {
    auto tracker = m_clips.TrackNewClip({10, 10}, std::make_unique<CClipManual>(), Context());
    // The press, two clicks and a double-click finish the free-hand clip, which stores five
    // vertices.
    EXPECT_EQ(Run(*tracker, {E::Release(10, 10), E::Move(80, 10), E::Press(80, 10), E::Release(80, 10),
                             E::Move(40, 70), E::Press(40, 70), E::Release(40, 70), E::DoubleClick(40, 70)}),
              TrackStatus::Finished);
    ASSERT_TRUE(tracker->Succeeded());
    EXPECT_EQ(dynamic_cast<const CClipManual&>(*m_clips.clip()).vertices().size(), 5u);
}

TEST_F(ClipTracking, FreeHandClipWithoutAreaFailsAndKeepsTheOldClip) {
    m_clips.SetClip(std::make_unique<CClipRect>(CDoubleRect{{0, 0}, {30, 30}}));
    auto tracker = m_clips.TrackNewClip({10, 10}, std::make_unique<CClipManual>(), Context());
    // All the vertices lie on one diagonal and enclose no area, so the clip fails and the earlier
    // rectangle remains.
    Run(*tracker, {E::Release(10, 10), E::Move(50, 50), E::Press(50, 50), E::Release(50, 50), E::Move(90, 90),
                   E::Press(90, 90), E::Release(90, 90), E::DoubleClick(90, 90)});
    EXPECT_FALSE(tracker->Succeeded());
    EXPECT_NE(dynamic_cast<const CClipRect*>(m_clips.clip()), nullptr);
}

} // namespace
