// Loading a series progressively on the worker thread.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <semaphore>
#include <set>
#include <stdexcept>
#include <thread>

#include "display/CPixraDoc.h"
#include "tests/document/DocumentTestSupport.h"

namespace {

using documenttest::CNotifications;
using documenttest::CReadCounter;
using documenttest::CRecordingView;
using documenttest::CTestSeriesMedium;
using documenttest::ImageNumbers;
using documenttest::ImageSpec;

// Lets the worker read one chunk for each Release; counts chunks read.
class CGate {
public:
    // afterChunk blocks on a permit after each chunk and counts the chunk only once the permit is
    // taken, so Chunks counts the chunks let through while the worker waits inside the next one.
    CSeriesLoaderOptions Options() {
        CSeriesLoaderOptions options;
        options.afterChunk = [this](std::size_t) {
            m_permits.acquire();
            ++m_chunks;
        };
        return options;
    }
    // Each permit lets one more chunk finish; permits released before a load starts are kept for
    // it.
    void Release(int n = 1) { m_permits.release(n); }
    int Chunks() const { return m_chunks; }

private:
    // Starts at zero permits; the maximum of 1 << 20 leaves room for the Release(1000) calls.
    std::counting_semaphore<1 << 20> m_permits{0};
    std::atomic<int> m_chunks{0};
};

// Two echoes per image; progr and echo decide the order that the order commands are expected to
// give.
ImageSpec Echo(int progr, int echo) {
    ImageSpec imageSpec;
    imageSpec.imageProgr = progr;
    imageSpec.numberOfEchos = 2;
    imageSpec.echoNumber = echo;
    return imageSpec;
}

// One permit lets the first file through before OnOpenDocument, which returns with that image;
// each further permit adds one image once DeliverLoadedImages is pumped.
TEST(SeriesLoading, ImagesArriveInFileOrderAsTheyAreRead) {
    CTestSeriesMedium medium;
    // Sizes differ so that the files do not take the same time.
    std::vector<ImageSpec> specs;
    for (int size : {64, 4, 32, 8, 16}) {
        ImageSpec imageSpec;
        imageSpec.rows = imageSpec.columns = size;
        specs.push_back(imageSpec);
    }
    const auto paths = medium.AddSeries("1.1", specs);
    CRecordingUiServices ui;
    CGate gate;
    CNotifications notifications;
    CPixraDoc doc(&medium.Catalogue(), ui, gate.Options());
    doc.SetResultsReadyNotifier(notifications.Notifier());
    CRecordingView view;
    doc.AddView(&view);
    EXPECT_EQ(doc.GetLoadState(), CPixraDoc::LoadState::Empty);
    gate.Release(); // the first file only
    ASSERT_TRUE(doc.OnOpenDocument(paths[0]));
    EXPECT_EQ(doc.GetImageCount(), 1);
    EXPECT_EQ(doc.GetLoadState(), CPixraDoc::LoadState::Loading);
    // Each Release lets one more file through, and the inner loop pumps delivery on this thread
    // until that image appears.
    for (int expected = 2; expected <= 5; ++expected) {
        gate.Release();
        while (doc.GetImageCount() < expected)
            doc.DeliverLoadedImages(); // as the queued call on the user-interface thread would
        EXPECT_EQ(doc.GetImageCount(), expected);
    }
    EXPECT_EQ(ImageNumbers(doc), (std::vector<int>{1, 2, 3, 4, 5}));
    while (doc.IsLoading())
        doc.DeliverLoadedImages();
    EXPECT_GE(notifications.Count(), 5);
    // Four ImagesAdded hints, not five: the first image was already there when OnOpenDocument
    // returned.
    EXPECT_EQ(view.Count(UpdateHint::ImagesAdded), 4);
    EXPECT_EQ(view.Count(UpdateHint::LoadFinished), 1);
    EXPECT_EQ(doc.GetLoadState(), CPixraDoc::LoadState::Loaded);
    EXPECT_EQ(doc.LoadProgress(), (CLoadProgress{5, 5}));
}

TEST(SeriesLoading, EchoOrderIsAppliedWhenTheLoadCompletes) {
    CTestSeriesMedium medium;
    // File order gives image numbers 1 to 4 to the (progr, echo) pairs (1,2), (0,1), (3,2) and
    // (2,1).
    const auto paths = medium.AddSeries("1.1", {Echo(1, 2), Echo(0, 1), Echo(3, 2), Echo(2, 1)});
    CRecordingUiServices ui;
    CGate gate;
    CPixraDoc doc(&medium.Catalogue(), ui, gate.Options());
    CRecordingView view;
    doc.AddView(&view);
    gate.Release(3);
    ASSERT_TRUE(doc.OnOpenDocument(paths[0]));
    while (doc.GetImageCount() < 3)
        doc.DeliverLoadedImages();
    // Not yet ordered: the series is incomplete.
    EXPECT_EQ(ImageNumbers(doc), (std::vector<int>{1, 2, 3}));
    // While the load runs, the command reports {true, true}, and the document is then in
    // LoadingThenSort rather than Loading.
    EXPECT_EQ(doc.OnUpdateOrderByEcho(), (CCommandState{true, true}));
    EXPECT_EQ(doc.GetLoadState(), CPixraDoc::LoadState::LoadingThenSort);
    gate.Release();
    while (doc.IsLoading())
        doc.DeliverLoadedImages();
    EXPECT_EQ(doc.GetLoadState(), CPixraDoc::LoadState::Loaded);
    // Echo 1 first in progr order, then echo 2: images 2 (progr 0) and 4 (progr 2), then 1 (progr
    // 1) and 3 (progr 3).
    EXPECT_EQ(ImageNumbers(doc), (std::vector<int>{2, 4, 1, 3}));
    EXPECT_EQ(view.Count(UpdateHint::ImagesReordered), 1);
}

// OnOrderBySlice called mid-load returns only after the load has finished, with the images in
// progr order: progr 0 to 3 are images 4, 3, 2, 1; the user-interface wait depth is back at 0.
TEST(SeriesLoading, OrderCommandWaitsForTheWholeSeries) {
    CTestSeriesMedium medium;
    const auto paths = medium.AddSeries("1.1", {Echo(3, 2), Echo(2, 1), Echo(1, 2), Echo(0, 1)});
    CRecordingUiServices ui;
    CGate gate;
    CPixraDoc doc(&medium.Catalogue(), ui, gate.Options());
    gate.Release();
    ASSERT_TRUE(doc.OnOpenDocument(paths[0]));
    gate.Release(3);
    doc.OnOrderBySlice();
    EXPECT_FALSE(doc.IsLoading());
    EXPECT_EQ(ImageNumbers(doc), (std::vector<int>{4, 3, 2, 1}));
    EXPECT_EQ(ui.WaitDepth(), 0);
}

// However the opened file is named, each listed file is read exactly once; a copy the catalogue
// does not list adds its own read to the four listed ones, 5 in all.
TEST(SeriesLoading, EveryFileIsReadOnceWhicheverFileOpensTheSeries) {
    CTestSeriesMedium medium;
    const auto paths = medium.AddSeries("1.1", std::vector<ImageSpec>(4));
    const std::filesystem::path third(paths[2]);
    const auto link = medium.Folder() / "LINK";
    std::filesystem::create_symlink(paths[3], link);
    const auto copy = medium.Folder() / "COPY";
    std::filesystem::copy_file(paths[1], copy);
    struct Case {
        const char* name;
        std::string opened;
        int reads; // of all files
    };
    const Case cases[] = {
        {"the first file as listed", paths[0], 4},
        {"a later file spelled otherwise", (third.parent_path() / "." / third.filename()).string(), 4},
        {"the last file through a link", link.string(), 4},
        {"a copy the catalogue does not list", copy.string(), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh counter and document per case, so reads from earlier cases are not counted.
        CReadCounter reads;
        CRecordingUiServices ui;
        CPixraDoc doc(&medium.Catalogue(), ui, reads.Options());
        ASSERT_TRUE(doc.OnOpenDocument(c.opened));
        doc.WaitForLoad();
        EXPECT_EQ(ImageNumbers(doc), (std::vector<int>{1, 2, 3, 4}));
        EXPECT_EQ(doc.LoadProgress(), (CLoadProgress{4, 4}));
        EXPECT_EQ(reads.Reads(c.opened), 1);
        for (const auto& path : paths)
            EXPECT_EQ(reads.Reads(path), 1) << path;
        EXPECT_EQ(reads.Total(), c.reads);
    }
}

// 128 x 128 two-byte samples are 32768 bytes, eight 4096-byte chunks per file; 30 permits let 30
// chunks finish, three whole files and six chunks of the fourth, and the worker then blocks in the
// 31st.
TEST(SeriesLoading, CancellingStopsWithinAChunkAndKeepsWhatWasBuilt) {
    CTestSeriesMedium medium;
    ImageSpec large;
    large.rows = large.columns = 128; // 32 KB of samples: eight chunks of 4 KB
    const auto paths = medium.AddSeries("1.1", std::vector<ImageSpec>(20, large));
    CRecordingUiServices ui;
    CGate gate;
    CSeriesLoaderOptions options = gate.Options();
    options.chunkBytes = 4096;
    auto doc = std::make_unique<CPixraDoc>(&medium.Catalogue(), ui, options);
    gate.Release(30);
    ASSERT_TRUE(doc->OnOpenDocument(paths[0]));
    while (gate.Chunks() < 30)
        std::this_thread::yield();
    // The worker now waits inside its 31st chunk. Let it go only once the stop has
    // been asked for: it finishes that chunk and reads no other.
    std::thread release([&gate] {
        // The delay gives CancelLoad time to ask for the stop before the permits arrive.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gate.Release(1000);
    });
    doc->CancelLoad();
    release.join();
    const int chunksAtCancel = gate.Chunks();
    // Exactly 31: the chunk in progress finishes, and no further chunk is read after the stop.
    EXPECT_EQ(chunksAtCancel, 31);
    EXPECT_EQ(doc->GetLoadState(), CPixraDoc::LoadState::Cancelled);
    const int built = doc->GetImageCount();
    // At least one image and fewer than all 20 files are kept.
    EXPECT_GE(built, 1);
    EXPECT_LT(built, 20);
    doc->DeliverLoadedImages(); // a queued call arriving late does nothing
    EXPECT_EQ(doc->GetImageCount(), built);
    EXPECT_EQ(gate.Chunks(), chunksAtCancel);
}

// Destroying the document during a load ends the load; after the scope, no notification arrives
// during the next 20 ms.
TEST(SeriesLoading, ClosingWhileLoadingCancelsTheLoad) {
    CTestSeriesMedium medium;
    const auto paths = medium.AddSeries("1.1", std::vector<ImageSpec>(10, ImageSpec{}));
    CRecordingUiServices ui;
    CGate gate;
    CNotifications notifications;
    {
        CPixraDoc doc(&medium.Catalogue(), ui, gate.Options());
        doc.SetResultsReadyNotifier(notifications.Notifier());
        gate.Release(3);
        ASSERT_TRUE(doc.OnOpenDocument(paths[0]));
        gate.Release(1000);
    } // joined here; the sanitizer build checks that nothing leaks or races
    const int after = notifications.Count();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(notifications.Count(), after);
}

TEST(SeriesLoading, DamagedSeriesReportsThePixelErrorOnce) {
    CTestSeriesMedium medium;
    ImageSpec damaged;
    // The pixel data holds five samples while the default size declares 4 x 4 = 16.
    damaged.pixelDataOverride = std::vector<std::uint16_t>(5, 7);
    const auto paths = medium.AddSeries("1.1", std::vector<ImageSpec>(12, damaged));
    CRecordingUiServices ui;
    CNotifications notifications;
    CPixraDoc doc(&medium.Catalogue(), ui);
    doc.SetResultsReadyNotifier(notifications.Notifier());
    ASSERT_TRUE(doc.OnOpenDocument(paths[0]));
    while (doc.IsLoading())
        doc.DeliverLoadedImages();
    EXPECT_EQ(doc.GetImageCount(), 12);
    // All twelve damaged images are built, but the error is shown once for the series.
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0], (CRecordingUiServices::Message{"Error: reading pixel data!",
                                                               MessageIcon::Error, MessageButtons::Ok}));
    // The next series opened in the window reports its own damage again.
    const auto next = medium.AddSeries("1.2", {damaged});
    // A new series through LoadSeries reports its own damage again: a second message.
    ASSERT_TRUE(doc.LoadSeries(next, {}));
    EXPECT_EQ(ui.Messages().size(), 2u);
}

