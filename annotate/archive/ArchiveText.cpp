/*
 * Turns a manager's archive bytes into a 16-bit string value and back. The track and clip managers
 * share one load path and one save path through their CObject base. Loading reads through a
 * CArchive over the decoded bytes and turns an archive exception into false.
 */
#include "annotate/archive/ArchiveText.h"

#include "annotate/CClipManager.h"
#include "annotate/CTrackManager.h"
#include "annotate/archive/CArchive.h"

std::u16string EncodeArchiveText(std::span<const std::uint8_t> bytes) {
    std::u16string text(bytes.size(), u'\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        text[i] = static_cast<char16_t>(bytes[i] + 1);
    return text;
}

std::vector<std::uint8_t> DecodeArchiveText(std::u16string_view text) {
    std::vector<std::uint8_t> bytes(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>((text[i] & 0xFF) - 1);
    return bytes;
}

namespace {

bool Load(CObject& manager, const dcm::Variant& value) {
    // A missing or empty value loads nothing and counts as success.
    if (value.type != dcm::VT_BSTR || value.wide.empty())
        return true;
    const std::vector<std::uint8_t> bytes = DecodeArchiveText(value.wide);
    CArchive ar(bytes);
    try {
        manager.Load(ar);
    } catch (const CArchiveException&) {
        return false;
    }
    return true;
}

dcm::Variant Save(const CObject& manager) {
    CArchive ar;
    manager.Store(ar);
    return dcm::Variant::WideString(EncodeArchiveText(ar.Output()));
}

} // namespace

bool LoadFromText(CTrackManager& manager, const dcm::Variant& value) {
    return Load(manager, value);
}

bool LoadFromText(CClipManager& manager, const dcm::Variant& value) {
    return Load(manager, value);
}

dcm::Variant SaveToText(const CTrackManager& manager) {
    return Save(manager);
}

dcm::Variant SaveToText(const CClipManager& manager) {
    return Save(manager);
}
