// Opening and loading: the opened file, the loader, delivering images as they arrive,
// and the load state.
#include "display/CPixraDoc.h"

#include <algorithm>
#include <utility>

#include "catalogue/CMediaCatalogue.h"
#include "dcm/CDicomException.h"
#include "dcm/CDicomImage.h"
#include "display/ScoutChoice.h"
#include "display/UiServices.h"

CPixraDoc::CPixraDoc(std::shared_ptr<const CMediaCatalogue> catalogue, UiServices& ui,
                     CSeriesLoaderOptions loaderOptions)
    : m_catalogue(std::move(catalogue)), m_ui(ui), m_loaderOptions(std::move(loaderOptions)) {}

CPixraDoc::CPixraDoc(const CMediaCatalogue* catalogue, UiServices& ui, CSeriesLoaderOptions loaderOptions)
    : CPixraDoc(std::shared_ptr<const CMediaCatalogue>(std::shared_ptr<void>(), catalogue), ui,
                std::move(loaderOptions)) {}

CPixraDoc::~CPixraDoc() {
    CancelLoad();
}

void CPixraDoc::ShowNotDicom(const std::filesystem::path& path) {
    std::string text = kNotDicomMessage;
    text.replace(text.find("%s"), 2, path.string());
    m_ui.ShowMessage(text, MessageIcon::Error, MessageButtons::Ok);
}

bool CPixraDoc::OnOpenDocument(const std::filesystem::path& path) {
    return OnOpenDocument(path, nullptr);
}

bool CPixraDoc::OnOpenDocument(const std::filesystem::path& path, std::unique_ptr<dcm::CDicomImage> parsed) {
    const CWaitCursor wait(m_ui);
    m_shownThisSeries.clear();
    m_unsupportedGraphics = GraphicsReport::None;
    m_unreadable = {};
    std::unique_ptr<dcm::CDicomImage> opened = std::move(parsed);
    if (!opened) {
        // Read as the loader reads, so that the loader can take the image as it is.
        FileReadFailure failure = FileReadFailure::None;
        opened = CSeriesLoader::ParseFile(path.string(), {}, m_loaderOptions, &failure);
        if (failure != FileReadFailure::None) {
            m_ui.ShowMessage(kFailedToOpenMessage, MessageIcon::Error, MessageButtons::Ok);
            return false;
        }
        if (!opened) {
            ShowNotDicom(path);
            return false;
        }
    }
    const bool echoOrder = opened->GetNumberOfEchos() > 1;
    std::vector<std::string> seriesFiles;
    std::vector<std::string> referencedFiles;
    const bool listed = m_catalogue && m_catalogue->GetSeriesFiles(*opened, seriesFiles, referencedFiles);
    if (listed && referencedFiles.empty())
        referencedFiles = ChooseStudyScouts(*opened);
    // A series the catalogue does not know is this one file: its frames.
    if (!listed)
        seriesFiles = {path.string()};
    const bool oneImage = !listed && opened->GetNumberOfFrames() <= 1;
    auto loader = StartLoader(std::move(seriesFiles), std::move(referencedFiles), {path, std::move(opened)});
    if (!WaitForFirstImage(*loader, m_images, m_referencedImages)) {
        // Nothing of the series can be shown: no window opens.
        m_collected.Clear();
        ShowNotDicom(path);
        return false;
    }
    // A file of one image is whole once that image is: the load ends with the opening.
    while (oneImage && !loader->IsFinished())
        loader->WaitForMore();
    // Echo order needs the whole series: it is applied when the load completes.
    m_orderMode = echoOrder ? SeriesOrderMode::ByEcho : SeriesOrderMode::BySlice;
    EnterLoadState(echoOrder && listed ? LoadState::LoadingThenSort : LoadState::Loading, std::move(loader));
    if (m_loader->IsFinished() && !m_loader->HasWaiting())
        FinishLoad();
    ReportCollected();
    return true;
}

bool CPixraDoc::LoadSeries(std::vector<std::string> seriesFiles, std::vector<std::string> referencedFiles) {
    const CWaitCursor wait(m_ui);
    const CLoadProgress progressBefore = m_progress;
    auto loader = StartLoader(std::move(seriesFiles), std::move(referencedFiles));
    if (ReplaceSeries(std::move(loader)))
        return true;
    m_progress = progressBefore;
    return false;
}