TEST(SeriesLoading, HugeDeclaredSizeInASmallFileShowsBlackWithoutAllocatingIt) {
    CTestSeriesMedium medium;
    ImageSpec huge;
    // 65535 x 65535 is declared over 10000 bytes of samples; the second image has no pixel data
    // element at all.
    huge.rows = huge.columns = 65535;
    huge.pixelDataOverride = std::vector<std::uint16_t>(5000, 1000); // 10 KB
    ImageSpec noPixels;
    noPixels.withPixelData = false;
    const auto paths = medium.AddSeries("1.1", {huge, noPixels});
    CRecordingUiServices ui;
    CPixraDoc doc(&medium.Catalogue(), ui);
    ASSERT_TRUE(doc.OnOpenDocument(paths[0]));
    doc.WaitForLoad();
    ASSERT_EQ(doc.GetImageCount(), 2);
    for (int i = 0; i < 2; ++i) {
        CImageState& state = doc.GetImage(i)->state();
        // Neither image keeps pixels, and its bitmap is at most one pixel wide both at zoom 1 and
        // after fitting to 100 x 100.
        EXPECT_TRUE(doc.GetImage(i)->pixels().IsEmpty());
        const CDisplayBitmap& atFullSize = state.GetBitmap(); // zoom 1 over 65535 x 65535
        EXPECT_LE(atFullSize.dib.Width(), 1);
        state.FitToCell(100, 100);
        EXPECT_LE(state.GetBitmap().dib.Width(), 1);
    }
    // The declared row count is still reported as 65535.
    EXPECT_EQ(doc.GetImage(0)->state().rows(), 65535);
    // One message in all for the two images.
    EXPECT_EQ(ui.Messages().size(), 1u);
}

