/*
 * Runs archive queries off the window's thread and shows their answers in the tree. Search and
 * ExpandStudy each start a jthread that calls the archive with a stop token and posts its result
 * back to this object as a queued call. A generation counter voids answers from before the latest
 * Search or Cancel, and m_pending counts outstanding workers and drives the bar's busy state.
 * Finished releases the workers once none is pending. Opening a series wraps the current shared
 * connection in a feed, so the connection outlives a later Refresh or reconnect.
 */
#include "app/CArchiveSession.h"

#include <QTreeWidgetItem>
#include <QUrl>

#include "app/browser/CArchiveSearchBar.h"
#include "app/browser/CDicomDirTreeCtrl.h"
#include "app/browser/LocaleDateTime.h"
#include "catalogue/CArchiveCache.h"
#include "catalogue/CDicomWebArchive.h"
#include "dicomweb/CQtArchiveHttp.h"
#include "display/CArchiveSeriesFeed.h"
#include "display/UiServices.h"

// One archive as the session uses it; shared with the workers and the series it opened.
struct CArchiveConnection {
    // Members are destroyed in reverse order, so the archive, which holds a reference to http,
    // goes before it.
    std::unique_ptr<CQtArchiveHttp> http;
    std::unique_ptr<CDicomWebArchive> archive;
    std::unique_ptr<CArchiveCache> cache;
};

namespace {

// The feed keeps the connection it reads through alive.
class CHeldFeed final : public ISeriesFileSource {
public:
    // m_connection is declared before m_feed, so it is set first; the feed's references to the
    // archive and cache come from a live connection and stay valid until after the feed is
    // destroyed.
    CHeldFeed(std::shared_ptr<CArchiveConnection> connection, const std::string& study,
              const std::string& series, std::size_t expected)
        : m_connection(std::move(connection)),
          m_feed(*m_connection->archive, *m_connection->cache, study, series, expected) {}
    std::optional<std::string> Next(std::stop_token stop) override { return m_feed.Next(stop); }
    std::size_t Expected() const override { return m_feed.Expected(); }
    std::string Failure() const override { return m_feed.Failure(); }

private:
    std::shared_ptr<CArchiveConnection> m_connection;
    CArchiveSeriesFeed m_feed;
};

// Adapts FormatDateTimeLocale to the formatter ArchiveCatalogue takes for its date labels.
DateTimeFormatter Formatter() {
    return [](const dcm::AutomationDate& dateTime) { return FormatDateTimeLocale(dateTime); };
}

} // namespace

// The constructor wires bar and tree signals to this session, then Refresh fills the bar's archive
// list.
CArchiveSession::CArchiveSession(CDicomDirTreeCtrl& tree, CArchiveSearchBar& bar, UiServices& ui,
                                 OpenSeries openSeries, ShowStatus showStatus)
    : m_tree(tree), m_bar(bar), m_ui(ui), m_openSeries(std::move(openSeries)),
      m_showStatus(std::move(showStatus)) {
    connect(&m_bar, &CArchiveSearchBar::searchRequested, this, &CArchiveSession::Search);
    connect(&m_bar, &CArchiveSearchBar::cancelRequested, this, &CArchiveSession::Cancel);
    connect(&m_tree, &QTreeWidget::itemExpanded, this, &CArchiveSession::ExpandStudy);
    m_tree.SetOpenArchiveSeries([this](QTreeWidgetItem* row) { OpenSeriesRow(row); });
    Refresh();
}

// Each worker is asked to stop, then clearing the list destroys each jthread, which joins it; the
// destructor therefore waits until every worker lambda has returned.
CArchiveSession::~CArchiveSession() {
    for (auto& worker : m_workers)
        worker.request_stop();
    m_workers.clear();
}

// Dropping the connection makes the next Search connect with the reloaded settings. Workers and
// open feeds keep their own shared copies.
void CArchiveSession::Refresh() {
    m_archives = CArchiveSettings::Load();
    QStringList names;
    for (const auto& archive : m_archives)
        names.push_back(archive.name);
    m_bar.SetArchives(names);
    m_connection.reset();
}

