#pragma once
// Reads and parses the files of a series on a worker thread, in the order of the file
// lists (the series, then the images it references), reads the samples of every frame
// (decoding compressed ones) on decoding threads, and hands each frame over through a
// locked queue in list and frame order. With one thread the reading thread decodes
// too; with more, the frames of a file and the files decode side by side, at most one
// decoder at work per thread. Nothing here touches a display state or the user: the
// owner takes the frames on its own thread (the user-interface thread) and builds the
// states there. Destroying the loader cancels it and waits for its threads, which stop
// between files, frames and the chunks of a file. The file the user opened was parsed
// before the series was known; the loader takes that image as it is rather than
// reading the file a second time.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/CFileReader.h"
#include "display/SeriesFileSource.h"
#include "pixels/ReadPixels.h"

namespace dcm {
class CDicomImage;
class CFileBuffer;
} // namespace dcm

// One frame of a file of the lists, read and parsed: the image (shared by the file's
// frames) with the frame's samples, or no image when the file could not be read or
// cannot be shown (no Rows or Columns).
struct CLoadedFile {
    std::size_t index = 0;   // position in its list
    bool referenced = false; // from the list of referenced images
    std::shared_ptr<dcm::CDicomImage> image;
    int frame = 0;  // from 0
    int frames = 1; // of the file
    std::optional<CFramePixels> pixels;
    // Why the file could not be read (it vanished, shrank or gave an I/O error), with its
    // path; None when it was read, also when it then proved no image.
    FileReadFailure readFailure = FileReadFailure::None;
    std::string failedPath;
};

struct CLoadProgress {
    std::size_t done = 0;
    std::size_t total = 0;
    bool operator==(const CLoadProgress&) const = default;
};

// A file parsed before its series was listed (the file the user opened).
struct CParsedFile {
    std::filesystem::path path;
    std::unique_ptr<dcm::CDicomImage> image;
};

// How files are read. Everything that reads a file of a series goes through ReadFile
// with these options: the opening of a file as well as the worker.
struct CSeriesLoaderOptions {
    // Reads the files; none: the files as they are. Shared by every thread that reads.
    std::shared_ptr<const CFileReader> reader;
    // Files are read in chunks of this size, so that cancelling does not wait for a
    // whole file from a slow disc.
    std::size_t chunkBytes = 256 * 1024;
    // Called by the reading thread after each chunk with the bytes of the file read so
    // far (a slow medium can be simulated with it).
    std::function<void(std::size_t bytesRead)> afterChunk;
    // Called by the reading thread with the path of each file it is about to read.
    std::function<void(const std::string& path)> beforeRead;
    // Threads that read frames: 0 for one per core.
    int decodeThreads = 0;
    // Called by the thread about to read (decode) a frame, with the file's list
    // position, whether it is from the referenced list, and the frame.
    std::function<void(std::size_t index, bool referenced, int frame)> beforeFrame;
};

class CSeriesLoader final {
public:
    // `ready` is called on the worker whenever images wait in a queue that was empty,
    // and once more when the worker has finished; it must only arrange for the owner
    // to take them (a queued call to the user-interface thread), never take them itself.
    // `parsed`, when it names a file of the series list, is handed over in that file's
    // place; the owner no longer touches its image.
    CSeriesLoader(std::vector<std::string> seriesFiles, std::vector<std::string> referencedFiles,
                  std::function<void()> ready, CSeriesLoaderOptions options = {}, CParsedFile parsed = {});
    // The same for a series whose files arrive while it loads (from an archive): each is
    // read as soon as the source hands it over, in that order; there is no referenced list.
    CSeriesLoader(std::shared_ptr<ISeriesFileSource> source, std::function<void()> ready,
                  CSeriesLoaderOptions options = {});
    ~CSeriesLoader();
    CSeriesLoader(const CSeriesLoader&) = delete;
    CSeriesLoader& operator=(const CSeriesLoader&) = delete;

    // Asks the worker to stop; it stops at the next file or chunk.
    void Cancel();
    // Up to `max` waiting files, in list order.
    std::vector<CLoadedFile> Take(std::size_t max = static_cast<std::size_t>(-1));
    // Blocks until a frame waits or the worker has finished.
    void WaitForMore();
    // The worker has read every file or was cancelled; files may still wait.
    bool IsFinished() const;
    bool HasWaiting() const;
    // Files of both lists read so far, of all.
    CLoadProgress Progress() const;

    // Reads a whole file in chunks, stopping early when asked; none when the file
    // cannot be opened or read (`failure` says why), or the read was stopped.
    static std::shared_ptr<dcm::CFileBuffer> ReadFile(const std::string& path, std::stop_token stop,
                                                      const CSeriesLoaderOptions& options,
                                                      FileReadFailure* failure = nullptr);
    // Reads a file as ReadFile does and parses it; none when it cannot be read or is
    // not DICOM (a file that breaks off after its meta group still parses).
    static std::unique_ptr<dcm::CDicomImage> ParseFile(const std::string& path, std::stop_token stop,
                                                       const CSeriesLoaderOptions& options,
                                                       FileReadFailure* failure = nullptr);

private:
    // One frame to read, with its place in the order of handing.
    struct CTask {
        std::size_t order = 0;
        CLoadedFile file;
    };

    void Start();
    void Run(std::stop_token stop);
    void Decode(std::stop_token stop);
    std::unique_ptr<dcm::CDicomImage> LoadOne(const std::string& path, std::stop_token stop,
                                              FileReadFailure& failure) const;
    // The parsed file's image as LoadOne would answer it.
    std::unique_ptr<dcm::CDicomImage> TakeParsed();
    // Queues the frames of one file (or the file that gives none).
    void Queue(CLoadedFile file, std::stop_token stop);
    // A frame is ready: hands it, with every frame ready after it, once those before it are.
    void Complete(CTask task);
    void ReadFrame(CLoadedFile& file) const;

    const std::vector<std::string> m_seriesFiles;
    const std::vector<std::string> m_referencedFiles;
    const std::shared_ptr<ISeriesFileSource> m_source;
    std::size_t m_arrived = 0; // files the source handed over
    const std::function<void()> m_ready;
    const CSeriesLoaderOptions m_options;
    // Taken by the worker only.
    CParsedFile m_parsed;

    const int m_threads;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<CLoadedFile> m_waiting;
    std::size_t m_done = 0;
    bool m_finished = false;
    // The frames waiting for a decoding thread, and those read before earlier ones.
    std::deque<CTask> m_tasks;
    std::condition_variable m_taskQueued;
    std::map<std::size_t, CLoadedFile> m_readyFrames;
    std::size_t m_issued = 0;
    std::size_t m_handed = 0;
    bool m_readingDone = false;
    // Last: the threads start once everything they use is built, and are joined first.
    std::vector<std::jthread> m_decoders;
    std::jthread m_worker;
};
