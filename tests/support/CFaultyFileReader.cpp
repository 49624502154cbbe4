/*
 * Wraps the base file reader so that reads, sizes and listings fail at one struck path, matched by
 * a normalised key. Each call first asks FaultAt, which compares the path under the mutex and, for
 * MediumGone, latches m_gone. From then on MediumIsGone fails that call and every later one, for
 * any path, until Restore or a new Strike clears the latch. Because all shared state is read and
 * written under m_mutex, Strike and Restore may run between reads made on other threads.
 */
#include "tests/support/CFaultyFileReader.h"

namespace {

// Paths are compared by this key so two spellings of one file match; weakly_canonical resolves
// what exists, and on error the path is only lexically normalised, e.g. a/./b.dcm becomes a/b.dcm.
std::string Key(const std::filesystem::path& path) {
    std::error_code error;
    const auto canonical = std::filesystem::weakly_canonical(path, error);
    return (error ? path.lexically_normal() : canonical).string();
}

} // namespace

void CFaultyFileReader::Strike(FileFault fault, const std::filesystem::path& at) {
    const std::lock_guard lock(m_mutex);
    m_fault = fault;
    m_at = Key(at);
    // A new strike also clears the latch left by an earlier MediumGone.
    m_gone = false;
}

void CFaultyFileReader::Restore() {
    const std::lock_guard lock(m_mutex);
    m_fault.reset();
    m_gone = false;
}

bool CFaultyFileReader::MediumIsGone() const {
    const std::lock_guard lock(m_mutex);
    return m_gone;
}

std::optional<FileFault> CFaultyFileReader::FaultAt(const std::filesystem::path& path) const {
    const std::lock_guard lock(m_mutex);
    if (!m_fault || Key(path) != m_at)
        return std::nullopt;
    // Latched under the lock, so that from now on MediumIsGone fails every path, not only the
    // struck one.
    if (*m_fault == FileFault::MediumGone)
        m_gone = true;
    return m_fault;
}

std::optional<std::size_t> CFaultyFileReader::ReadAt(const std::filesystem::path& path, std::uint64_t offset,
                                                     std::span<std::uint8_t> bytes) const {
    const auto fault = FaultAt(path);
    // Checked after FaultAt, so under MediumGone even the first touch of the struck file already
    // fails.
    if (MediumIsGone())
        return std::nullopt;
    if (!fault)
        return CFileReader::ReadAt(path, offset, bytes);
    // The halfway point comes from the real size; a size that cannot be read gives 0, and then
    // half is 0 too.
    const auto size = CFileReader::SizeOf(path).value_or(0);
    const std::uint64_t half = size / 2;
    switch (*fault) {
    case FileFault::Vanishes:
        return std::nullopt;
    case FileFault::Shrinks:
        // Example: size 1000, half 500; a 200-byte read at 400 is cut to 100 bytes, and a read at
        // 500 or beyond returns 0 as at end of file.
        if (offset >= half)
            return 0;
        return CFileReader::ReadAt(path, offset,
                                   bytes.first(std::min<std::uint64_t>(bytes.size(), half - offset)));
    case FileFault::IoError:
        // Any read that reaches past the half fails: 200 bytes at 400 ends at 600 > 500, while 100
        // bytes at 400 succeeds.
        if (offset + bytes.size() > half)
            return std::nullopt;
        return CFileReader::ReadAt(path, offset, bytes);
    case FileFault::MediumGone:
        break;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> CFaultyFileReader::SizeOf(const std::filesystem::path& path) const {
    const auto fault = FaultAt(path);
    // Shrinks and IoError still report the full size, so a read of the second half finds the size
    // but not the bytes.
    if (MediumIsGone() || fault == FileFault::Vanishes)
        return std::nullopt;
    return CFileReader::SizeOf(path);
}

std::optional<std::vector<CFileReader::Entry>>
CFaultyFileReader::List(const std::filesystem::path& folder) const {
    const auto fault = FaultAt(folder);
    // A struck folder fails to list under every fault but Shrinks, which only cuts reads.
    if (MediumIsGone() || (fault && *fault != FileFault::Shrinks))
        return std::nullopt;
    return CFileReader::List(folder);
}

const char* CFaultyFileReader::Name(FileFault fault) {
    switch (fault) {
    case FileFault::Vanishes:
        return "vanishes";
    case FileFault::Shrinks:
        return "shrinks";
    case FileFault::IoError:
        return "I/O error";
    case FileFault::MediumGone:
        return "medium gone";
    }
    return "?";
}