bool CPixraDoc::LoadArrivingSeries(std::shared_ptr<ISeriesFileSource> source) {
    const CWaitCursor wait(m_ui);
    const CLoadProgress progressBefore = m_progress;
    m_progress = {0, source->Expected()};
    auto loader = std::make_unique<CSeriesLoader>(std::move(source), m_resultsReady, m_loaderOptions);
    if (ReplaceSeries(std::move(loader)))
        return true;
    m_progress = progressBefore;
    return false;
}

bool CPixraDoc::ReplaceSeries(std::unique_ptr<CSeriesLoader> loader) {
    const auto shownBefore = m_shownThisSeries;
    m_shownThisSeries.clear();
    const GraphicsReport graphicsBefore = std::exchange(m_unsupportedGraphics, GraphicsReport::None);
    const UnreadableFiles unreadableBefore = std::exchange(m_unreadable, {});
    Entries images;
    Entries referenced;
    if (!WaitForFirstImage(*loader, images, referenced)) {
        // The current series stays, and so does what it already reported.
        m_collected.Clear();
        m_shownThisSeries = shownBefore;
        m_unsupportedGraphics = graphicsBefore;
        m_unreadable = unreadableBefore;
        return false;
    }
    CancelAllTracking();
    CancelLoad();
    m_images = std::move(images);
    m_referencedImages = std::move(referenced);
    m_changes.Forget();
    // The new series keeps the order mode but shows in the order of its file list.
    EnterLoadState(LoadState::Loading, std::move(loader));
    UpdateAllViews(nullptr, UpdateHint::SeriesReplaced);
    if (m_loader->IsFinished() && !m_loader->HasWaiting())
        FinishLoad();
    ReportCollected();
    return true;
}

bool CPixraDoc::ShowNextSeries() {
    if (!m_catalogue || m_images.empty())
        return false;
    std::vector<std::string> seriesFiles;
    std::vector<std::string> referencedFiles;
    if (!m_catalogue->GetNextSeriesFiles(m_images.front()->image(), seriesFiles, referencedFiles))
        return false;
    if (referencedFiles.empty())
        if (const auto first = CSeriesLoader::ParseFile(seriesFiles.front(), {}, OutsideLoader()))
            referencedFiles = ChooseStudyScouts(*first);
    return LoadSeries(std::move(seriesFiles), std::move(referencedFiles));
}

bool CPixraDoc::ShowPreviousSeries() {
    if (!m_catalogue || m_images.empty())
        return false;
    std::vector<std::string> seriesFiles;
    std::vector<std::string> referencedFiles;
    if (!m_catalogue->GetPreviousSeriesFiles(m_images.front()->image(), seriesFiles, referencedFiles))
        return false;
    if (referencedFiles.empty())
        if (const auto first = CSeriesLoader::ParseFile(seriesFiles.front(), {}, OutsideLoader()))
            referencedFiles = ChooseStudyScouts(*first);
    return LoadSeries(std::move(seriesFiles), std::move(referencedFiles));
}

CSeriesLoaderOptions CPixraDoc::OutsideLoader() const {
    // Reads done here for choosing, not by the loader: its hooks watch (and may hold) the
    // loader's own reads only. They read the same medium, through the same reader.
    CSeriesLoaderOptions plain;
    plain.chunkBytes = m_loaderOptions.chunkBytes;
    plain.reader = m_loaderOptions.reader;
    return plain;
}

std::vector<std::string> CPixraDoc::ChooseStudyScouts(const dcm::CDicomImage& image) const {
    try {
        CStudyEntry study;
        CSeriesEntry series;
        if (!m_catalogue || !m_catalogue->FindSeries(image.GetSeriesInstanceUID(), study, series))
            return {};
        const CSeriesLoaderOptions plain = OutsideLoader();
        auto candidates = ReadScoutCandidates(study, series.id, [&plain](const std::string& path) {
            return CSeriesLoader::ParseFile(path, {}, plain);
        });
        bool hasPlane = false;
        const CLinkedPlane where = LinkedPlaneOf(image, hasPlane);
        // Without a plane of its own nothing can be said to cut it: localisers only.
        if (!hasPlane)
            std::erase_if(candidates, [](const CScoutCandidate& c) { return !c.localizer; });
        return ChooseScoutFiles(where, candidates);
    } catch (const dcm::CDicomException&) {
        return {}; // no Series Instance UID: the study is not known
    }
}

