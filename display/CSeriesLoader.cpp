/*
 * Loads a series in the background: a worker thread reads and parses each listed or
 * source-supplied file, and Queue splits each file into one task per frame, numbered by a running
 * counter. Frame samples are read on the worker itself with one thread, or by decoder threads
 * pulling from m_tasks. Complete reorders finished frames through m_readyFrames so they reach
 * m_waiting in counter order, whatever order decoders finish in. The owner drains m_waiting with
 * Take and blocks with WaitForMore; everything shared is guarded by m_mutex, with m_taskQueued
 * waking decoders and m_changed waking waiters.
 */
#include "display/CSeriesLoader.h"

#include <algorithm>
#include <filesystem>
#include <thread>

#include "dcm/CDicomDictionary.h"
#include "dcm/CDicomException.h"
#include "dcm/CDicomImage.h"
#include "dcm/CDicomStream.h"

namespace {

// Without a size there is nothing to show: such a file is skipped like one that
// cannot be read.
bool HasSize(const dcm::CDicomImage& image) {
    // Only CDicomException is caught here; anything else thrown reaches the catch in Run.
    try {
        (void)image.GetRows();
        (void)image.GetColumns();
        return true;
    } catch (const dcm::CDicomException&) {
        return false;
    }
}

// The same file under another spelling ("./IM1", a link) is the same file.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    // A lexical match avoids the disk; otherwise equivalent reports through an error_code, so a
    // missing path gives false instead of throwing.
    if (a.lexically_normal() == b.lexically_normal())
        return true;
    std::error_code error;
    return std::filesystem::equivalent(a, b, error);
}

} // namespace

