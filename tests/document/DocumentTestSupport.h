#pragma once
// A series document over a test medium, with a recording user interface and a view
// that records what it is told.

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "dcm/CDicomImage.h"
#include "display/CPixraDoc.h"
#include "tests/document/SeriesFixtures.h"
#include "tests/support/CRecordingUiServices.h"

namespace documenttest {

class CRecordingView final : public CDocumentView {
public:
    void OnUpdate(CDocumentView* sender, UpdateHint hint) override {
        senders.push_back(sender);
        hints.push_back(hint);
    }
    int Count(UpdateHint hint) const {
        int n = 0;
        for (UpdateHint h : hints)
            n += h == hint;
        return n;
    }
    std::vector<CDocumentView*> senders;
    std::vector<UpdateHint> hints;
};

// Counts the loader's notifications, as the user-interface thread's queue would.
class CNotifications {
public:
    std::function<void()> Notifier() {
        return [this] {
            {
                const std::lock_guard lock(m_mutex);
                ++m_count;
            }
            m_changed.notify_all();
        };
    }
    int Count() const {
        const std::lock_guard lock(m_mutex);
        return m_count;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_count = 0;
};

// Counts the reads of each file through the loader's read, whichever thread reads and
// however the path is spelled.
class CReadCounter {
public:
    CSeriesLoaderOptions Options() {
        CSeriesLoaderOptions options;
        options.beforeRead = [this](const std::string& path) {
            std::error_code error;
            auto file = std::filesystem::weakly_canonical(path, error);
            const std::lock_guard lock(m_mutex);
            ++m_reads[error ? std::filesystem::path(path) : file];
            ++m_total;
        };
        return options;
    }
    int Reads(const std::filesystem::path& path) const {
        std::error_code error;
        auto file = std::filesystem::weakly_canonical(path, error);
        const std::lock_guard lock(m_mutex);
        const auto found = m_reads.find(error ? path : file);
        return found == m_reads.end() ? 0 : found->second;
    }
    int Total() const {
        const std::lock_guard lock(m_mutex);
        return m_total;
    }

private:
    mutable std::mutex m_mutex;
    std::map<std::filesystem::path, int> m_reads;
    int m_total = 0;
};

// The image numbers of the series in display order.
inline std::vector<int> ImageNumbers(const CPixraDoc& doc) {
    std::vector<int> numbers;
    for (const auto& entry : doc.images())
        numbers.push_back(entry->image().GetImageNumber());
    return numbers;
}

} // namespace documenttest
