#pragma once
// The document of one series window: the images of a series in display order, with
// the images the series refers to (its scout images). Opening finds the series of a
// file in the media catalogue and loads it progressively: a CSeriesLoader reads and
// parses the files on a worker thread, and DeliverLoadedImages, called on the
// user-interface thread whenever the loader reports results, builds each image's
// display state there, in file-list order. The file opened is parsed once: the
// loader takes that image instead of reading the file again. The document also orders
// the series, moves to the next or previous series of the study, and passes a change
// made on one image on to the others (CSeriesChanges), including images that arrive
// later.
//
// Everything here runs on the user-interface thread except the notifier.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "display/CCollectedMessages.h"
#include "display/CCommandState.h"
#include "display/CDocumentView.h"
#include "display/CSeriesChanges.h"
#include "display/CSeriesImage.h"
#include "display/CSeriesLoader.h"
#include "display/SeriesOrder.h"
#include "pixels/CubicWeightCache.h"

class CMediaCatalogue;
class UiServices;

class CPixraDoc final {
public:
    static constexpr const char* kNotDicomMessage = "Error: \"%s\" is not a dicom part10 image.";
    static constexpr const char* kFailedToOpenMessage = "Failed to open document.";
    // Shown once per opened series when its load ends: how many files could not be read
    // (of all), the first of them and why.
    static constexpr const char* kUnreadableFilesMessage =
        "%d of %d files of the series could not be read; the window shows the others. The first "
        "is \"%s\": %s.";
    // The longest a single DeliverLoadedImages keeps building states before it hands
    // the rest to the next call, so the event loop gets its turn.
    static constexpr std::chrono::milliseconds kDefaultDeliveryBudget{20};

    // Where the load of the series stands.
    enum class LoadState {
        Empty,           // nothing opened
        Loading,         // the loader reads; images arrive
        LoadingThenSort, // the same, and the order mode is applied once every file is taken
        Loaded,          // every file taken
        Cancelled,       // stopped early; the images built so far stay
    };

    // `catalogue` may be null (no medium): every file then opens as a series of one. The
    // document keeps the catalogue it was opened from, also when another source replaces
    // it in the study browser; the plain pointer form leaves the lifetime to the caller.
    CPixraDoc(std::shared_ptr<const CMediaCatalogue> catalogue, UiServices& ui,
              CSeriesLoaderOptions loaderOptions = {});
    CPixraDoc(const CMediaCatalogue* catalogue, UiServices& ui, CSeriesLoaderOptions loaderOptions = {});
    ~CPixraDoc();
    CPixraDoc(const CPixraDoc&) = delete;
    CPixraDoc& operator=(const CPixraDoc&) = delete;

    // Called on the loader's worker thread when results wait: it must arrange a call of
    // DeliverLoadedImages on the user-interface thread (a queued call), nothing more.
    // Set before opening; without one, the owner calls WaitForLoad.
    void SetResultsReadyNotifier(std::function<void()> notify) { m_resultsReady = std::move(notify); }
    void SetDeliveryBudget(std::chrono::milliseconds budget) { m_deliveryBudget = budget; }

    // Opens the series of the file at `path`; answers once its first image is built.
    // False (with the message shown) when the file cannot be opened, is not DICOM,
    // or no image of its series can be shown: then no window is to open.
    [[nodiscard]] bool OnOpenDocument(const std::filesystem::path& path);
    // The same with the file parsed already (by the template's match, through the same
    // read as the loader's): it is neither read nor parsed again.
    [[nodiscard]] bool OnOpenDocument(const std::filesystem::path& path,
                                      std::unique_ptr<dcm::CDicomImage> parsed);
    [[nodiscard]] bool OnNewDocument() { return true; }
    // Replaces the content with these files once the first of them is built; when
    // none can be built, answers false and the current series stays.
    [[nodiscard]] bool LoadSeries(std::vector<std::string> seriesFiles,
                                  std::vector<std::string> referencedFiles);
    // The same for a series whose files arrive while it loads (an archive's): answers once
    // the first image is built, or false when the source ends without one (its Failure
    // says why).
    [[nodiscard]] bool LoadArrivingSeries(std::shared_ptr<ISeriesFileSource> source);
    // The series after (before) this one in its study; false at the end of the study.
    [[nodiscard]] bool ShowNextSeries();
    [[nodiscard]] bool ShowPreviousSeries();

    // Builds the states of the images read so far (for at most the delivery budget).
    void DeliverLoadedImages();
    // Blocks until every file is read, building all states (the wait cursor shows).
    void WaitForLoad();
    // Stops loading at once; the images built so far stay.
    void CancelLoad();
    LoadState GetLoadState() const { return m_loadState; }
    bool IsLoading() const {
        return m_loadState == LoadState::Loading || m_loadState == LoadState::LoadingThenSort;
    }
    // Files of the series and referenced lists taken so far, of all.
    CLoadProgress LoadProgress() const { return m_progress; }

    // Orders the images by the current mode and repaints.
    void SortImages();
    SeriesOrderMode orderMode() const { return m_orderMode; }
    // Commands 32844 "Order current series by slice" and 32845 "Oder current series by
    // echo", with their update handlers. Both wait for the load to end first.
    void OnOrderBySlice();
    void OnOrderByEcho();
    CCommandState OnUpdateOrderBySlice() const;
    CCommandState OnUpdateOrderByEcho() const;