namespace {

// Zero or less asks for one per core, and since hardware_concurrency may answer 0, the result is
// at least 1.
int ThreadsFor(int asked) {
    if (asked > 0)
        return asked;
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace

CSeriesLoader::CSeriesLoader(std::vector<std::string> seriesFiles, std::vector<std::string> referencedFiles,
                             std::function<void()> ready, CSeriesLoaderOptions options, CParsedFile parsed)
    : m_seriesFiles(std::move(seriesFiles)), m_referencedFiles(std::move(referencedFiles)),
      m_ready(std::move(ready)), m_options(std::move(options)), m_parsed(std::move(parsed)),
      m_threads(ThreadsFor(m_options.decodeThreads)) {
    // Start runs in the body, after every member is built.
    Start();
}

CSeriesLoader::CSeriesLoader(std::shared_ptr<ISeriesFileSource> source, std::function<void()> ready,
                             CSeriesLoaderOptions options)
    : m_source(std::move(source)), m_ready(std::move(ready)), m_options(std::move(options)),
      m_threads(ThreadsFor(m_options.decodeThreads)) {
    Start();
}

void CSeriesLoader::Start() {
    // With one thread the reading thread decodes as it goes.
    if (m_threads > 1)
        for (int i = 0; i < m_threads; ++i)
            m_decoders.emplace_back([this](std::stop_token stop) { Decode(stop); });
    // The worker starts after the decoders exist, so frames it queues always have threads to take
    // them.
    m_worker = std::jthread([this](std::stop_token stop) { Run(stop); });
}

CSeriesLoader::~CSeriesLoader() {
    // Cancel's stops and notifications wake threads blocked on the condition variables, so the
    // joins below do not wait forever.
    Cancel();
    if (m_worker.joinable())
        m_worker.join();
    for (auto& decoder : m_decoders)
        if (decoder.joinable())
            decoder.join();
}

void CSeriesLoader::Cancel() {
    m_worker.request_stop();
    for (auto& decoder : m_decoders)
        decoder.request_stop();
    {
        const std::lock_guard lock(m_mutex);
        // Clearing the queue drops frames not yet read, so woken decoders find it empty and
        // return.
        m_tasks.clear();
    }
    m_taskQueued.notify_all();
    m_changed.notify_all();
}

std::shared_ptr<dcm::CFileBuffer> CSeriesLoader::ReadFile(const std::string& path, std::stop_token stop,
                                                          const CSeriesLoaderOptions& options,
                                                          FileReadFailure* failure) {
    const auto fail = [&](FileReadFailure why) -> std::shared_ptr<dcm::CFileBuffer> {
        if (failure)
            *failure = why;
        return nullptr;
    };
    // Failure starts as None, so a success or a stopped read leaves None; a stop returns null
    // without a reason.
    if (failure)
        *failure = FileReadFailure::None;
    if (options.beforeRead)
        options.beforeRead(path);
    const CFileReader plain;
    // Without a reader option, a local default reader is used.
    const CFileReader& reader = options.reader ? *options.reader : plain;
    const auto size = reader.SizeOf(path);
    if (!size)
        return fail(FileReadFailure::CannotOpen);
    auto buffer = std::make_shared<dcm::CFileBuffer>(static_cast<std::size_t>(*size));
    // At least 4096 bytes per chunk, so chunkBytes 0 still makes progress; a 10000-byte file with
    // chunk 4096 is read as 4096, 4096 and 1808.
    const std::size_t chunk = std::max<std::size_t>(options.chunkBytes, 4096);
    std::size_t got = 0;
    while (got < buffer->Size()) {
        // Stop is checked before each chunk, so a cancel waits at most one chunk.
        if (stop.stop_requested())
            return nullptr;
        const std::size_t want = std::min(chunk, buffer->Size() - got);
        const auto read = reader.ReadAt(path, got, {buffer->MutableBytes() + got, want});
        if (!read)
            return fail(FileReadFailure::CannotRead);
        got += *read;
        if (options.afterChunk)
            options.afterChunk(got);
        // Shorter than it was when the read began: what was read is no longer that file.
        if (*read < want)
            return fail(FileReadFailure::Shrank);
    }
    return buffer;
}

std::unique_ptr<dcm::CDicomImage> CSeriesLoader::ParseFile(const std::string& path, std::stop_token stop,
                                                           const CSeriesLoaderOptions& options,
                                                           FileReadFailure* failure) {
    auto buffer = ReadFile(path, stop, options, failure);
    if (!buffer)
        return nullptr;
    auto image = std::make_unique<dcm::CDicomImage>();
    // A parse failure gives null with failure left None: the file was read but is no image.
    if (!image->LoadBuffer(std::move(buffer), dcm::BuiltinDictionary()))
        return nullptr;
    return image;
}

std::unique_ptr<dcm::CDicomImage> CSeriesLoader::LoadOne(const std::string& path, std::stop_token stop,
                                                         FileReadFailure& failure) const {
    auto image = ParseFile(path, stop, m_options, &failure);
    // An image without Rows or Columns is dropped as if unreadable.
    return image && HasSize(*image) ? std::move(image) : nullptr;
}

std::unique_ptr<dcm::CDicomImage> CSeriesLoader::TakeParsed() {
    // The image is moved out, so it is handed over at most once.
    auto image = std::move(m_parsed.image);
    return image && HasSize(*image) ? std::move(image) : nullptr;
}

void CSeriesLoader::ReadFrame(CLoadedFile& file) const {
    try {
        if (m_options.beforeFrame)
            m_options.beforeFrame(file.index, file.referenced, file.frame);
        file.pixels = ReadFramePixels(*file.image, file.frame);
    } catch (...) {
        // No memory for a huge frame, say: the frame cannot be read, nothing more.
        file.pixels = CFramePixels{};
    }
}

void CSeriesLoader::Queue(CLoadedFile file, std::stop_token stop) {
    // A file reporting zero frames still gives one task, and a failed file gives one task without
    // an image, so its failure is handed over in order.
    const int frames = file.image ? std::max(file.image->GetNumberOfFrames(), 1) : 1;
    if (file.image)
        PrepareConcurrentReads(*file.image);
    for (int frame = 0; frame < frames && !stop.stop_requested(); ++frame) {
        CTask task;
        task.file.index = file.index;
        task.file.referenced = file.referenced;
        task.file.image = file.image;
        task.file.frame = frame;
        task.file.frames = frames;
        task.file.readFailure = file.readFailure;
        task.file.failedPath = file.failedPath;
        {
            const std::lock_guard lock(m_mutex);
            // Only the worker calls Queue, so order numbers follow list order, then frame order.
            task.order = m_issued++;
        }
        if (!task.file.image) {
            // Without an image there is nothing to read, so the task completes at once.
            Complete(std::move(task));
        } else if (m_threads == 1) {
            ReadFrame(task.file);
            Complete(std::move(task));
        } else {
            {
                const std::lock_guard lock(m_mutex);
                m_tasks.push_back(std::move(task));
            }
            m_taskQueued.notify_one();
        }
    }
}

void CSeriesLoader::Decode(std::stop_token stop) {
    for (;;) {
        CTask task;
        {
            std::unique_lock lock(m_mutex);
            m_taskQueued.wait(lock,
                              [&] { return stop.stop_requested() || !m_tasks.empty() || m_readingDone; });
            if (stop.stop_requested() || m_tasks.empty())
                return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        ReadFrame(task.file);
        // A stopped decoder drops the frame it just read rather than handing it over.
        if (stop.stop_requested())
            return;
        Complete(std::move(task));
    }
}

void CSeriesLoader::Complete(CTask task) {
    bool wasEmpty = false;
    bool handed = false;
    {
        const std::lock_guard lock(m_mutex);
        m_readyFrames.emplace(task.order, std::move(task.file));
        // Taken before any push, so ready fires only when the queue goes from empty to non-empty.
        wasEmpty = m_waiting.empty();
        // Frames move to m_waiting while the next expected order is present: with orders 0 to 2
        // and 2 finishing first, it waits in the map; 0 is then handed alone, and when 1 arrives,
        // 1 and 2 follow.
        for (auto next = m_readyFrames.find(m_handed); next != m_readyFrames.end();
             next = m_readyFrames.find(m_handed)) {
            // m_done counts files, so it grows only with a file's last frame.
            if (next->second.frame + 1 >= next->second.frames)
                ++m_done; // the file's last frame
            m_waiting.push_back(std::move(next->second));
            m_readyFrames.erase(next);
            ++m_handed;
            handed = true;
        }
    }
    if (!handed)
        return;
    m_changed.notify_all();
    // m_ready is called after the lock is released.
    if (wasEmpty && m_ready)
        m_ready();
}

void CSeriesLoader::Run(std::stop_token stop) {
    // `first`: the list position of the first of `files`.
    const auto readList = [&](const std::vector<std::string>& files, bool referenced, std::size_t first) {
        for (std::size_t i = 0; i < files.size() && !stop.stop_requested(); ++i) {
            CLoadedFile loaded;
            // Index counts within its own list, so referenced files restart at 0.
            loaded.index = first + i;
            loaded.referenced = referenced;
            try {
                // The parsed image replaces only a series file, and only until it is taken.
                if (!referenced && m_parsed.image && SameFile(files[i], m_parsed.path))
                    loaded.image = TakeParsed();
                else
                    loaded.image = LoadOne(files[i], stop, loaded.readFailure);
            } catch (...) {
                // Whatever one file throws (no memory for a huge listed file, say) makes
                // it a file that cannot be read; nothing may leave the worker.
                loaded.image.reset();
                loaded.readFailure = FileReadFailure::CannotRead;
            }
            // On a stop the file is dropped without being queued.
            if (stop.stop_requested())
                return;
            if (loaded.readFailure != FileReadFailure::None)
                loaded.failedPath = files[i];
            Queue(std::move(loaded), stop);
        }
    };
    if (m_source) {
        // With a source, i is each arriving file's position, and a Next that gives none ends the
        // series.
        for (std::size_t i = 0; !stop.stop_requested(); ++i) {
            auto path = m_source->Next(stop);
            if (!path)
                break;
            {
                const std::lock_guard lock(m_mutex);
                // m_arrived feeds the total in Progress.
                ++m_arrived;
            }
            readList({*path}, false, i);
        }
    } else {
        readList(m_seriesFiles, false, 0);
        m_parsed.image.reset(); // not in the series list after all
        readList(m_referencedFiles, true, 0);
    }
    {
        // The decoding threads finish the frames queued, then stop.
        std::unique_lock lock(m_mutex);
        m_readingDone = true;
        m_taskQueued.notify_all();
        // Waits until every issued frame is handed, so m_finished is set only after the last frame
        // is in m_waiting.
        m_changed.wait(lock, [&] { return stop.stop_requested() || m_handed == m_issued; });
        if (stop.stop_requested())
            return;
        m_finished = true;
    }
    m_changed.notify_all();
    // The final ready call comes whether or not frames are still waiting.
    if (m_ready)
        m_ready();
}

std::vector<CLoadedFile> CSeriesLoader::Take(std::size_t max) {
    std::vector<CLoadedFile> taken;
    const std::lock_guard lock(m_mutex);
    // Moves up to max frames from the front; the default max takes them all.
    while (!m_waiting.empty() && taken.size() < max) {
        taken.push_back(std::move(m_waiting.front()));
        m_waiting.pop_front();
    }
    return taken;
}

void CSeriesLoader::WaitForMore() {
    std::unique_lock lock(m_mutex);
    // Returns at once when frames already wait or loading has finished.
    m_changed.wait(lock, [&] { return !m_waiting.empty() || m_finished; });
}

bool CSeriesLoader::IsFinished() const {
    const std::lock_guard lock(m_mutex);
    return m_finished;
}

bool CSeriesLoader::HasWaiting() const {
    const std::lock_guard lock(m_mutex);
    return !m_waiting.empty();
}

CLoadProgress CSeriesLoader::Progress() const {
    const std::lock_guard lock(m_mutex);
    // The total is the largest of the source's expectation, the files arrived and the files done,
    // so done never exceeds total.
    if (m_source)
        return {m_done, std::max({m_source->Expected(), m_arrived, m_done})};
    return {m_done, m_seriesFiles.size() + m_referencedFiles.size()};
}
