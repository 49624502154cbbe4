/*
 * Keeps views of embedded byte ranges, keyed by a type name and a number. Add replaces an entry
 * with the same key, Find answers nullopt for an unknown key, and Builtin builds the program's own
 * table on its first call. The spans only view bytes that live elsewhere, so the table owns no
 * resource data.
 */
#include "resources/ResourceTable.h"

namespace pixra::embedded {
extern const std::uint8_t dictionary_txt[];
extern const std::size_t dictionary_txt_size;
extern const std::uint8_t layout_xml[];
extern const std::size_t layout_xml_size;
extern const std::uint8_t manual_md[];
extern const std::size_t manual_md_size;
} // namespace pixra::embedded

namespace pixra {

void CResourceTable::Add(std::string type, int id, std::span<const std::uint8_t> bytes) {
    // A duplicate type and id pair overwrites the earlier span.
    m_entries[{std::move(type), id}] = bytes;
}

std::optional<std::span<const std::uint8_t>> CResourceTable::Find(std::string_view type, int id) const {
    // The lookup builds a temporary std::string key from the view.
    const auto it = m_entries.find(std::pair<std::string, int>{std::string(type), id});
    if (it == m_entries.end())
        return std::nullopt;
    return it->second;
}

const CResourceTable& CResourceTable::Builtin() {
    // The function-local static is built once, on the first call, and the language makes that
    // initialisation thread-safe.
    static const CResourceTable table = [] {
        CResourceTable t;
        t.Add("DICTIONARY", 129, {embedded::dictionary_txt, embedded::dictionary_txt_size});
        t.Add("LAYOUT", 200, {embedded::layout_xml, embedded::layout_xml_size});
        t.Add("MANUAL", 1, {embedded::manual_md, embedded::manual_md_size});
        return t;
    }();
    return table;
}

} // namespace pixra