// afterChunk throws on the second chunk, the second file's: a standard bad_alloc, another standard
// exception, and a plain int in turn.
TEST(SeriesLoading, AFileWhoseReadingThrowsIsSkippedReportedAndTheRestOfTheSeriesLoads) {
    struct Case {
        const char* name;
        void (*fail)();
    };
    const Case cases[] = {
        {"no memory for the file", [] { throw std::bad_alloc(); }},
        {"any other error", [] { throw std::runtime_error("medium removed"); }},
        {"not even an exception class", [] { throw 7; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTestSeriesMedium medium;
        const auto paths = medium.AddSeries("1.1", std::vector<ImageSpec>(3));
        // Each file fits one chunk: the second chunk read is the second file's.
        auto chunks = std::make_shared<std::atomic<int>>(0);
        CSeriesLoaderOptions options;
        options.afterChunk = [chunks, fail = c.fail](std::size_t) {
            if (++*chunks == 2)
                fail();
        };
        CRecordingUiServices ui;
        CPixraDoc doc(&medium.Catalogue(), ui, options);
        ASSERT_TRUE(doc.OnOpenDocument(paths[0]));
        doc.WaitForLoad();
        // File 2 is left out and files 1 and 3 load; the progress still counts all three files as
        // done.
        EXPECT_EQ(ImageNumbers(doc), (std::vector<int>{1, 3}));
        EXPECT_EQ(doc.LoadProgress(), (CLoadProgress{3, 3}));
        // Reported as a file that cannot be read, once the load has ended.
        ASSERT_EQ(ui.Messages().size(), 1u);
        EXPECT_EQ(ui.Messages()[0].text, "1 of 3 files of the series could not be read; the window shows the "
                                         "others. The first is \"" +
                                             paths[1] + "\": it cannot be read.");
    }
}

// Series 1.1 has unreadable graphics in its third and fourth images, 1.2 in its second, 1.3 in
// none; each series is expected to report once, when its first such image is built.
TEST(SeriesLoading, UnreadableSavedGraphicsAreReportedOncePerSeriesWhenTheirImageIsBuilt) {
    CTestSeriesMedium medium;
    ImageSpec broken;
    broken.unreadableGraphics = true;
    const auto first = medium.AddSeries("1.1", {ImageSpec{}, ImageSpec{}, broken, broken, ImageSpec{}});
    medium.AddSeries("1.2", {ImageSpec{}, broken});
    medium.AddSeries("1.3", {ImageSpec{}});
    CRecordingUiServices ui;
    CGate gate;
    CPixraDoc doc(&medium.Catalogue(), ui, gate.Options());
    int reports = 0;
    gate.Release();
    ASSERT_TRUE(doc.OnOpenDocument(first[0]));
    // Set after the open, while only the first, readable image exists, so no report is lost.
    doc.SetUnsupportedGraphicsReport([&reports] { ++reports; });
    EXPECT_EQ(reports, 0);
    // Two more permits bring the third image, the first one with unreadable graphics.
    gate.Release(2);
    while (doc.GetImageCount() < 3)
        doc.DeliverLoadedImages();
    EXPECT_EQ(reports, 1); // with the image that has them, the load still under way
    EXPECT_TRUE(doc.IsLoading());
    // A series change that fails keeps the current series, reported already.
    EXPECT_FALSE(doc.LoadSeries({(medium.Folder() / "missing").string()}, {}));
    gate.Release(1000);
    doc.WaitForLoad();
    EXPECT_EQ(doc.GetImageCount(), 5);
    // The fourth image, broken as well, adds no report within the same series.
    EXPECT_EQ(reports, 1);
    // Each series reached with Next or Previous Series is a series of its own.
    const struct {
        const char* name;
        bool next;
        int reports;
    } steps[] = {
        {"1.2, its second image", true, 2},
        {"1.3, nothing to report", true, 2},
        {"1.2 again", false, 3},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(step.next ? doc.ShowNextSeries() : doc.ShowPreviousSeries());
        doc.WaitForLoad();
        EXPECT_EQ(reports, step.reports);
    }
    EXPECT_TRUE(ui.Messages().empty());
}

// The fit and a window delta are propagated with a null sender while only the first image exists;
// the three images built afterwards take them: fit to 64, and centres 200-10, 300-10 and 400-10.
TEST(SeriesLoading, ImagesArrivingLaterTakeTheChangesMadeMeanwhile) {
    CTestSeriesMedium medium;
    std::vector<ImageSpec> specs;
    for (int centre : {100, 200, 300, 400}) {
        ImageSpec imageSpec;
        imageSpec.rows = imageSpec.columns = 16;
        imageSpec.windowCentre = centre;
        specs.push_back(imageSpec);
    }
    const auto paths = medium.AddSeries("1.1", specs);
    CRecordingUiServices ui;
    CGate gate;
    CPixraDoc doc(&medium.Catalogue(), ui, gate.Options());
    gate.Release();
    ASSERT_TRUE(doc.OnOpenDocument(paths[0]));
    CImageState& first = doc.GetImage(0)->state();
    ASSERT_TRUE(first.FitToCell(64, 64));
    doc.PropagateState(nullptr, first, StateMask::kGeometry, true);
    ASSERT_TRUE(first.SetWindow(90, 4096, false));
    doc.PropagateLutDelta(nullptr, first, 10, 0);
    gate.Release(3);
    doc.WaitForLoad();
    ASSERT_EQ(doc.GetImageCount(), 4);
    for (int i = 1; i < 4; ++i) {
        const CImageState& state = doc.GetImage(i)->state();
        EXPECT_EQ(state.Geometry().zoom(), first.Geometry().zoom());
        EXPECT_EQ(state.Geometry().lastCellWidth(), 64);
        EXPECT_EQ(state.lut().centre(), (i + 1) * 100 - 10);
    }
}

// Frames are read on the loader's threads, never the user-interface thread; with two
// threads the files decode side by side (a slow first file does not hold the others
// up), and still arrive in file order.
TEST(SeriesLoading, FramesAreReadOnTheLoaderThreadsAndArriveInOrder) {
    // Runs with one and with two decode threads, recording every thread that reads a frame.
    CTestSeriesMedium medium;
    const auto paths = medium.AddSeries("1.1", std::vector<ImageSpec>(6));
    for (const int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        std::mutex mutex;
        std::set<std::thread::id> readers;
        std::binary_semaphore firstMayFinish{0};
        std::atomic<int> othersRead{0};
        CSeriesLoaderOptions options;
        options.decodeThreads = threads;
        // Called on the reading thread for each frame; the set is guarded because two threads may
        // insert at once. With one thread neither branch runs, so that thread never blocks on
        // itself; with two, the frame with index 1 waits until another frame's call releases it,
        // and only the first such call does.
        options.beforeFrame = [&](std::size_t index, bool, int) {
            {
                const std::lock_guard lock(mutex);
                readers.insert(std::this_thread::get_id());
            }
            // With two threads the second file waits for nothing: the first file's frame
            // is held until another file has been read.
            if (threads == 2 && index == 1)
                firstMayFinish.acquire();
            else if (threads == 2 && ++othersRead == 1)
                firstMayFinish.release();
        };
        CRecordingUiServices ui;
        CPixraDoc doc(&medium.Catalogue(), ui, options);
        ASSERT_TRUE(doc.OnOpenDocument(paths[0]));
        doc.WaitForLoad();
        EXPECT_EQ(ImageNumbers(doc), (std::vector<int>{1, 2, 3, 4, 5, 6}));
        // No frame was read on the test thread, and no more reader threads were seen than were
        // asked for.
        EXPECT_EQ(readers.count(std::this_thread::get_id()), 0u);
        EXPECT_LE(readers.size(), static_cast<std::size_t>(threads));
        // Every image kept its pixels.
        for (const auto& image : doc.images())
            EXPECT_FALSE(image->pixels().IsEmpty());
        EXPECT_TRUE(ui.Messages().empty());
    }
}

} // namespace
