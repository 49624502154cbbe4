#pragma once
// The source the study browser shows: a protected medium, a DICOMDIR medium, a folder or
// the folder of DICOM files. Opening another source replaces the catalogue and the tree;
// series windows already open keep the catalogue they were opened from. A folder scan
// runs on a worker thread of its own: the tree grows as it finds series, the status bar
// counts the files, and opening another source or closing the window stops it.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QObject>
#include <QStringList>

#include "catalogue/CMediaCatalogue.h"

class CMainFrame;
class QTimer;
class UiServices;
struct CCatalogueAddition;
struct CFolderScanResult;

class CSourceSession final : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollMs = 100;

    // Opens the series of a file in a window (the application's document template).
    using OpenDocument = std::function<void(const std::filesystem::path& path)>;
    // Hands the catalogue that documents opened from now on read.
    using CatalogueChanged = std::function<void(std::shared_ptr<const CMediaCatalogue>)>;

    // `catalogue` is the one read at start-up (it may be empty); `options` read the
    // protected media opened later and label the other sources.
    CSourceSession(CMainFrame& frame, UiServices& ui, std::shared_ptr<CMediaCatalogue> catalogue,
                   CMediaIndexOptions options, OpenDocument openDocument, CatalogueChanged changed);
    ~CSourceSession() override;
    CSourceSession(const CSourceSession&) = delete;
    CSourceSession& operator=(const CSourceSession&) = delete;

    // Opens the source of the first path; DICOM files among the paths then open their
    // series once their folder is scanned. Added to the recent sources when it opens.
    void Open(const QStringList& paths);
    // Stops a running scan and waits for its thread.
    void Stop();

    const CMediaCatalogue& Catalogue() const { return *m_catalogue; }
    bool Scanning() const { return m_worker.joinable(); }
    // The recent sources from the settings, newest first.
    static QStringList RecentSources();
    // `path` put first in `list`, without doubles, at most `limit` long.
    static QStringList WithRecent(QStringList list, const QString& path, int limit);

signals:
    // A scan has ended (finished, stopped or failed) and its results are in the tree.
    void scanFinished();

private:
    void StartScan(std::optional<std::filesystem::path> scanFolder, bool recursive,
                   std::vector<std::filesystem::path> filesToOpen, std::string messageFirst);
    void Poll();
    void FinishScan();
    void Remember(const QString& path);
    void ShowCatalogue();

    CMainFrame& m_frame;
    UiServices& m_ui;
    std::shared_ptr<CMediaCatalogue> m_catalogue;
    CMediaIndexOptions m_options;
    OpenDocument m_openDocument;
    CatalogueChanged m_changed;

    // Shared with the worker: what it found since the last poll, and its end.
    struct Shared {
        std::mutex mutex;
        std::vector<CCatalogueAddition> additions;
        std::unique_ptr<CFolderScanResult> result;
        std::atomic<std::size_t> filesSeen{0};
        std::atomic<bool> done{false};
    };
    std::shared_ptr<Shared> m_shared;
    std::jthread m_worker;
    QTimer* m_poll = nullptr;
    std::vector<std::filesystem::path> m_filesToOpen;
    std::string m_message;
};
