/*
 * Opens a source into a fresh catalogue, shows it in the study browser and remembers it among the
 * recent sources. When the source needs a folder scan, a jthread runs it and writes its file
 * count, its additions and its final result into a Shared block. A QTimer on the user-interface
 * thread polls that block every kPollMs, merging additions into the catalogue and the tree. Once
 * the worker reports done, FinishScan joins it, merges what is left, writes the status and opens
 * the files waiting for the scan. Open calls Stop before reading a new source.
 */
#include "app/CSourceSession.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTimer>

#include "annotate/ProgramText.h"
#include "app/CMainFrame.h"
#include "app/browser/CDicomDirTreeCtrl.h"
#include "catalogue/CatalogueSource.h"
#include "display/UiServices.h"

namespace {

constexpr const char* kRecentKey = "Sources/Recent";

// The cleaned absolute path is encoded with QFile::encodeName, so std::filesystem receives the
// bytes the file system uses; Shown reverses that for messages, with native separators.
std::filesystem::path PathOf(const QString& path) {
    return std::filesystem::path(
        QFile::encodeName(QDir::cleanPath(QFileInfo(path).absoluteFilePath())).toStdString());
}

QString Shown(const std::filesystem::path& path) {
    return QDir::toNativeSeparators(QFile::decodeName(QByteArray::fromStdString(path.string())));
}

QString ScanningText(std::size_t files) {
    return QStringLiteral("Scanning: %1 files").arg(files);
}

} // namespace

CSourceSession::CSourceSession(CMainFrame& frame, UiServices& ui, std::shared_ptr<CMediaCatalogue> catalogue,
                               CMediaIndexOptions options, OpenDocument openDocument,
                               CatalogueChanged changed)
    : m_frame(frame), m_ui(ui), m_catalogue(std::move(catalogue)), m_options(std::move(options)),
      m_openDocument(std::move(openDocument)), m_changed(std::move(changed)) {
    // The timer is a child of this session, so it dies with it; it only starts once a scan begins.
    m_poll = new QTimer(this);
    m_poll->setInterval(kPollMs);
    connect(m_poll, &QTimer::timeout, this, &CSourceSession::Poll);
    m_frame.SetRecentSources(RecentSources());
}

CSourceSession::~CSourceSession() {
    // The main window may be gone already: the worker only.
    if (m_worker.joinable()) {
        // Stop is requested before the join so that the scan, which receives the token, can end
        // early rather than the destructor waiting for a whole folder.
        m_worker.request_stop();
        m_worker.join();
    }
}

QStringList CSourceSession::RecentSources() {
    // Empty entries are dropped and the list is cut to CMainFrame::kMaxRecentSources.
    QStringList list = QSettings().value(QLatin1String(kRecentKey)).toStringList();
    list.removeAll(QString());
    return list.mid(0, CMainFrame::kMaxRecentSources);
}

QStringList CSourceSession::WithRecent(QStringList list, const QString& path, int limit) {
    // For example list [A, B, C], path B, limit 2: removing gives [A, C], prepending gives [B, A,
    // C], and the cut answers [B, A].
    list.removeAll(path);
    list.prepend(path);
    return list.mid(0, limit);
}

void CSourceSession::Remember(const QString& path) {
    const QStringList list = WithRecent(RecentSources(), path, CMainFrame::kMaxRecentSources);
    QSettings().setValue(QLatin1String(kRecentKey), list);
    m_frame.SetRecentSources(list);
}

void CSourceSession::ShowCatalogue() {
    // The new catalogue goes to m_changed before the tree is rebuilt, so documents opened from the
    // tree read it; the empty text is set first so an empty catalogue shows it.
    if (m_changed)
        m_changed(m_catalogue);
    if (CDicomDirTreeCtrl* tree = m_frame.StudyBrowser()) {
        tree->SetEmptyText(QStringLiteral("Nothing to show: no series was found."));
        tree->BuildTree(*m_catalogue);
    }
}

