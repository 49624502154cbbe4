// A medium that fails while a series loads: a file that vanishes, shrinks or gives an
// I/O error, or the whole medium going, at the start, the middle and the end of a series.
#include <gtest/gtest.h>

#include <memory>

#include "display/CPixraDoc.h"
#include "tests/document/DocumentTestSupport.h"
#include "tests/support/CFaultyFileReader.h"

namespace {

using documenttest::CNotifications;
using documenttest::CRecordingView;
using documenttest::CTestSeriesMedium;
using documenttest::ImageNumbers;
using documenttest::ImageSpec;

std::string Unreadable(int count, int total, const std::string& first, const std::string& why) {
    return std::to_string(count) + " of " + std::to_string(total) +
           " files of the series could not be read; the window shows the others. The first is \"" + first +
           "\": " + why + ".";
}

struct FaultCase {
    FileFault fault;
    std::size_t at;        // the file of the series that fails
    std::vector<int> kept; // the image numbers the window shows
    int unreadable;        // files reported
    const char* why;
};

// The user opens the second file of five; the loader reads the others.
const FaultCase kCases[] = {
    {FileFault::Vanishes, 0, {2, 3, 4, 5}, 1, "it cannot be opened"},
    {FileFault::Vanishes, 2, {1, 2, 4, 5}, 1, "it cannot be opened"},
    {FileFault::Vanishes, 4, {1, 2, 3, 4}, 1, "it cannot be opened"},
    {FileFault::Shrinks, 0, {2, 3, 4, 5}, 1, "it became shorter while it was read"},
    {FileFault::Shrinks, 2, {1, 2, 4, 5}, 1, "it became shorter while it was read"},
    {FileFault::Shrinks, 4, {1, 2, 3, 4}, 1, "it became shorter while it was read"},
    {FileFault::IoError, 0, {2, 3, 4, 5}, 1, "it cannot be read"},
    {FileFault::IoError, 2, {1, 2, 4, 5}, 1, "it cannot be read"},
    {FileFault::IoError, 4, {1, 2, 3, 4}, 1, "it cannot be read"},
    // From the failing file on nothing can be read; the opened file was read already.
    {FileFault::MediumGone, 0, {2}, 4, "it cannot be opened"},
    {FileFault::MediumGone, 2, {1, 2}, 3, "it cannot be opened"},
    {FileFault::MediumGone, 4, {1, 2, 3, 4}, 1, "it cannot be opened"},
};

TEST(LoadFaults, TheWindowKeepsWhatWasReadReportsOnceAndOpensTheNextSeries) {
    for (const FaultCase& c : kCases) {
        SCOPED_TRACE(std::string(CFaultyFileReader::Name(c.fault)) + " at file " + std::to_string(c.at));
        CTestSeriesMedium medium;
        // Larger images than one chunk, so that a fault can strike in the middle of a file.
        ImageSpec large;
        large.rows = large.columns = 64;
        const auto series = medium.AddSeries("1.1", std::vector<ImageSpec>(5, large));
        const auto next = medium.AddSeries("1.2", std::vector<ImageSpec>(3));
        auto reader = std::make_shared<CFaultyFileReader>(c.fault, series[c.at]);
        CSeriesLoaderOptions options;
        options.reader = reader;
        options.chunkBytes = 4096;
        CRecordingUiServices ui;
        CNotifications notifications;
        CPixraDoc doc(&medium.Catalogue(), ui, options);
        doc.SetResultsReadyNotifier(notifications.Notifier());
        CRecordingView view;
        doc.AddView(&view);

        ASSERT_TRUE(doc.OnOpenDocument(series[1]));
        while (doc.IsLoading())
            doc.DeliverLoadedImages(); // as the queued calls on the user-interface thread would
        doc.DeliverLoadedImages();
        doc.WaitForLoad();
        EXPECT_EQ(doc.GetLoadState(), CPixraDoc::LoadState::Loaded);
        EXPECT_EQ(ImageNumbers(doc), c.kept);
        EXPECT_EQ(doc.LoadProgress(), (CLoadProgress{5, 5}));
        EXPECT_EQ(view.Count(UpdateHint::LoadFinished), 1);
        ASSERT_EQ(ui.Messages().size(), 1u);
        EXPECT_EQ(ui.Messages()[0],
                  (CRecordingUiServices::Message{Unreadable(c.unreadable, 5, series[c.at], c.why),
                                                 MessageIcon::Warning, MessageButtons::Ok}));

        if (c.fault == FileFault::MediumGone) {
            // Nothing of the next series can be read: the window keeps its series, silently
            // (the caller tells the user it cannot move on), until the medium is back.
            EXPECT_FALSE(doc.ShowNextSeries());
            EXPECT_EQ(ImageNumbers(doc), c.kept);
            reader->Restore();
        }
        ASSERT_TRUE(doc.ShowNextSeries());
        doc.WaitForLoad();
        EXPECT_EQ(doc.GetImageCount(), 3);
        EXPECT_EQ(doc.GetLoadState(), CPixraDoc::LoadState::Loaded);
        EXPECT_EQ(ui.Messages().size(), 1u);
    }
}

TEST(LoadFaults, AFileThatCannotBeReadWhenOpenedOpensNoWindow) {
    for (const FileFault fault :
         {FileFault::Vanishes, FileFault::Shrinks, FileFault::IoError, FileFault::MediumGone}) {
        SCOPED_TRACE(CFaultyFileReader::Name(fault));
        CTestSeriesMedium medium;
        const auto series = medium.AddSeries("1.1", std::vector<ImageSpec>(3));
        CSeriesLoaderOptions options;
        options.reader = std::make_shared<CFaultyFileReader>(fault, series[0]);
        CRecordingUiServices ui;
        CPixraDoc doc(&medium.Catalogue(), ui, options);
        EXPECT_FALSE(doc.OnOpenDocument(series[0]));
        EXPECT_EQ(doc.GetImageCount(), 0);
        ASSERT_EQ(ui.Messages().size(), 1u);
        EXPECT_EQ(ui.Messages()[0].text, CPixraDoc::kFailedToOpenMessage);
    }
}

} // namespace