std::unique_ptr<CSeriesLoader> CPixraDoc::StartLoader(std::vector<std::string> seriesFiles,
                                                      std::vector<std::string> referencedFiles,
                                                      CParsedFile parsed) {
    m_progress = {0, seriesFiles.size() + referencedFiles.size()};
    return std::make_unique<CSeriesLoader>(std::move(seriesFiles), std::move(referencedFiles), m_resultsReady,
                                           m_loaderOptions, std::move(parsed));
}

std::unique_ptr<CSeriesImage> CPixraDoc::BuildEntry(std::shared_ptr<const dcm::CDicomImage> image, int frame,
                                                    std::optional<CFramePixels> pixels) {
    try {
        auto entry = std::make_unique<CSeriesImage>(std::move(image), m_collected, m_weights, frame,
                                                    std::move(pixels));
        if (entry->state().TakeUnreadableFlags() && m_unsupportedGraphics == GraphicsReport::None)
            m_unsupportedGraphics = GraphicsReport::Pending;
        return entry;
    } catch (const dcm::CDicomException&) {
        // No Rows or Columns: nothing to show, skipped like a file that cannot be read.
        return nullptr;
    }
}

void CPixraDoc::Accept(CLoadedFile file, Entries& images, Entries& referenced, bool& added,
                       bool& addedReferenced) {
    // The loader hands a file frame by frame; the last one completes the file.
    if (file.frame + 1 >= file.frames)
        ++m_progress.done;
    // Files arriving from an archive may outnumber what it announced.
    m_progress.total = std::max(m_progress.total, m_progress.done);
    if (file.readFailure != FileReadFailure::None && m_unreadable.count++ == 0) {
        m_unreadable.first = std::move(file.failedPath);
        m_unreadable.why = file.readFailure;
    }
    if (!file.image)
        return;
    auto entry = BuildEntry(std::move(file.image), file.frame, std::move(file.pixels));
    if (!entry)
        return;
    if (file.referenced) {
        referenced.push_back(std::move(entry));
        addedReferenced = true;
        return;
    }
    if (&images == &m_images)
        m_changes.ApplyTo(entry->state(), m_images);
    images.push_back(std::move(entry));
    added = true;
}

bool CPixraDoc::WaitForFirstImage(CSeriesLoader& loader, Entries& images, Entries& referenced) {
    bool added = false;
    bool addedReferenced = false;
    for (;;) {
        for (auto& file : loader.Take(1)) {
            Accept(std::move(file), images, referenced, added, addedReferenced);
            if (!images.empty())
                return true;
        }
        // Finished first: once it is, nothing more can arrive after the check below.
        const bool finished = loader.IsFinished();
        if (!loader.HasWaiting()) {
            if (finished)
                return false;
            loader.WaitForMore();
        }
    }
}

void CPixraDoc::DeliverLoadedImages() {
    // A message box opened below runs a nested event loop, which may call again.
    if (m_delivering || !IsLoading())
        return;
    m_delivering = true;
    const auto start = std::chrono::steady_clock::now();
    bool added = false;
    bool addedReferenced = false;
    while (std::chrono::steady_clock::now() - start < m_deliveryBudget) {
        auto files = m_loader->Take(1);
        if (files.empty())
            break;
        Accept(std::move(files.front()), m_images, m_referencedImages, added, addedReferenced);
    }
    const bool finished = m_loader->IsFinished();
    const bool more = m_loader->HasWaiting();
    if (added)
        UpdateAllViews(nullptr, UpdateHint::ImagesAdded);
    if (addedReferenced)
        UpdateAllViews(nullptr, UpdateHint::ReferencedImagesAdded);
    UpdateAllViews(nullptr, UpdateHint::LoadProgress);
    if (finished && !more)
        FinishLoad();
    else if (more && m_resultsReady)
        m_resultsReady(); // the rest in the next turn of the event loop
    m_delivering = false;
    ReportCollected();
}