void CSourceSession::Open(const QStringList& paths) {
    if (paths.isEmpty())
        return;
    const std::filesystem::path first = PathOf(paths.front());
    // A file that is no DICOM opens as a series would, which says it cannot; the source
    // shown stays.
    if (QFileInfo(paths.front()).isFile() && !IsSourceFile(first)) {
        // This happens before Stop, so a scan already running goes on.
        m_openDocument(first);
        return;
    }
    // The new source is read into its own catalogue; m_catalogue is replaced only once the read
    // has succeeded.
    Stop();
    auto catalogue = std::make_shared<CMediaCatalogue>();
    COpenedSource source;
    {
        const CWaitCursor wait(m_ui);
        source = OpenCatalogueSource(first, m_options, *catalogue);
    }
    // A protected medium that could not be loaded fails like no source at all; the source's own
    // message is preferred over the generic one.
    if (source.kind == CatalogueSourceKind::None ||
        (source.kind == CatalogueSourceKind::ProtectedMedium && !source.loaded)) {
        // The source shown stays as it was.
        const std::string text =
            !source.message.empty()
                ? source.message
                : ToProgramText(QStringLiteral("\"%1\" is neither a disc, a folder nor a DICOM file.")
                                    .arg(Shown(first)));
        (void)m_ui.ShowMessage(text, MessageIcon::Error, MessageButtons::Ok);
        return;
    }
    m_catalogue = std::move(catalogue);
    ShowCatalogue();
    Remember(QDir::cleanPath(QFileInfo(paths.front()).absoluteFilePath()));

    std::vector<std::filesystem::path> files;
    // Only a single-file source opens the given paths; every other kind leaves the list empty.
    if (source.kind == CatalogueSourceKind::SingleFile)
        for (const QString& path : paths)
            if (QFileInfo(path).isFile())
                files.push_back(PathOf(path));
    if (source.scan) {
        m_filesToOpen = std::move(files);
        m_message = source.message;
        auto shared = std::make_shared<Shared>();
        m_shared = shared;
        // The lambda holds its own shared pointer, so the Shared block outlives a Stop or
        // FinishScan that resets m_shared while the worker still writes.
        m_worker = std::jthread([shared, scan = std::move(*source.scan)](std::stop_token stop) {
            CFolderScanCallbacks callbacks;
            callbacks.progress = [&](const CScanProgress& progress) {
                // The count is atomic and read by Poll without the lock; additions go under the
                // mutex.
                shared->filesSeen = progress.filesSeen;
            };
            callbacks.added = [&](const CCatalogueAddition& addition) {
                const std::lock_guard lock(shared->mutex);
                shared->additions.push_back(addition);
            };
            // Run executes without the lock held; the result is stored before done is set, so a
            // poll that sees done also finds the result.
            auto result = std::make_unique<CFolderScanResult>(scan.Run(stop, callbacks));
            {
                const std::lock_guard lock(shared->mutex);
                shared->result = std::move(result);
            }
            shared->done = true;
        });
        // The status shows zero files until the first poll.
        m_frame.SetSourceStatus(ScanningText(0));
        if (CDicomDirTreeCtrl* tree = m_frame.StudyBrowser())
            tree->SetEmptyText(ScanningText(0));
        m_poll->start();
        return;
    }
    // Without a scan the files open at once, after the source's message is shown.
    m_frame.SetSourceStatus(FromProgramText(source.message));
    for (const auto& file : files)
        m_openDocument(file);
}

void CSourceSession::Poll() {
    if (!m_shared)
        return;
    std::vector<CCatalogueAddition> batch;
    {
        const std::lock_guard lock(m_shared->mutex);
        // Swapping under the lock lets the catalogue merge run unlocked while the worker keeps
        // filling an empty vector.
        batch.swap(m_shared->additions);
    }
    bool resync = false;
    for (const CCatalogueAddition& addition : batch)
        resync = !m_catalogue->Add(addition) || resync;
    // Replacing the catalogue waits for done, since only then is the scan's complete result there
    // to assign.
    if (resync && m_shared->done) {
        // An addition that did not fit: the scan's own result is the catalogue.
        const std::lock_guard lock(m_shared->mutex);
        if (m_shared->result)
            m_catalogue->Assign(m_shared->result->patients);
    }
    CDicomDirTreeCtrl* tree = m_frame.StudyBrowser();
    // The tree is updated only when something arrived; the count is refreshed on every tick.
    if (tree && !batch.empty())
        tree->UpdateTree(*m_catalogue);
    const QString scanning = ScanningText(m_shared->filesSeen);
    m_frame.SetSourceStatus(scanning);
    if (tree)
        tree->SetEmptyText(scanning);
    if (m_shared->done)
        FinishScan();
}

void CSourceSession::FinishScan() {
    m_poll->stop();
    // The join returns quickly, since setting done is the worker's last step.
    if (m_worker.joinable())
        m_worker.join();
    std::unique_ptr<CFolderScanResult> result;
    {
        const std::lock_guard lock(m_shared->mutex);
        result = std::move(m_shared->result);
        // Additions pushed after the last poll are merged here.
        for (const CCatalogueAddition& addition : m_shared->additions)
            (void)m_catalogue->Add(addition);
        m_shared->additions.clear();
    }
    // With m_shared cleared, a later Stop does not report "Scanning stopped.".
    m_shared.reset();
    CDicomDirTreeCtrl* tree = m_frame.StudyBrowser();
    if (tree)
        tree->UpdateTree(*m_catalogue);
    // For example message "Disc", 120 images, 130 files and 2 skipped give "Disc 120 images in 130
    // files, 2 skipped.".
    QString status = FromProgramText(m_message);
    if (result) {
        const QString found =
            QStringLiteral("%1 images in %2 files").arg(result->images).arg(result->filesSeen);
        status = status.isEmpty() ? found : status + QStringLiteral(" ") + found;
        if (!result->skipped.empty())
            status += QStringLiteral(", %1 skipped").arg(result->skipped.size());
        status += QLatin1Char('.');
        if (tree && result->images == 0)
            tree->SetEmptyText(QStringLiteral("No DICOM images were found here."));
    }
    m_frame.SetSourceStatus(status);
    // The list is taken and cleared before the calls, so the member is empty whatever opening the
    // files does.
    const auto files = std::move(m_filesToOpen);
    m_filesToOpen.clear();
    for (const auto& file : files)
        m_openDocument(file);
    // Emitted only after the waiting files have opened.
    emit scanFinished();
}

void CSourceSession::Stop() {
    m_poll->stop();
    if (m_worker.joinable()) {
        m_worker.request_stop();
        m_worker.join();
    }
    // m_shared is only set during a scan, so the message appears only when one was actually
    // stopped.
    if (m_shared) {
        m_shared.reset();
        m_frame.SetSourceStatus(QStringLiteral("Scanning stopped."));
    }
    m_filesToOpen.clear();
}