    // Passing a change made on `source` on to every other image; images still to
    // arrive take the same change.
    void PropagateState(CDocumentView* sender, const CImageState& source, int mask, bool copyCellSize);
    void PropagateLutDelta(CDocumentView* sender, const CImageState& source, int centreDifference,
                           int widthDifference);
    void RestoreLutOfOthers(CDocumentView* sender, const CImageState& source, bool repaint);
    // The inversion of `source` to every other image, each keeping its window.
    void PropagateInversion(CDocumentView* sender, const CImageState& source);

    // Views.
    void AddView(CDocumentView* view);
    void RemoveView(CDocumentView* view);
    void UpdateAllViews(CDocumentView* sender, UpdateHint hint);
    // Ends the tracking of every view; called first by everything that changes or
    // removes images or the objects on them.
    void CancelAllTracking();
    // The registered views, in the order they registered.
    const std::vector<CDocumentView*>& Views() const { return m_views; }

    // Read access for the views and the grid. Get... answer null outside the series.
    const std::vector<std::unique_ptr<CSeriesImage>>& images() const { return m_images; }
    const std::vector<std::unique_ptr<CSeriesImage>>& referencedImages() const { return m_referencedImages; }
    int GetImageCount() const { return static_cast<int>(m_images.size()); }
    int GetReferencedCount() const { return static_cast<int>(m_referencedImages.size()); }
    CSeriesImage* GetImage(int index) const;
    CSeriesImage* GetReferencedImage(int index) const;

    // The services the document reports through (the windows use the same).
    UiServices& Ui() const { return m_ui; }

    // Shows that an image of the series had saved graphics that cannot be read: called
    // once per opened series (again for a series reached with Next or Previous Series)
    // as soon as such an image is built, and at once when one already was. Set by the
    // window's owner once the window shows; until then the report waits. It may run a
    // nested event loop, so it must not reach the document.
    void SetUnsupportedGraphicsReport(std::function<void()> report);

private:
    using Entries = std::vector<std::unique_ptr<CSeriesImage>>;

    // The scouts of an image that names none: the study's localisers, else the middle
    // images of the series that cut its plane (read here, once per opened series).
    std::vector<std::string> ChooseStudyScouts(const dcm::CDicomImage& image) const;
    // The loader's options without its hooks, for files read to choose scouts.
    CSeriesLoaderOptions OutsideLoader() const;
    // Shows the series `loader` reads in place of the current one once its first image is built.
    [[nodiscard]] bool ReplaceSeries(std::unique_ptr<CSeriesLoader> loader);
    std::unique_ptr<CSeriesLoader> StartLoader(std::vector<std::string> seriesFiles,
                                               std::vector<std::string> referencedFiles,
                                               CParsedFile parsed = {});
    std::unique_ptr<CSeriesImage> BuildEntry(std::shared_ptr<const dcm::CDicomImage> image, int frame,
                                             std::optional<CFramePixels> pixels);
    // Builds the entries of one loaded file (one a frame) into the given lists.
    void Accept(CLoadedFile file, Entries& images, Entries& referenced, bool& added, bool& addedReferenced);
    // Builds from `loader` until a series image exists or every file is taken.
    bool WaitForFirstImage(CSeriesLoader& loader, Entries& images, Entries& referenced);
    // Every change of the load state, with what it brings. Entering a loading state
    // with a loader starts that load (the previous one has ended); without one it keeps
    // the running load. Leaving a loading state stops and drops the loader, applies a
    // pending order once the load is complete, and tells the views.
    void EnterLoadState(LoadState next, std::unique_ptr<CSeriesLoader> loader = nullptr);
    void FinishLoad();
    // The order chosen now replaces the one the opening left pending.
    void DropPendingSort();
    // Shows what building states reported, each text once per opened series, the files
    // that could not be read once the load has ended, then the report of unreadable saved
    // graphics when it is due. Shows message boxes, so
    // callers do it last.
    void ReportCollected();
    void ShowNotDicom(const std::filesystem::path& path);

    std::shared_ptr<const CMediaCatalogue> m_catalogue;
    UiServices& m_ui;
    const CSeriesLoaderOptions m_loaderOptions;
    std::function<void()> m_resultsReady;
    std::chrono::milliseconds m_deliveryBudget = kDefaultDeliveryBudget;
    CubicWeightCache m_weights;

    Entries m_images;
    Entries m_referencedImages;
    SeriesOrderMode m_orderMode = SeriesOrderMode::BySlice;
    // Saved graphics that cannot be read, per opened series: none seen, seen and not
    // yet reported, reported.
    enum class GraphicsReport { None, Pending, Reported };
    GraphicsReport m_unsupportedGraphics = GraphicsReport::None;
    std::function<void()> m_reportUnsupportedGraphics;
    std::vector<CDocumentView*> m_views;

    // The files of the opened series that could not be read (a medium that fails).
    struct UnreadableFiles {
        int count = 0;
        std::string first;
        FileReadFailure why = FileReadFailure::None;
        bool reported = false;
    };
    UnreadableFiles m_unreadable;

    // States report into this while being built; ReportCollected passes it on.
    CCollectedMessages m_collected;
    std::set<std::string> m_shownThisSeries;

    // Series-wide changes, for images that arrive after them.
    CSeriesChanges m_changes;

    bool m_delivering = false;
    CLoadProgress m_progress;
    LoadState m_loadState = LoadState::Empty;
    // Set exactly while loading. Last, so that it is destroyed (cancelled and joined)
    // first.
    std::unique_ptr<CSeriesLoader> m_loader;
};
