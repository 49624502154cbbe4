#pragma once
// How files and folders of a medium are read. The folder scan, the DICOMDIR reader and the
// series loader read through this, so that benchmarks can slow or count the reads and tests
// can make them fail as a medium does: a file that vanishes, shrinks or gives an I/O error,
// a disc that is ejected. Reads may come from several threads at once.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace dcm {
class CFileBuffer;
} // namespace dcm

class CFileReader {
public:
    virtual ~CFileReader() = default;

    struct Entry {
        std::string name; // as the folder spells it
        bool isDirectory = false;
        bool isSymlink = false;
        bool isRegular = false; // through a link, what it points to
    };

    // Up to `bytes.size()` bytes from `offset`; how many were read (fewer only at the end
    // of the file), none when the file cannot be opened or read.
    virtual std::optional<std::size_t> ReadAt(const std::filesystem::path& path, std::uint64_t offset,
                                              std::span<std::uint8_t> bytes) const;
    // The size of a regular file; none when there is no such file or it cannot be asked.
    virtual std::optional<std::uint64_t> SizeOf(const std::filesystem::path& path) const;
    // The entries of a folder in no particular order; none when it cannot be listed. A
    // folder the user may not read lists as empty.
    virtual std::optional<std::vector<Entry>> List(const std::filesystem::path& folder) const;
};

// Why a whole-file read failed.
enum class FileReadFailure { None, CannotOpen, CannotRead, Shrank };
// The reason as messages give it ("it cannot be opened").
const char* DescribeReadFailure(FileReadFailure failure);

// A whole file read in one go: its size, then its bytes. None with the failure when it
// cannot be opened or read, or it ended before the size it had.
std::shared_ptr<dcm::CFileBuffer> ReadWholeFile(const CFileReader& reader, const std::filesystem::path& path,
                                                FileReadFailure* failure = nullptr);
