#pragma once
// A file reader that fails as a medium does, at one chosen file: the file vanishes (it
// cannot be opened), shrinks (reads end halfway), gives an I/O error (EIO) past its first
// half, or the whole medium goes (from the first read of that file on, every file and
// folder fails) until Restore. Reads from any thread.

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "catalogue/CFileReader.h"

enum class FileFault { Vanishes, Shrinks, IoError, MediumGone };

class CFaultyFileReader final : public CFileReader {
public:
    CFaultyFileReader() = default;
    CFaultyFileReader(FileFault fault, const std::filesystem::path& at) { Strike(fault, at); }

    void Strike(FileFault fault, const std::filesystem::path& at);
    // Every read succeeds again (the disc is back in the drive).
    void Restore();
    bool MediumIsGone() const;

    std::optional<std::size_t> ReadAt(const std::filesystem::path& path, std::uint64_t offset,
                                      std::span<std::uint8_t> bytes) const override;
    std::optional<std::uint64_t> SizeOf(const std::filesystem::path& path) const override;
    std::optional<std::vector<Entry>> List(const std::filesystem::path& folder) const override;

    static const char* Name(FileFault fault);

private:
    // The fault when `path` is the struck one; the medium goes when it is first touched.
    std::optional<FileFault> FaultAt(const std::filesystem::path& path) const;

    mutable std::mutex m_mutex;
    std::optional<FileFault> m_fault;
    std::string m_at; // normalised
    mutable bool m_gone = false;
};
