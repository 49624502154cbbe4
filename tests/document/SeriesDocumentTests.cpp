// Opening, browsing series, passing changes on, and what the views are told.
#include <gtest/gtest.h>

#include "display/CPixraDoc.h"
#include "tests/document/DocumentTestSupport.h"

namespace {

using documenttest::CRecordingView;
using documenttest::CTestSeriesMedium;
using documenttest::ImageNumbers;
using documenttest::ImageSpec;

// Error text with one %s, filled in with the failing path by NotDicom.
const std::string kNotDicom = "Error: \"%s\" is not a dicom part10 image.";

// Replaces the first %s; kNotDicom holds exactly one, so find never returns npos here.
std::string NotDicom(const std::string& path) {
    std::string text = kNotDicom;
    return text.replace(text.find("%s"), 2, path);
}

// Only the window centre differs from the defaults, so the centre tells the images apart in the
// expectations.
ImageSpec Centre(int centre) {
    ImageSpec imageSpec;
    imageSpec.windowCentre = centre;
    return imageSpec;
}

// Each test builds its own document over m_medium's catalogue; m_ui records every message the
// document shows.
class SeriesDocument : public ::testing::Test {
protected:
    CTestSeriesMedium m_medium;
    CRecordingUiServices m_ui;
};

// Opened at the middle series, Previous reaches the first, Previous again returns false and keeps
// the images, then Next twice reaches the third and a further Next returns false.
TEST_F(SeriesDocument, StudyOfThreeSeriesIsBrowsedToItsEndsAndNoFurther) {
    const auto first = m_medium.AddSeries("1.1", {Centre(100), Centre(101)});
    const auto second = m_medium.AddSeries("1.2", {Centre(200)});
    const auto third = m_medium.AddSeries("1.3", {Centre(300), Centre(301), Centre(302)});
    CPixraDoc doc(&m_medium.Catalogue(), m_ui);
    CRecordingView view;
    doc.AddView(&view);
    ASSERT_TRUE(doc.OnOpenDocument(second[0]));
    doc.WaitForLoad();
    const auto centres = [&] {
        std::vector<int> values;
        for (const auto& entry : doc.images())
            values.push_back(entry->state().lut().centre());
        return values;
    };
    EXPECT_EQ(centres(), (std::vector<int>{200}));
    ASSERT_TRUE(doc.ShowPreviousSeries());
    doc.WaitForLoad();
    EXPECT_EQ(centres(), (std::vector<int>{100, 101}));
    // Counted right after the first series change, so exactly one replacement has been told to the
    // view.
    EXPECT_EQ(view.Count(UpdateHint::SeriesReplaced), 1);
    EXPECT_FALSE(doc.ShowPreviousSeries());
    EXPECT_EQ(centres(), (std::vector<int>{100, 101}));
    ASSERT_TRUE(doc.ShowNextSeries());
    ASSERT_TRUE(doc.ShowNextSeries());
    doc.WaitForLoad();
    EXPECT_EQ(centres(), (std::vector<int>{300, 301, 302}));
    EXPECT_FALSE(doc.ShowNextSeries());
    EXPECT_EQ(doc.GetImageCount(), 3);
    EXPECT_TRUE(m_ui.Messages().empty());
}

// A series whose files all lack rows and columns builds no image, so the switch fails and the
// current images, the very same objects, stay; so does a LoadSeries of a path that does not exist,
// and neither shows a message.
TEST_F(SeriesDocument, NextSeriesThatBuildsNoImageLeavesTheCurrentOne) {
    const auto current = m_medium.AddSeries("1.1", {Centre(100), Centre(101)});
    ImageSpec sizeless;
    sizeless.withSize = false;
    m_medium.AddSeries("1.2", {sizeless, sizeless}); // DICOM, but nothing to show
    CPixraDoc doc(&m_medium.Catalogue(), m_ui);
    ASSERT_TRUE(doc.OnOpenDocument(current[0]));
    doc.WaitForLoad();
    const CSeriesImage* before = doc.GetImage(0);
    EXPECT_FALSE(doc.ShowNextSeries());
    EXPECT_FALSE(doc.LoadSeries({(m_medium.Folder() / "missing").string()}, {}));
    EXPECT_EQ(doc.GetImageCount(), 2);
    EXPECT_EQ(doc.GetImage(0), before);
    EXPECT_TRUE(m_ui.Messages().empty());
}

// Both AddSeries calls and the garbage file use uid "1.1", so one series lists four files: centre
// 100, sizeless, junk and centre 102. Only two build images, yet the progress counts all four
// files as done.
TEST_F(SeriesDocument, FilesThatCannotBeShownAreSkipped) {
    ImageSpec sizeless;
    sizeless.withSize = false;
    auto paths = m_medium.AddSeries("1.1", {Centre(100), sizeless});
    m_medium.AddGarbageFile("1.1", "junk");
    m_medium.AddSeries("1.1", {Centre(102)});
    CPixraDoc doc(&m_medium.Catalogue(), m_ui);
    ASSERT_TRUE(doc.OnOpenDocument(paths[0]));
    doc.WaitForLoad();
    ASSERT_EQ(doc.GetImageCount(), 2);
    EXPECT_EQ(doc.GetImage(1)->state().lut().centre(), 102);
    // Index 2 is past the two images and -1 is negative: both answer nullptr.
    EXPECT_EQ(doc.GetImage(2), nullptr);
    EXPECT_EQ(doc.GetImage(-1), nullptr);
    EXPECT_EQ(doc.LoadProgress(), (CLoadProgress{4, 4}));
    EXPECT_TRUE(m_ui.Messages().empty());
}

// Each path fails to open and leaves exactly one error message: the three failures that reach a
// file share the not-DICOM text with their path, and the absent file gets the generic text.
TEST_F(SeriesDocument, OpeningFailsWithTheMessageWhenNothingCanBeShown) {
    ImageSpec sizeless;
    sizeless.withSize = false;
    const auto known = m_medium.AddSeries("1.1", {sizeless, sizeless});
    CTestSeriesMedium other;
    const auto unknown = other.AddSeries("9.9", {sizeless});
    const std::string garbage = m_medium.AddGarbageFile("1.2", "junk");
    struct Case {
        const char* name;
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {"series of no image", known[0], NotDicom(known[0])},
        {"unknown series without size", unknown[0], NotDicom(unknown[0])},
        {"not DICOM", garbage, NotDicom(garbage)},
        {"no such file", (m_medium.Folder() / "none").string(), "Failed to open document."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case so that each count of one covers that case only.
        m_ui.Clear();
        CPixraDoc doc(&m_medium.Catalogue(), m_ui);
        EXPECT_FALSE(doc.OnOpenDocument(c.path));
        ASSERT_EQ(m_ui.Messages().size(), 1u);
        EXPECT_EQ(m_ui.Messages()[0].text, c.message);
        EXPECT_EQ(m_ui.Messages()[0].icon, MessageIcon::Error);
    }
}

// A file of a medium the catalogue does not list opens as a series of that one file, already
// loaded when OnOpenDocument returns; paths[1] is the file with centre 8.
TEST_F(SeriesDocument, SeriesUnknownToTheCatalogueIsItsOneImage) {
    CTestSeriesMedium other;
    const auto paths = other.AddSeries("9.9", {Centre(7), Centre(8)});
    CPixraDoc doc(&m_medium.Catalogue(), m_ui);
    ASSERT_TRUE(doc.OnOpenDocument(paths[1]));
    EXPECT_EQ(doc.GetLoadState(), CPixraDoc::LoadState::Loaded);
    ASSERT_EQ(doc.GetImageCount(), 1);
    EXPECT_EQ(doc.GetImage(0)->state().lut().centre(), 8);
}

// Three images with centres 100, 200 and 300 are loaded before the views are added, so the views
// record only the hints the tests cause.
class Propagation : public SeriesDocument {
protected:
    void SetUp() override {
        const auto paths = m_medium.AddSeries("1.1", {Centre(100), Centre(200), Centre(300)});
        m_doc = std::make_unique<CPixraDoc>(&m_medium.Catalogue(), m_ui);
        ASSERT_TRUE(m_doc->OnOpenDocument(paths[0]));
        m_doc->WaitForLoad();
        m_doc->AddView(&m_sender);
        m_doc->AddView(&m_other);
    }
    CImageState& State(int i) { return m_doc->GetImage(i)->state(); }
    std::unique_ptr<CPixraDoc> m_doc;
    CRecordingView m_sender;
    CRecordingView m_other;
};

// The middle image is the source; images 0 and 2 take its fit, zoom, viewport and window, and only
// m_other is told, once, naming m_sender as the sender.
TEST_F(Propagation, StateIsCopiedToTheOthersAndOnlyTheOtherViewsAreTold) {
    CImageState& source = State(1);
    ASSERT_TRUE(source.FitToCell(40, 40));
    ASSERT_TRUE(source.ZoomBy(2.0, 40, 40));
    ASSERT_TRUE(source.SetWindow(500, 50, false));
    m_doc->PropagateState(&m_sender, source, StateMask::kGeometry | StateMask::kLut, true);
    for (int i : {0, 2}) {
        EXPECT_EQ(State(i).Geometry().zoom(), source.Geometry().zoom());
        EXPECT_EQ(State(i).Geometry().viewport(), source.Geometry().viewport());
        EXPECT_EQ(State(i).Geometry().lastCellWidth(), 40);
        EXPECT_EQ(State(i).lut().centre(), 500);
        EXPECT_EQ(State(i).lut().width(), 50);
    }
    EXPECT_TRUE(m_sender.hints.empty());
    EXPECT_EQ(m_other.hints, (std::vector<UpdateHint>{UpdateHint::Repaint}));
    EXPECT_EQ(m_other.senders, (std::vector<CDocumentView*>{&m_sender}));
}

TEST_F(Propagation, LutDeltaMovesEachWindowFromItsOwnAndRestoreGivesThemBack) {
    CImageState& source = State(0);
    ASSERT_TRUE(source.SetWindow(90, 4000, false));
    // Dragged from centre 100 to 90 and width 4096 to 4000.
    m_doc->PropagateLutDelta(&m_sender, source, 10, -96);
    // Each other image moves from its own window: 200 becomes 190, 300 becomes 290, and the width
    // 4096 becomes 4000.
    EXPECT_EQ(State(1).lut().centre(), 190);
    EXPECT_EQ(State(1).lut().width(), 4000);
    EXPECT_EQ(State(2).lut().centre(), 290);
    // Restoring brings back each other image's window from before the delta, centre 200 and width
    // 4096, while the source keeps 90.
    m_doc->RestoreLutOfOthers(&m_sender, source, false);
    EXPECT_EQ(State(1).lut().centre(), 200);
    EXPECT_EQ(State(2).lut().width(), 4096);
    EXPECT_EQ(source.lut().centre(), 90);
    EXPECT_TRUE(m_other.hints.size() == 1u); // the restore without repaint told nobody
    m_doc->RestoreLutOfOthers(&m_sender, source, true);
    // With repaint asked for, the restore adds a second hint to m_other.
    EXPECT_EQ(m_other.hints.size(), 2u);
}

} // namespace
