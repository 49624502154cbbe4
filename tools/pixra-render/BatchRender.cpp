/*
 * Turns the command line's inputs into a plan, makes every output folder, then draws the plan's
 * files on a pool of threads that each take the next index from a shared atomic counter. Each
 * thread owns its own CCellDrawer, while one CBatchRun holds the per-file failures in plan order,
 * the set of picture names already claimed and the progress count. The mutex guards the claimed
 * names, the progress count and standard error. After the threads are joined, the plan's own
 * failures and the drawing failures are reported together and decide the exit code.
 */
#include "tools/pixra-render/BatchRender.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <QFile>

#include "dcm/CDicomImage.h"
#include "display/render/PictureFile.h"
#include "tools/pixra-render/BatchPlan.h"
#include "tools/pixra-render/CCellDrawer.h"

namespace fs = std::filesystem;

namespace {

// QFile::encodeName gives the bytes Qt uses for a file name; FromPath below turns such bytes back
// into a QString.
fs::path ToPath(const QString& text) {
    return fs::path(QFile::encodeName(text).toStdString());
}

QString FromPath(const fs::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

// Png and any value not listed fall out of the switch to ".png", so the function always returns an
// extension.
const char* ExtensionOf(PictureFormat format) {
    switch (format) {
    case PictureFormat::Jpeg:
        return ".jpg";
    case PictureFormat::Bmp:
        return ".bmp";
    case PictureFormat::Png:
        break;
    }
    return ".png";
}

// What the threads share: the next file to take, the pictures' names already written
// (two files can still meet on a name once a frame number is added) and the count
// for the progress lines.
class CBatchRun {
public:
    // m_failures gets one empty slot per planned file, so each thread writes only the slot of the
    // index it took and Failures can read them back in plan order.
    CBatchRun(const CRenderOptions& options, const CBatchPlan& plan)
        : m_options(options), m_plan(plan), m_failures(plan.files.size()) {}

    void Work() {
        CCellDrawer drawer(m_options);
        // Each m_next++ on the atomic hands an index to exactly one thread; a thread stops on its
        // first take past the end, so no file is drawn twice or skipped.
        for (std::size_t i = m_next++; i < m_plan.files.size(); i = m_next++) {
            std::optional<std::string> failure;
            try {
                failure = RenderFile(m_plan.files[i], drawer);
            } catch (const std::exception& e) { // out of memory for a huge image, above all
                failure = e.what();
            }
            // The slot write and the progress line share the lock so lines never interleave;
            // m_done counts finished files rather than indices, so the printed n rises by one per
            // line even when files finish out of order.
            const std::lock_guard lock(m_mutex);
            m_failures[i] = std::move(failure);
            std::fprintf(stderr, "%zu of %zu %s\n", ++m_done, m_plan.files.size(),
                         m_plan.files[i].input.c_str());
        }
    }

    // The files that failed, in the plan's order.
    std::vector<CBatchFailure> Failures() const {
        std::vector<CBatchFailure> failures;
        for (std::size_t i = 0; i < m_failures.size(); ++i)
            if (m_failures[i])
                failures.push_back({m_plan.files[i].input, *m_failures[i]});
        return failures;
    }

private:
    // None when every picture of the file was written, else why not.
    std::optional<std::string> RenderFile(const CBatchFile& file, CCellDrawer& drawer) {
        dcm::CDicomImage image;
        std::string failure;
        if (!LoadImageFile(FromPath(file.input), image, failure))
            return failure;
        const int frames = image.GetNumberOfFrames();
        int first = m_options.frame;
        int last = m_options.frame;
        if (m_options.allFrames) {
            first = 1;
            last = frames;
        } else if (m_options.frame > frames) {
            return "has " + std::to_string(frames) + " frame(s), not " + std::to_string(m_options.frame);
        }
        // With --all-frames and 12 frames, named is 12 and frame 3 becomes stem-03; with one
        // frame, or a single --frame pick such as frame 3, named is 1 and the picture takes the
        // bare stem.
        const int named = m_options.allFrames ? frames : 1; // only --all-frames numbers the pictures
        for (int frame = first; frame <= last; ++frame) {
            const std::string where = named > 1 ? "frame " + std::to_string(frame) + ": " : "";
            const auto picture = drawer.Draw(image, frame, failure);
            if (!picture)
                return where + failure;
            const fs::path name = PictureName(file.stem, frame, named, ExtensionOf(m_options.format));
            // The name is claimed before writing, so when two files' pictures meet on one name
            // only the first to claim it writes and the other fails instead of overwriting it.
            if (!Claim(name))
                return where + "its picture " + name.string() + " is the picture of another file";
            QString error;
            // The output folder is turned into a path, joined with the relative name, and turned
            // back into a QString for the writer.
            if (!WritePicture(*picture, FromPath(ToPath(m_options.outFolder) / name), m_options.format,
                              &error))
                return where + error.toStdString();
        }
        return std::nullopt;
    }

    bool Claim(const fs::path& name) {
        const std::lock_guard lock(m_mutex);
        return m_written.insert(name).second;
    }

    const CRenderOptions& m_options;
    const CBatchPlan& m_plan;
    std::atomic<std::size_t> m_next{0};
    std::mutex m_mutex; // guards what follows and standard error
    std::size_t m_done = 0;
    std::vector<std::optional<std::string>> m_failures;
    std::set<fs::path> m_written;
};

// The output folder and every folder a picture goes into, made before the threads start.
bool MakeFolders(const fs::path& out, const CBatchPlan& plan) {
    // The set drops duplicates, so a folder shared by many stems is made once; the output folder
    // itself is made even when the plan has no files.
    std::set<fs::path> folders{out};
    for (const CBatchFile& file : plan.files)
        folders.insert(out / file.stem.parent_path());
    for (const fs::path& folder : folders) {
        std::error_code code;
        fs::create_directories(folder, code);
        // The is_directory check catches a path that exists but is not a folder; with no error
        // code set, the message says a file has its name.
        if (code || !fs::is_directory(folder)) {
            std::fprintf(stderr, "pixra-render: cannot make the folder %s: %s\n", folder.c_str(),
                         code ? code.message().c_str() : "a file has its name");
            return false;
        }
    }
    return true;
}

} // namespace

int RenderBatch(const CRenderOptions& options) {
    std::vector<fs::path> inputs;
    for (const QString& input : options.inputs)
        inputs.push_back(ToPath(input));
    const fs::path out = ToPath(options.outFolder);
    const CBatchPlan plan = PlanBatch(inputs, out);
    if (!MakeFolders(out, plan))
        return 1;

    CBatchRun run(options, plan);
    // hardware_concurrency can return 0 when the count is unknown, so at least one core is
    // assumed.
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    // The file count, capped by the cores and never below 1: an empty plan still runs Work once on
    // this thread, which finds nothing to take.
    const std::size_t workers = std::clamp<std::size_t>(plan.files.size(), 1, cores);
    std::vector<std::thread> threads;
    // Starts workers minus one extra threads; with 8 cores and 3 files that is two threads plus
    // this one.
    for (std::size_t t = 1; t < workers; ++t)
        threads.emplace_back([&run] { run.Work(); });
    run.Work(); // this thread draws too
    for (std::thread& thread : threads)
        thread.join();

    // Plan failures are listed first, then drawing failures in plan order; the summary's total
    // counts the planned files plus those the plan already rejected.
    std::vector<CBatchFailure> failures = plan.failures;
    const std::vector<CBatchFailure> drawn = run.Failures();
    failures.insert(failures.end(), drawn.begin(), drawn.end());
    if (failures.empty())
        return 0;
    std::fprintf(stderr, "pixra-render: %zu of %zu file(s) failed:\n", failures.size(),
                 plan.files.size() + plan.failures.size());
    for (const CBatchFailure& failure : failures)
        std::fprintf(stderr, "  %s: %s\n", failure.input.c_str(), failure.message.c_str());
    return 1;
}
