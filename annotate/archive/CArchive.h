#pragma once
// The object layer of the framework's archive format on top of the byte layer:
// object references with their class table, counts, strings, and the archive forms
// of CDoublePoint and CDoubleRect. Stored archives are outside input: every count and
// length is checked against the bytes that remain before anything is allocated, and
// any fault is a CArchiveException.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "annotate/archive/CObject.h"
#include "pixels/CByteArchive.h"
#include "pixels/CDoublePoint.h"

class CArchive {
public:
    // A storing archive over a growing buffer.
    CArchive() = default;
    // A loading archive over the given bytes (which must outlive it).
    explicit CArchive(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    bool IsStoring() const { return m_bytes.IsStoring(); }
    bool IsLoading() const { return m_bytes.IsLoading(); }
    CByteArchive& Bytes() { return m_bytes; }
    const std::vector<std::uint8_t>& Output() const { return m_bytes.Bytes(); }
    std::size_t Remaining() const { return m_bytes.Remaining(); }

    [[noreturn]] static void Fail(const char* what);

    // A boolean is one byte, 0 or 1; any other byte reads as true.
    void WriteBool(bool v) { m_bytes.WriteU8(v ? 1 : 0); }
    bool ReadBool() { return m_bytes.ReadU8() != 0; }

    // Coordinates must be finite: anything else is an archive error.
    void WritePoint(const CDoublePoint& point);
    CDoublePoint ReadPoint();
    void WriteRect(const CDoubleRect& rect);
    CDoubleRect ReadRect();

    // Framework array counts: a WORD, or 0xFFFF and a DWORD. Reading checks that
    // `elementSize` bytes per element remain.
    void WriteCount(std::uint32_t count);
    std::uint32_t ReadCount(std::size_t elementSize);
    // A DWORD count checked the same way.
    std::uint32_t ReadCheckedU32(std::size_t elementSize);

    // Strings (the program's UTF-8) with the framework's length prefix: single-byte
    // Windows-1252 when every character has a byte there, else the wide form (0xFF
    // 0xFFFE prefix, UTF-16). Reading accepts both.
    void WriteString(std::string_view text);
    std::string ReadString();

    // An object reference; null writes the "no object" tag.
    void WriteObject(const CObject* object);
    // Reads a reference to a new object of `expected` or a class derived from it, or
    // null for the "no object" tag. A reference to an object already read is an error.
    std::unique_ptr<CObject> ReadNewObject(const CRuntimeClass& expected);
    template <class T> std::unique_ptr<T> ReadNewObjectOf() {
        std::unique_ptr<CObject> object = ReadNewObject(T::ClassInfo());
        return std::unique_ptr<T>(static_cast<T*>(object.release()));
    }

private:
    void WriteLength(std::size_t length);
    std::uint32_t NextIndex();
    const CRuntimeClass& ReadNewClass();

    CByteArchive m_bytes;
    // Storing: the index each class received; every index counts classes and objects.
    std::unordered_map<const CRuntimeClass*, std::uint32_t> m_storedClasses;
    // Loading: per index the class it names, or null for an object.
    std::vector<const CRuntimeClass*> m_loaded{nullptr};
    std::uint32_t m_count = 0;
};
