#pragma once
// The study browser over a DICOMweb archive: the search bar's query runs on a worker thread
// and its studies fill the tree; expanding a study asks for its series the same way; opening
// a series hands a source of its arriving files (from the cache when it came whole before)
// to whoever opens series windows. The window never waits for the archive: answers come
// back as queued calls, a newer search or Cancel makes older answers void, and the status
// text says what runs and what failed.

#include <QObject>
#include <QString>

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "app/CArchiveSettings.h"
#include "catalogue/ArchiveCatalogue.h"

class CArchiveSearchBar;
class CDicomDirTreeCtrl;
class ISeriesFileSource;
class QTreeWidgetItem;
class UiServices;
struct CArchiveConnection;

class CArchiveSession final : public QObject {
    Q_OBJECT
public:
    using OpenSeries = std::function<void(std::shared_ptr<ISeriesFileSource> source)>;
    using ShowStatus = std::function<void(const QString& text)>;

    CArchiveSession(CDicomDirTreeCtrl& tree, CArchiveSearchBar& bar, UiServices& ui, OpenSeries openSeries,
                    ShowStatus showStatus);
    ~CArchiveSession() override;

    // Reads the archives from the settings again (after File > Archives).
    void Refresh();
    void Search();
    void Cancel();
    bool Busy() const { return m_pending > 0; }

signals:
    // A search or a series query has come back (or failed); the tree and status show it.
    void answered();

private:
    std::shared_ptr<CArchiveConnection> Connect(QString& error);
    void ShowStudies(std::vector<CArchiveStudy> studies);
    void ExpandStudy(QTreeWidgetItem* row);
    void OpenSeriesRow(QTreeWidgetItem* row);
    void Finished();

    CDicomDirTreeCtrl& m_tree;
    CArchiveSearchBar& m_bar;
    UiServices& m_ui;
    OpenSeries m_openSeries;
    ShowStatus m_showStatus;
    QVector<CArchiveSetting> m_archives;
    std::shared_ptr<CArchiveConnection> m_connection;
    // Hosts whose plain HTTP the user allowed (asked once each).
    std::set<std::string> m_plainHttpAllowed;
    std::map<std::string, std::vector<CArchiveSeries>> m_series;
    std::vector<CArchiveStudy> m_studies;
    // Answers of an older generation are dropped.
    int m_generation = 0;
    int m_pending = 0;
    std::list<std::jthread> m_workers; // last: stopped and joined first
};
