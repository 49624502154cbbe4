#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>

namespace pixra {

// Resources compiled into the program, found by type and id ("DICTIONARY", 129).
// Tests build their own table to point a loader at a missing or damaged resource.
class CResourceTable {
public:
    void Add(std::string type, int id, std::span<const std::uint8_t> bytes);
    std::optional<std::span<const std::uint8_t>> Find(std::string_view type, int id) const;

    // The resources built into this executable.
    static const CResourceTable& Builtin();

private:
    std::map<std::pair<std::string, int>, std::span<const std::uint8_t>, std::less<>> m_entries;
};

} // namespace pixra
