#pragma once
// The text form of the stored annotations: archive byte b is the 16-bit code unit
// b + 1 (so the text holds no zero unit). The units are kept as they are end to end:
// an 8-bit conversion on the way would break unit 0x100.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "dcm/Variant.h"

class CTrackManager;
class CClipManager;

std::u16string EncodeArchiveText(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> DecodeArchiveText(std::u16string_view text);

// Loads a manager from a stored value. Anything but a string, and an empty string,
// loads nothing. False on an archive error: the track manager keeps the objects read
// before it, the clip manager stays without a clip.
[[nodiscard]] bool LoadFromText(CTrackManager& manager, const dcm::Variant& value);
[[nodiscard]] bool LoadFromText(CClipManager& manager, const dcm::Variant& value);
// The manager's archive as a string value.
dcm::Variant SaveToText(const CTrackManager& manager);
dcm::Variant SaveToText(const CClipManager& manager);
