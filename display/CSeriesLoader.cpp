#include "display/CSeriesLoader.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "dcm/CDicomDictionary.h"
#include "dcm/CDicomException.h"
#include "dcm/CDicomImage.h"
#include "dcm/CDicomStream.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Without a size there is nothing to show: such a file is skipped like one that
// cannot be read.
bool HasSize(const dcm::CDicomImage& image) {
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
    if (a.lexically_normal() == b.lexically_normal())
        return true;
    std::error_code error;
    return std::filesystem::equivalent(a, b, error);
}

} // namespace

CSeriesLoader::CSeriesLoader(std::vector<std::string> seriesFiles, std::vector<std::string> referencedFiles,
                             std::function<void()> ready, CSeriesLoaderOptions options, CParsedFile parsed)
    : m_seriesFiles(std::move(seriesFiles)), m_referencedFiles(std::move(referencedFiles)),
      m_ready(std::move(ready)), m_options(std::move(options)), m_parsed(std::move(parsed)),
      m_worker([this](std::stop_token stop) { Run(stop); }) {}

CSeriesLoader::~CSeriesLoader() {
    Cancel();
    if (m_worker.joinable())
        m_worker.join();
}

void CSeriesLoader::Cancel() {
    m_worker.request_stop();
}

std::shared_ptr<dcm::CFileBuffer> CSeriesLoader::ReadFile(const std::string& path, std::stop_token stop,
                                                          const CSeriesLoaderOptions& options) {
    if (options.beforeRead)
        options.beforeRead(path);
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error || std::filesystem::is_directory(path, error))
        return nullptr;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return nullptr;
    auto buffer = std::make_shared<dcm::CFileBuffer>(static_cast<std::size_t>(size));
    const std::size_t chunk = std::max<std::size_t>(options.chunkBytes, 4096);
    std::size_t got = 0;
    while (got < buffer->Size()) {
        if (stop.stop_requested())
            return nullptr;
        const std::size_t want = std::min(chunk, buffer->Size() - got);
        const std::size_t read = std::fread(buffer->MutableBytes() + got, 1, want, file.get());
        got += read;
        if (options.afterChunk)
            options.afterChunk(got);
        if (read < want)
            break; // the file shrank while being read: taken as far as it went
    }
    buffer->Shrink(got);
    return buffer;
}

std::unique_ptr<dcm::CDicomImage> CSeriesLoader::ParseFile(const std::string& path, std::stop_token stop,
                                                           const CSeriesLoaderOptions& options) {
    auto buffer = ReadFile(path, stop, options);
    if (!buffer)
        return nullptr;
    auto image = std::make_unique<dcm::CDicomImage>();
    if (!image->LoadBuffer(std::move(buffer), dcm::BuiltinDictionary()))
        return nullptr;
    return image;
}

CLoadedFile CSeriesLoader::LoadOne(const std::string& path, std::size_t index, bool referenced,
                                   std::stop_token stop) const {
    CLoadedFile loaded{index, referenced, nullptr};
    auto image = ParseFile(path, stop, m_options);
    if (image && HasSize(*image))
        loaded.image = std::move(image);
    return loaded;
}

std::unique_ptr<dcm::CDicomImage> CSeriesLoader::TakeParsed() {
    auto image = std::move(m_parsed.image);
    return image && HasSize(*image) ? std::move(image) : nullptr;
}

void CSeriesLoader::Hand(CLoadedFile file) {
    bool wasEmpty = false;
    {
        const std::lock_guard lock(m_mutex);
        wasEmpty = m_waiting.empty();
        m_waiting.push_back(std::move(file));
        ++m_done;
    }
    m_changed.notify_all();
    if (wasEmpty && m_ready)
        m_ready();
}

void CSeriesLoader::Run(std::stop_token stop) {
    const auto readList = [&](const std::vector<std::string>& files, bool referenced) {
        for (std::size_t i = 0; i < files.size() && !stop.stop_requested(); ++i) {
            CLoadedFile loaded{i, referenced, nullptr};
            try {
                if (!referenced && m_parsed.image && SameFile(files[i], m_parsed.path))
                    loaded.image = TakeParsed();
                else
                    loaded = LoadOne(files[i], i, referenced, stop);
            } catch (...) {
                // Whatever one file throws (no memory for a huge listed file, say) makes
                // it a file that cannot be read; nothing may leave the worker.
            }
            if (stop.stop_requested())
                return;
            Hand(std::move(loaded));
        }
    };
    readList(m_seriesFiles, false);
    m_parsed.image.reset(); // not in the series list after all
    readList(m_referencedFiles, true);
    {
        const std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_changed.notify_all();
    if (m_ready)
        m_ready();
}

std::vector<CLoadedFile> CSeriesLoader::Take(std::size_t max) {
    std::vector<CLoadedFile> taken;
    const std::lock_guard lock(m_mutex);
    while (!m_waiting.empty() && taken.size() < max) {
        taken.push_back(std::move(m_waiting.front()));
        m_waiting.pop_front();
    }
    return taken;
}

void CSeriesLoader::WaitForMore() {
    std::unique_lock lock(m_mutex);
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
    return {m_done, m_seriesFiles.size() + m_referencedFiles.size()};
}