std::shared_ptr<CArchiveConnection> CArchiveSession::Connect(QString& error) {
    const int index = m_bar.ArchiveIndex();
    // A negative index covers a bar with no selection, including an empty archive list.
    if (index < 0 || index >= m_archives.size()) {
        error = tr("No archive is set up: see File > Archives.");
        return nullptr;
    }
    const CArchiveSetting& setting = m_archives[index];
    const auto credentials = CArchiveSettings::Credentials(setting, error);
    if (!credentials)
        return nullptr;
    // Plain HTTP to another machine is asked here, on the window's thread, once per host.
    const QUrl url(setting.baseUrl);
    const std::string host = url.host().toStdString();
    // The question is asked only for plain HTTP to a non-loopback host not already allowed in this
    // session. A "No" leaves the host off the list, so it is asked again next time.
    if (url.scheme().toLower() == QLatin1String("http") && !CQtArchiveHttp::IsLoopbackHost(url.host()) &&
        m_plainHttpAllowed.count(host) == 0) {
        const std::string question =
            "The archive \"" + setting.name.toStdString() + "\" at " + host +
            " uses plain HTTP: names, images and the password travel unencrypted. Use it?";
        if (m_ui.ShowMessage(question, MessageIcon::Warning, MessageButtons::YesNo) != MessageResult::Yes) {
            error = tr("Plain HTTP to %1 was not allowed.").arg(url.host());
            return nullptr;
        }
        m_plainHttpAllowed.insert(host);
    }
    const auto root = CArchiveCache::DefaultRoot();
    auto connection = std::make_shared<CArchiveConnection>();
    // The predicate gets a copy of the set taken now, so it never reads the member from another
    // thread. Hosts allowed later do not reach this connection.
    const std::set<std::string> allowed = m_plainHttpAllowed;
    connection->http =
        std::make_unique<CQtArchiveHttp>(setting.baseUrl.toStdString(), *credentials,
                                         [allowed](const std::string& h) { return allowed.count(h) > 0; });
    connection->archive =
        std::make_unique<CDicomWebArchive>(setting.baseUrl.toStdString(), *connection->http);
    // Without a default root, the cache goes to a "pixra-archive" folder in the system temp
    // directory.
    connection->cache = std::make_unique<CArchiveCache>(
        root.value_or(std::filesystem::temp_directory_path() / "pixra-archive"), CArchiveCache::kDefaultCap);
    return connection;
}

void CArchiveSession::Search() {
    // Cancel first voids any search still running. A failed connect reports its error and still
    // emits answered, with no worker started.
    Cancel();
    QString error;
    m_connection = Connect(error);
    if (!m_connection) {
        m_showStatus(error);
        emit answered();
        return;
    }
    // For example, the first search carries 1. A later Search or Cancel raises the counter to 2,
    // so an answer still carrying 1 is dropped after Finished has counted it.
    const int generation = ++m_generation;
    ++m_pending;
    m_bar.SetBusy(true);
    m_showStatus(tr("Searching the archive..."));
    m_workers.emplace_back(
        [this, generation, connection = m_connection, query = m_bar.Query()](std::stop_token stop) {
            std::vector<CArchiveStudy> studies;
            std::string why;
            const bool ok = connection->archive->SearchStudies(query, studies, why, stop);
            // A stopped worker posts nothing; Cancel has already taken it off the pending count.
            if (stop.stop_requested())
                return;
            QMetaObject::invokeMethod(
                this,
                [this, generation, ok, studies = std::move(studies), why]() mutable {
                    // Finished runs before the generation test, so even a voided answer lowers the
                    // pending count.
                    Finished();
                    if (generation != m_generation)
                        return;
                    if (!ok) {
                        m_showStatus(QString::fromStdString(why));
                        m_tree.clear();
                        m_tree.SetEmptyText(QString::fromStdString(why));
                    } else {
                        ShowStudies(std::move(studies));
                    }
                    emit answered();
                },
                Qt::QueuedConnection);
        });
}

void CArchiveSession::Cancel() {
    // With nothing pending there is nothing to void, and no "cancelled" status is shown.
    if (m_pending == 0)
        return;
    // Raising the generation also voids answers already queued. The threads stay in m_workers
    // until Finished or the destructor clears them.
    ++m_generation;
    for (auto& worker : m_workers)
        worker.request_stop();
    m_pending = 0;
    m_bar.SetBusy(false);
    m_showStatus(tr("Search cancelled."));
}

void CArchiveSession::Finished() {
    // The guard matters because Cancel may already have set the count to zero. With two workers,
    // the first answer leaves 1 and the bar stays busy; the second reaches 0 and releases both.
    if (m_pending > 0)
        --m_pending;
    m_bar.SetBusy(m_pending > 0);
    // Every worker has answered (or was stopped): they are at their end and are let go.
    if (m_pending == 0)
        m_workers.clear();
}

// A new result replaces the studies and discards every series fetched for the previous result.
void CArchiveSession::ShowStudies(std::vector<CArchiveStudy> studies) {
    m_studies = std::move(studies);
    m_series.clear();
    m_tree.clear();
    m_tree.SetEmptyText(tr("No study matches."));
    for (const auto& patient : ArchiveCatalogue(m_studies, {}, Formatter())) {
        QTreeWidgetItem* patientRow = m_tree.AddRow(nullptr, CDicomDirTreeCtrl::kPatientNode, patient.name);
        for (const auto& study : patient.studies) {
            QTreeWidgetItem* studyRow = m_tree.AddRow(patientRow, CDicomDirTreeCtrl::kStudyNode, study.label);
            studyRow->setData(0, CDicomDirTreeCtrl::kArchiveStudyRole,
                              QString::fromStdString(study.record.studyUid));
            // Its series are asked for when it is expanded.
            studyRow->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        }
    }
    m_showStatus(m_studies.size() == 1 ? tr("1 study found.") : tr("%1 studies found.").arg(m_studies.size()));
}

