/*
 * Implements the object layer of the archive on top of the byte reader and writer: counts,
 * length-prefixed strings, finite points and rectangles, and object references with a class table.
 * Storing and loading share one counter, m_count, which numbers every class and every object in
 * the order they are met, so reading has to follow the same path as writing. While loading,
 * m_loaded maps each index to its class, or to null for an object. Each count and length read is
 * compared with Remaining() before a buffer is made, and every fault is raised through Fail.
 */
#include "annotate/archive/CArchive.h"

#include <cmath>

#include "dcm/TextCodec.h"

namespace {

// Tag words: 0 for no object, 0xFFFF before a new class, 0x8000 set in a WORD tag for a reference
// to a known class, and 0x7FFF before a DWORD tag whose high bit marks a class.
constexpr std::uint16_t kNullTag = 0x0000;
constexpr std::uint16_t kNewClassTag = 0xFFFF;
constexpr std::uint16_t kClassTag = 0x8000;
constexpr std::uint16_t kBigObjectTag = 0x7FFF;
constexpr std::uint32_t kBigClassTag = 0x80000000;
// The framework refuses more entries than this in one archive.
constexpr std::uint32_t kMaxMapCount = 0x3FFFFFFE;

} // namespace

void CArchive::Fail(const char* what) {
    throw CArchiveException(CArchiveException::Cause::BadData, what);
}

void CArchive::WritePoint(const CDoublePoint& point) {
    m_bytes.WriteF64(point.x);
    m_bytes.WriteF64(point.y);
}

CDoublePoint CArchive::ReadPoint() {
    CDoublePoint point;
    point.x = m_bytes.ReadF64();
    point.y = m_bytes.ReadF64();
    if (!std::isfinite(point.x) || !std::isfinite(point.y))
        Fail("coordinate not finite");
    return point;
}

void CArchive::WriteRect(const CDoubleRect& rect) {
    WritePoint(rect.first);
    WritePoint(rect.second);
}

CDoubleRect CArchive::ReadRect() {
    CDoubleRect rect;
    rect.first = ReadPoint();
    rect.second = ReadPoint();
    return rect;
}

void CArchive::WriteCount(std::uint32_t count) {
    // 0xFFFF is itself the escape, so a count of exactly 65535 takes the long form: the WORD
    // 0xFFFF followed by the DWORD.
    if (count < 0xFFFF) {
        m_bytes.WriteU16(static_cast<std::uint16_t>(count));
        return;
    }
    m_bytes.WriteU16(0xFFFF);
    m_bytes.WriteU32(count);
}

std::uint32_t CArchive::ReadCount(std::size_t elementSize) {
    const std::uint16_t word = m_bytes.ReadU16();
    if (word != 0xFFFF) {
        if (word * elementSize > Remaining())
            Fail("count beyond the archive");
        return word;
    }
    return ReadCheckedU32(elementSize);
}

std::uint32_t CArchive::ReadCheckedU32(std::size_t elementSize) {
    const std::uint32_t count = m_bytes.ReadU32();
    // Widening to 64 bits keeps count * elementSize from wrapping before the comparison.
    if (static_cast<std::uint64_t>(count) * elementSize > Remaining())
        Fail("count beyond the archive");
    return count;
}

void CArchive::WriteLength(std::size_t length) {
    // Below 0xFF the length is one byte; up to 0xFFFD it is 0xFF followed by a WORD (300 becomes
    // 0xFF and the WORD 300). Otherwise it is 0xFF, 0xFFFF and a DWORD. The WORD form stops short
    // of 0xFFFE, which marks the wide form.
    if (length < 0xFF) {
        m_bytes.WriteU8(static_cast<std::uint8_t>(length));
    } else if (length < 0xFFFE) {
        m_bytes.WriteU8(0xFF);
        m_bytes.WriteU16(static_cast<std::uint16_t>(length));
    } else {
        m_bytes.WriteU8(0xFF);
        m_bytes.WriteU16(0xFFFF);
        m_bytes.WriteU32(static_cast<std::uint32_t>(length));
    }
}

