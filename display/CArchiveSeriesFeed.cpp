/*
 * Supplies the paths of a series' files through m_files: all at once from a cached folder, or one
 * by one from a worker thread that retrieves the series into that folder.
 */
#include "display/CArchiveSeriesFeed.h"

CArchiveSeriesFeed::CArchiveSeriesFeed(const CDicomWebArchive& archive, const CArchiveCache& cache,
                                       std::string studyUid, std::string seriesUid, std::size_t expected)
    : m_files(expected) {
    // An invalid UID closes the feed with a failure before either UID reaches a cache path, and no
    // thread is started.
    if (!IsSafeUid(studyUid) || !IsSafeUid(seriesUid)) {
        m_files.Close("the study or series UID is not a UID");
        return;
    }
    const auto folder = cache.SeriesFolder(archive.BaseUrl(), studyUid, seriesUid);
    if (const auto cached = cache.CachedSeries(folder)) {
        m_fromCache = true;
        m_files.SetExpected(cached->size());
        for (const auto& file : *cached)
            m_files.Push(file.string());
        m_files.Close();
        return;
    }
    m_retrieval = std::jthread([this, &archive, &cache, folder, studyUid = std::move(studyUid),
                                seriesUid = std::move(seriesUid), expected](std::stop_token stop) {
        std::vector<std::filesystem::path> arrived;
        std::string error;
        const bool whole = archive.RetrieveSeries(
            studyUid, seriesUid, expected, folder,
            [&](const CRetrievedFile& file) {
                arrived.push_back(file.path);
                // A larger total from the archive raises the count, and once the series is whole
                // the count is set to the number of files that actually arrived.
                if (file.total > expected)
                    m_files.SetExpected(file.total);
                m_files.Push(file.path.string());
            },
            error, stop);
        // Only a whole series is marked complete and trimmed, so a cancelled or failed one is
        // retrieved again next time.
        if (whole) {
            m_files.SetExpected(arrived.size());
            (void)cache.MarkComplete(folder, arrived);
            cache.Trim(folder);
        }
        m_files.Close(whole ? std::string() : error);
    });
}

CArchiveSeriesFeed::~CArchiveSeriesFeed() {
    if (m_retrieval.joinable()) {
        m_retrieval.request_stop();
        m_retrieval.join();
    }
}
