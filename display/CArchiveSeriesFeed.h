#pragma once
// The files of an archive's series for the series loader: from the cache when the series
// arrived whole before, else retrieved on a thread of its own into the cache folder, each
// file handed over as soon as it has arrived. Destroying the feed cancels the retrieval.

#include <memory>
#include <string>
#include <thread>

#include "catalogue/CArchiveCache.h"
#include "catalogue/CDicomWebArchive.h"
#include "display/SeriesFileSource.h"

class CArchiveSeriesFeed final : public ISeriesFileSource {
public:
    // `archive` must outlive the feed. `expected`: the archive's instance count, 0 unknown.
    CArchiveSeriesFeed(const CDicomWebArchive& archive, const CArchiveCache& cache, std::string studyUid,
                       std::string seriesUid, std::size_t expected);
    ~CArchiveSeriesFeed() override;

    std::optional<std::string> Next(std::stop_token stop) override { return m_files.Next(stop); }
    std::size_t Expected() const override { return m_files.Expected(); }
    std::string Failure() const override { return m_files.Failure(); }
    // Whether the series came from the cache, without the network.
    bool FromCache() const { return m_fromCache; }

private:
    CArrivingFiles m_files;
    bool m_fromCache = false;
    std::jthread m_retrieval; // last: joined first
};