void CArchive::WriteString(std::string_view text) {
    // The 8-bit form (Windows-1252) as archives have always held, unless a character
    // needs the wide form: a note in another script is kept, not turned into '?'.
    if (dcm::FitsWindows1252(text)) {
        const std::string bytes = dcm::Utf8ToWindows1252(text);
        WriteLength(bytes.size());
        m_bytes.WriteBytes({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
        return;
    }
    const std::u16string units = dcm::Utf8ToUtf16(text);
    m_bytes.WriteU8(0xFF);
    m_bytes.WriteU16(0xFFFE);
    WriteLength(units.size());
    for (const char16_t unit : units)
        m_bytes.WriteU16(static_cast<std::uint16_t>(unit));
}

std::string CArchive::ReadString() {
    bool wide = false;
    std::uint64_t length = m_bytes.ReadU8();
    if (length == 0xFF) {
        length = m_bytes.ReadU16();
        if (length == 0xFFFE) {
            // The wide form: the length prefix starts again and counts 16-bit units.
            wide = true;
            length = m_bytes.ReadU8();
            if (length == 0xFF)
                length = m_bytes.ReadU16();
        }
        // Reached from either form, so a wide string can also carry a DWORD length.
        if (length == 0xFFFF) {
            length = m_bytes.ReadU32();
            if (length == 0xFFFFFFFF)
                Fail("string too long");
        }
    }
    // A wide length counts units of two bytes each; even the largest DWORD doubled fits in 64
    // bits.
    const std::uint64_t size = wide ? length * 2 : length;
    if (size > Remaining())
        Fail("string beyond the archive");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    m_bytes.ReadBytes(bytes);
    if (!wide)
        return dcm::Windows1252ToUtf8(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    std::u16string units(static_cast<std::size_t>(length), u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return dcm::Utf16ToUtf8(units);
}

std::uint32_t CArchive::NextIndex() {
    // Indices start at 1, since 0 is the null tag.
    if (m_count >= kMaxMapCount)
        Fail("too many objects");
    return ++m_count;
}

void CArchive::WriteObject(const CObject* object) {
    if (object == nullptr) {
        m_bytes.WriteU16(kNullTag);
        return;
    }
    const CRuntimeClass& info = object->GetRuntimeClass();
    const auto known = m_storedClasses.find(&info);
    // The first object of a class writes the class itself (schema, name length, name) and gives
    // the class an index of its own.
    if (known == m_storedClasses.end()) {
        m_bytes.WriteU16(kNewClassTag);
        m_bytes.WriteU16(static_cast<std::uint16_t>(info.schema));
        m_bytes.WriteU16(static_cast<std::uint16_t>(info.name.size()));
        m_bytes.WriteBytes({reinterpret_cast<const std::uint8_t*>(info.name.data()), info.name.size()});
        m_storedClasses.emplace(&info, NextIndex());
    } else if (known->second < kBigObjectTag) {
        m_bytes.WriteU16(static_cast<std::uint16_t>(kClassTag | known->second));
    } else {
        m_bytes.WriteU16(kBigObjectTag);
        m_bytes.WriteU32(kBigClassTag | known->second);
    }
    (void)NextIndex();
    object->Store(*this);
}

const CRuntimeClass& CArchive::ReadNewClass() {
    const std::uint16_t schema = m_bytes.ReadU16();
    const std::uint16_t length = m_bytes.ReadU16();
    // The name is checked against the remaining bytes before its buffer is made.
    if (length > Remaining())
        Fail("class name beyond the archive");
    std::string name(length, '\0');
    m_bytes.ReadBytes({reinterpret_cast<std::uint8_t*>(name.data()), name.size()});
    const CRuntimeClass* info = FindSerialClass(name);
    if (info == nullptr)
        Fail("unknown class");
    // A class that is known but stored under another schema is refused instead of being read with
    // the wrong layout.
    if (info->schema != schema)
        Fail("schema mismatch");
    const std::uint32_t index = NextIndex();
    // Slots left null belong to objects, which is how a reference to an object is told apart and
    // refused below.
    m_loaded.resize(index + 1, nullptr);
    m_loaded[index] = info;
    return *info;
}

std::unique_ptr<CObject> CArchive::ReadNewObject(const CRuntimeClass& expected) {
    const std::uint16_t tag = m_bytes.ReadU16();
    if (tag == kNullTag)
        return nullptr;
    const CRuntimeClass* info = nullptr;
    if (tag == kNewClassTag) {
        info = &ReadNewClass();
    } else {
        std::uint32_t index = 0;
        bool isClass = false;
        if (tag == kBigObjectTag) {
            const std::uint32_t big = m_bytes.ReadU32();
            isClass = (big & kBigClassTag) != 0;
            index = big & ~kBigClassTag;
        } else {
            isClass = (tag & kClassTag) != 0;
            index = tag & ~kClassTag;
        }
        // Objects are owned by the list that reads them: a second reference to one
        // would own it twice, so only references to classes are taken.
        if (!isClass)
            Fail("reference to an object already read");
        if (index == 0 || index >= m_loaded.size() || m_loaded[index] == nullptr)
            Fail("reference to an unknown class");
        info = m_loaded[index];
    }
    // A class outside the expected hierarchy, or an abstract one, is refused before anything is
    // created.
    if (!info->IsDerivedFrom(expected) || info->create == nullptr)
        Fail("wrong base class");
    // The index is taken before Load, because Load can read nested objects that take the indices
    // after it.
    const std::uint32_t index = NextIndex();
    m_loaded.resize(index + 1, nullptr);
    std::unique_ptr<CObject> object = info->create();
    object->Load(*this);
    return object;
}
