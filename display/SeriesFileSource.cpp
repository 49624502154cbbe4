/*
 * A producer thread hands file paths to the loader through a queue guarded by one mutex. Push and
 * Close change the state under the lock and wake every waiter once the lock is released. Next
 * blocks until a file is queued, the source is closed, or `stop` is requested, and then hands
 * files out in the order they were pushed.
 */
#include "display/SeriesFileSource.h"

void CArrivingFiles::Push(std::string path) {
    {
        const std::lock_guard lock(m_mutex);
        m_files.push_back(std::move(path));
    }
    m_changed.notify_all();
}

void CArrivingFiles::Close(std::string failure) {
    {
        const std::lock_guard lock(m_mutex);
        m_closed = true;
        m_failure = std::move(failure);
    }
    m_changed.notify_all();
}

void CArrivingFiles::SetExpected(std::size_t expected) {
    const std::lock_guard lock(m_mutex);
    m_expected = expected;
}

std::optional<std::string> CArrivingFiles::Next(std::stop_token stop) {
    std::unique_lock lock(m_mutex);
    // The stop token wakes the wait, so cancelling never waits for the network.
    m_changed.wait(lock, stop, [&] { return !m_files.empty() || m_closed; });
    // Files still queued after Close are handed out one by one before none is returned. A stop
    // request returns none at once, even with files waiting.
    if (stop.stop_requested() || m_files.empty())
        return std::nullopt;
    std::string next = std::move(m_files.front());
    m_files.pop_front();
    return next;
}

std::size_t CArrivingFiles::Expected() const {
    const std::lock_guard lock(m_mutex);
    return m_expected;
}

std::string CArrivingFiles::Failure() const {
    const std::lock_guard lock(m_mutex);
    return m_failure;
}
