/*
 * Gives the catalogue its file access on POSIX: positional reads through open and pread, and the
 * sizes of regular files and folder listings through std::filesystem. ReadWholeFile joins SizeOf
 * and ReadAt to fill one shared buffer and names what went wrong through FileReadFailure.
 */
#include "catalogue/CFileReader.h"

#include <cerrno>

#include "dcm/CDicomStream.h"

#include <fcntl.h>
#include <unistd.h>

std::optional<std::size_t> CFileReader::ReadAt(const std::filesystem::path& path, std::uint64_t offset,
                                               std::span<std::uint8_t> bytes) const {
    // Plain descriptors: a scan opens thousands of files for a few kilobytes each.
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return std::nullopt;
    std::size_t done = 0;
    // pread may return fewer bytes than asked, so the loop goes on, each time at offset + done.
    while (done < bytes.size()) {
        const ::ssize_t got =
            ::pread(file, bytes.data() + done, bytes.size() - done, static_cast<::off_t>(offset + done));
        // A read interrupted by a signal is retried at the same offset.
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means end of file: the loop stops, and the count so far is returned, which may be
        // less than the span; any other error closes the file and gives none.
        if (got <= 0) {
            if (got < 0) {
                ::close(file);
                return std::nullopt;
            }
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    ::close(file);
    return done;
}

std::optional<std::uint64_t> CFileReader::SizeOf(const std::filesystem::path& path) const {
    std::error_code error;
    // A folder, a missing path or any other path that is not a regular file gives none;
    // is_regular_file follows symlinks, so a link to a file counts.
    if (!std::filesystem::is_regular_file(path, error) || error)
        return std::nullopt;
    const auto size = std::filesystem::file_size(path, error);
    if (error)
        return std::nullopt;
    return size;
}

std::optional<std::vector<CFileReader::Entry>> CFileReader::List(const std::filesystem::path& folder) const {
    std::vector<Entry> entries;
    std::error_code error;
    // With skip_permission_denied, a folder that cannot be opened for lack of permission gives an
    // empty list rather than none.
    std::filesystem::directory_iterator it(folder, std::filesystem::directory_options::skip_permission_denied,
                                           error);
    for (const std::filesystem::directory_iterator end; !error && it != end; it.increment(error)) {
        // When a type query fails for one entry, that entry just reports false; an error of the
        // iteration itself drops the whole listing.
        std::error_code ignored;
        entries.push_back({it->path().filename().string(), it->is_directory(ignored), it->is_symlink(ignored),
                           it->is_regular_file(ignored)});
    }
    if (error)
        return std::nullopt;
    return entries;
}

const char* DescribeReadFailure(FileReadFailure failure) {
    switch (failure) {
    case FileReadFailure::None:
        return "it was read";
    case FileReadFailure::CannotOpen:
        return "it cannot be opened";
    case FileReadFailure::CannotRead:
        return "it cannot be read";
    case FileReadFailure::Shrank:
        return "it became shorter while it was read";
    }
    // Reached only for a value outside the listed cases.
    return "it cannot be read";
}

std::shared_ptr<dcm::CFileBuffer> ReadWholeFile(const CFileReader& reader, const std::filesystem::path& path,
                                                FileReadFailure* failure) {
    const auto fail = [&](FileReadFailure why) -> std::shared_ptr<dcm::CFileBuffer> {
        if (failure)
            *failure = why;
        return nullptr;
    };
    const auto size = reader.SizeOf(path);
    if (!size)
        return fail(FileReadFailure::CannotOpen);
    // The buffer is sized from SizeOf before the read.
    auto buffer = std::make_shared<dcm::CFileBuffer>(static_cast<std::size_t>(*size));
    const auto got = reader.ReadAt(path, 0, {buffer->MutableBytes(), buffer->Size()});
    if (!got)
        return fail(FileReadFailure::CannotRead);
    // A file that shrank between SizeOf and ReadAt yields fewer bytes and gives Shrank; a file
    // that grew is read only up to its old size.
    if (*got < buffer->Size())
        return fail(FileReadFailure::Shrank);
    // `failure` is optional; a null pointer means no reason is stored.
    if (failure)
        *failure = FileReadFailure::None;
    return buffer;
}