void CPixraDoc::WaitForLoad() {
    if (!IsLoading())
        return;
    const CWaitCursor wait(m_ui);
    bool added = false;
    bool addedReferenced = false;
    for (;;) {
        const bool finished = m_loader->IsFinished();
        auto files = m_loader->Take();
        for (auto& file : files)
            Accept(std::move(file), m_images, m_referencedImages, added, addedReferenced);
        if (finished && !m_loader->HasWaiting())
            break;
        if (files.empty())
            m_loader->WaitForMore();
    }
    if (added)
        UpdateAllViews(nullptr, UpdateHint::ImagesAdded);
    if (addedReferenced)
        UpdateAllViews(nullptr, UpdateHint::ReferencedImagesAdded);
    FinishLoad();
    ReportCollected();
}

void CPixraDoc::CancelLoad() {
    if (IsLoading())
        EnterLoadState(LoadState::Cancelled);
}

void CPixraDoc::FinishLoad() {
    if (IsLoading())
        EnterLoadState(LoadState::Loaded);
}

void CPixraDoc::DropPendingSort() {
    if (m_loadState == LoadState::LoadingThenSort)
        EnterLoadState(LoadState::Loading);
}

// The transitions:
//   Empty -> Loading or LoadingThenSort   a series opened, with its loader
//   Empty -> Loaded                       a file the catalogue does not list, read whole
//   Loading, LoadingThenSort -> Loaded    every file taken
//   Loading, LoadingThenSort -> Cancelled stopped (closing, another series replacing it)
//   LoadingThenSort -> Loading            an order chosen while loading
//   Loaded, Cancelled -> Loading          the next or previous series
void CPixraDoc::EnterLoadState(LoadState next, std::unique_ptr<CSeriesLoader> loader) {
    const LoadState left = std::exchange(m_loadState, next);
    if (loader) {
        m_loader = std::move(loader);
        return;
    }
    const bool wasLoading = left == LoadState::Loading || left == LoadState::LoadingThenSort;
    if (IsLoading() || !wasLoading)
        return;
    m_loader.reset(); // stops the worker at its next chunk and waits for it
    if (next == LoadState::Loaded && left == LoadState::LoadingThenSort)
        SortImages();
    UpdateAllViews(nullptr, UpdateHint::LoadFinished);
}

void CPixraDoc::ReportCollected() {
    std::vector<CCollectedMessages::Message> messages;
    for (const auto& message : m_collected.Messages())
        if (m_shownThisSeries.insert(message.text).second)
            messages.push_back(message);
    m_collected.Clear();
    // Once per series, when no more can fail: a medium taken out fails every file left,
    // and that is one report, not one a file.
    if (m_loadState == LoadState::Loaded && m_unreadable.count > 0 && !m_unreadable.reported) {
        m_unreadable.reported = true;
        std::string text = kUnreadableFilesMessage;
        std::size_t at = 0;
        for (const std::string& value :
             {std::to_string(m_unreadable.count), std::to_string(m_progress.total), m_unreadable.first,
              std::string(DescribeReadFailure(m_unreadable.why))}) {
            at = text.find('%', at);
            text.replace(at, 2, value);
            at += value.size();
        }
        messages.push_back({std::move(text), MessageIcon::Warning, MessageButtons::Ok});
    }
    std::function<void()> reportGraphics;
    if (m_unsupportedGraphics == GraphicsReport::Pending && m_reportUnsupportedGraphics) {
        m_unsupportedGraphics = GraphicsReport::Reported;
        reportGraphics = m_reportUnsupportedGraphics;
    }
    // Nothing of the document is touched once a message box shows: closing the window
    // from its nested event loop may destroy the document.
    UiServices& ui = m_ui;
    for (const auto& message : messages)
        ui.ShowMessage(message.text, message.icon, message.buttons);
    if (reportGraphics)
        reportGraphics();
}

void CPixraDoc::SetUnsupportedGraphicsReport(std::function<void()> report) {
    m_reportUnsupportedGraphics = std::move(report);
    ReportCollected();
}
