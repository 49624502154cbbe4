#pragma once
// Where the series loader gets its files when they are not all there at the start: files
// retrieved from an archive arrive one by one while the first ones are shown already. The
// loader asks for the next file on its worker and waits until it has come.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

class ISeriesFileSource {
public:
    virtual ~ISeriesFileSource() = default;
    // The next file of the series, once it has arrived; none when no more will come (all
    // have, the source failed, or `stop` was requested).
    virtual std::optional<std::string> Next(std::stop_token stop) = 0;
    // How many files the series is expected to have; 0 when not known.
    virtual std::size_t Expected() const = 0;
    // Why the source ended before its series was whole; empty when it did not.
    virtual std::string Failure() const = 0;
};

// Files handed over by a producer thread (a retrieval), taken by the loader in that order.
class CArrivingFiles : public ISeriesFileSource {
public:
    explicit CArrivingFiles(std::size_t expected = 0) : m_expected(expected) {}

    void Push(std::string path);
    // No more files come; `failure` says why when the series is not whole.
    void Close(std::string failure = {});
    void SetExpected(std::size_t expected);

    std::optional<std::string> Next(std::stop_token stop) override;
    std::size_t Expected() const override;
    std::string Failure() const override;

private:
    mutable std::mutex m_mutex;
    std::condition_variable_any m_changed;
    std::deque<std::string> m_files;
    std::size_t m_expected = 0;
    bool m_closed = false;
    std::string m_failure;
};
