#pragma once
// Reads and parses the files of a series on a worker thread, in the order of the file
// lists (the series, then the images it references), and hands each parsed image over
// through a locked queue. The worker never touches a display state or the user: the
// owner takes the images on its own thread (the user-interface thread) and builds
// the states there. Destroying the loader cancels it and waits for the worker, which
// stops between files and between the chunks of a file.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace dcm {
class CDicomImage;
class CFileBuffer;
} // namespace dcm

// One file of the lists, read and parsed: the image, or none when the file could not
// be read or cannot be shown (no Rows or Columns).
struct CLoadedFile {
    std::size_t index = 0;   // position in its list
    bool referenced = false; // from the list of referenced images
    std::unique_ptr<dcm::CDicomImage> image;
};

struct CLoadProgress {
    std::size_t done = 0;
    std::size_t total = 0;
    bool operator==(const CLoadProgress&) const = default;
};

struct CSeriesLoaderOptions {
    // Files are read in chunks of this size, so that cancelling does not wait for a
    // whole file from a slow disc.
    std::size_t chunkBytes = 256 * 1024;
    // Called on the worker after each chunk with the bytes of the file read so far
    // (a slow medium can be simulated with it).
    std::function<void(std::size_t bytesRead)> afterChunk;
};

class CSeriesLoader final {
public:
    // `ready` is called on the worker whenever images wait in a queue that was empty,
    // and once more when the worker has finished; it must only arrange for the owner
    // to take them (a queued call to the user-interface thread), never take them itself.
    CSeriesLoader(std::vector<std::string> seriesFiles, std::vector<std::string> referencedFiles,
                  std::function<void()> ready, CSeriesLoaderOptions options = {});
    ~CSeriesLoader();
    CSeriesLoader(const CSeriesLoader&) = delete;
    CSeriesLoader& operator=(const CSeriesLoader&) = delete;

    // Asks the worker to stop; it stops at the next file or chunk.
    void Cancel();
    // Up to `max` waiting files, in list order.
    std::vector<CLoadedFile> Take(std::size_t max = static_cast<std::size_t>(-1));
    // Blocks until a file waits or the worker has finished.
    void WaitForMore();
    // The worker has read every file or was cancelled; files may still wait.
    bool IsFinished() const;
    bool HasWaiting() const;
    // Files of both lists read so far, of all.
    CLoadProgress Progress() const;

    // Reads a whole file in chunks, stopping early when asked; none when the file
    // cannot be opened or read, or the read was stopped.
    static std::shared_ptr<dcm::CFileBuffer> ReadFile(const std::string& path, std::stop_token stop,
                                                      const CSeriesLoaderOptions& options);

private:
    void Run(std::stop_token stop);
    CLoadedFile LoadOne(const std::string& path, std::size_t index, bool referenced,
                        std::stop_token stop) const;
    void Hand(CLoadedFile file);

    const std::vector<std::string> m_seriesFiles;
    const std::vector<std::string> m_referencedFiles;
    const std::function<void()> m_ready;
    const CSeriesLoaderOptions m_options;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<CLoadedFile> m_waiting;
    std::size_t m_done = 0;
    bool m_finished = false;
    // Last: the worker starts once everything it uses is built, and is joined first.
    std::jthread m_worker;
};
