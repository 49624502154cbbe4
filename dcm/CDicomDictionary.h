#pragma once
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace pixra {
class CResourceTable;
}

namespace dcm {

struct CDicomDictEntry {
    std::uint32_t tag = 0;
    std::uint16_t vr = 0;
    std::int32_t vmMin = 0;
    std::int32_t vmMax = 0; // -1: unbounded
    std::string name;
};

// Tag -> VR, VM and name, read from the text table compiled into the program.
class CDicomDictionary {
public:
    // Reads lines "gggg,eeee VR VM Name" until the stream fails; always true.
    bool Load(std::istream& in);
    const CDicomDictEntry* Find(std::uint32_t tag) const;
    CDicomDictEntry& FindOrInsert(std::uint32_t tag);
    std::size_t GetCount() const { return m_entries.size(); }

private:
    std::vector<CDicomDictEntry> m_entries; // sorted by tag, unique
};

// Loads the table of resource "DICTIONARY" 129; false when the table has no such resource.
[[nodiscard]] bool LoadDictionaryResource(CDicomDictionary& dictionary,
                                          const pixra::CResourceTable& resources);

// The dictionary built into the program, loaded on first use; for readers and
// tools that are not handed one by the application.
const CDicomDictionary& BuiltinDictionary();

} // namespace dcm