void CArchiveSession::ExpandStudy(QTreeWidgetItem* row) {
    const QVariant uid = row ? row->data(0, CDicomDirTreeCtrl::kArchiveStudyRole) : QVariant();
    // Returns when the row carries no study UID, already has children, there is no connection, or
    // its series were already asked for.
    if (!uid.isValid() || row->childCount() > 0 || !m_connection || row->data(0, Qt::UserRole + 10).toBool())
        return;
    // The flag is set before the worker starts, so expanding again while the query runs does not
    // ask twice.
    row->setData(0, Qt::UserRole + 10, true); // asked
    const std::string studyUid = uid.toString().toStdString();
    // The current generation is reused, not raised, so expanding a study does not void a running
    // search; a later Search or Cancel still voids this answer.
    const int generation = m_generation;
    ++m_pending;
    m_bar.SetBusy(true);
    m_showStatus(tr("Asking the archive for the series..."));
    m_workers.emplace_back([this, generation, studyUid, connection = m_connection](std::stop_token stop) {
        std::vector<CArchiveSeries> series;
        std::string why;
        const bool ok = connection->archive->SearchSeries(studyUid, series, why, stop);
        if (stop.stop_requested())
            return;
        QMetaObject::invokeMethod(
            this,
            [this, generation, studyUid, ok, series = std::move(series), why]() mutable {
                Finished();
                if (generation != m_generation)
                    return;
                if (!ok) {
                    m_showStatus(QString::fromStdString(why));
                    emit answered();
                    return;
                }
                // Stored under the study UID so that ArchiveCatalogue can place the series under
                // that study.
                m_series[studyUid] = std::move(series);
                // The rows are found again by UID: the tree may have changed meanwhile.
                for (const auto& patient : ArchiveCatalogue(m_studies, m_series, Formatter()))
                    for (const auto& study : patient.studies) {
                        if (study.record.studyUid != studyUid)
                            continue;
                        // The wildcard with recursion collects every row. Only childless study
                        // rows with this UID are filled, so a row that already has series is not
                        // filled twice.
                        const auto rows =
                            m_tree.findItems(QStringLiteral("*"), Qt::MatchWildcard | Qt::MatchRecursive);
                        for (QTreeWidgetItem* studyRow : rows) {
                            if (studyRow->type() != CDicomDirTreeCtrl::kStudyNode ||
                                studyRow->childCount() > 0 ||
                                studyRow->data(0, CDicomDirTreeCtrl::kArchiveStudyRole)
                                        .toString()
                                        .toStdString() != studyUid)
                                continue;
                            for (const auto& entry : study.series) {
                                // A series whose record says 24 instances gets " (24)" after its
                                // label; an unknown count leaves the label bare.
                                const std::string label =
                                    entry.record.instanceCount
                                        ? entry.label + " (" + std::to_string(*entry.record.instanceCount) +
                                              ")"
                                        : entry.label;
                                QTreeWidgetItem* seriesRow =
                                    m_tree.AddRow(studyRow, CDicomDirTreeCtrl::kSeriesNode, label);
                                seriesRow->setData(0, CDicomDirTreeCtrl::kArchiveSeriesRole,
                                                   QString::fromStdString(entry.record.seriesUid));
                                seriesRow->setData(0, CDicomDirTreeCtrl::kArchiveStudyRole,
                                                   QString::fromStdString(studyUid));
                                // The count, or 0 when unknown, is kept on the row for
                                // OpenSeriesRow to pass on as the expected file count.
                                seriesRow->setData(0, Qt::UserRole + 11,
                                                   entry.record.instanceCount.value_or(0));
                            }
                            // Now that the series are known, a study with none loses its expand
                            // arrow.
                            studyRow->setChildIndicatorPolicy(
                                QTreeWidgetItem::DontShowIndicatorWhenChildless);
                        }
                    }
                m_showStatus(QString());
                emit answered();
            },
            Qt::QueuedConnection);
    });
}

void CArchiveSession::OpenSeriesRow(QTreeWidgetItem* row) {
    if (!m_connection || !m_openSeries)
        return;
    const std::string study = row->data(0, CDicomDirTreeCtrl::kArchiveStudyRole).toString().toStdString();
    const std::string series = row->data(0, CDicomDirTreeCtrl::kArchiveSeriesRole).toString().toStdString();
    // Clamps the stored count to at least 0 before the unsigned cast; a row without the count
    // reads as 0.
    const auto expected = static_cast<std::size_t>(std::max(0, row->data(0, Qt::UserRole + 11).toInt()));
    // The feed shares the session's current connection, so it keeps working after Refresh drops
    // m_connection.
    m_openSeries(std::make_shared<CHeldFeed>(m_connection, study, series, expected));
}
