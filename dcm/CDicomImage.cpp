/*
 * Loads one image from a path or from bytes through the tag stream reader, then decodes the
 * scanner's private attribute block into m_private. A successful file load reaches the decoding
 * through the overridden Read, and a buffer load calls it itself. A load that fails but got
 * through the file meta group still counts as loaded, though its private block is left undecoded.
 * FindPrivateElement finds the private block by its creator text, and SplitPersonName cuts a
 * person name into its five caret-separated parts.
 */
#include "dcm/CDicomImage.h"

#include <charconv>
#include <cmath>

#include "dcm/CDicomBinaryTags.h"
#include "dcm/CDicomDictionary.h"
#include "dcm/CDicomException.h"
#include "dcm/CDicomSequence.h"
#include "dcm/CDicomStream.h"
#include "dcm/CDicomTextTags.h"
#include "dcm/CTagFactory.h"
#include "dcm/DataSetWalk.h"
#include "dcm/ImageCache.h"
#include "dcm/Tag.h"

namespace dcm {

namespace {

// The scanner's block is located by its creator text rather than a fixed slot, and element 0x01
// inside that block is the byte element that DecodePrivateBlock decodes.
constexpr std::uint16_t kPrivateGroup = 0x0011;
constexpr std::uint8_t kPrivateBlockElement = 0x01;
constexpr char kPrivateCreator[] = "V1";

} // namespace

// Every accessor dereferences m_cache without a check, so it is created here and must never become
// null.
CDicomImage::CDicomImage() : m_cache(std::make_unique<Cache>()) {}

// Defined here, where ImageCache.h makes Cache a complete type, because destroying a unique_ptr
// needs the complete type.
CDicomImage::~CDicomImage() = default;

bool CDicomImage::LoadFile(const std::filesystem::path& path, std::string* failure) {
    return LoadFile(path, BuiltinDictionary(), failure);
}

bool CDicomImage::LoadFile(const std::filesystem::path& path, const CDicomDictionary& dictionary,
                           std::string* failure) {
    const CTagFactory factory;
    // On failure Read returns before DecodePrivateBlock, so a partly read image keeps an empty
    // private set.
    if (Read(path, dictionary, &factory, failure))
        return true;
    // A file that broke off after its meta group still shows what it had.
    return IsMetaRead();
}

bool CDicomImage::LoadBuffer(std::span<const std::uint8_t> bytes, const CDicomDictionary& dictionary,
                             std::string* failure) {
    return LoadBuffer(CFileBuffer::FromBytes(bytes), dictionary, failure);
}

bool CDicomImage::LoadBuffer(std::shared_ptr<const CFileBuffer> buffer, const CDicomDictionary& dictionary,
                             std::string* failure) {
    const CTagFactory factory;
    if (ReadBuffer(std::move(buffer), dictionary, &factory, failure)) {
        // ReadBuffer is not the overridden Read, so the private block has to be decoded explicitly
        // here.
        DecodePrivateBlock();
        return true;
    }
    return IsMetaRead();
}

bool CDicomImage::Read(const std::filesystem::path& path, const CDicomDictionary& dictionary,
                       const CDicomTagFactory* factory, std::string* failure) {
    if (!CDicomTagStream::Read(path, dictionary, factory, failure))
        return false;
    DecodePrivateBlock();
    return true;
}

void CDicomImage::DecodePrivateBlock() {
    // A set decoded by an earlier load is kept as it is, so loading again into the same object
    // does not replace it.
    if (!m_private.empty())
        return;
    // The cast yields null both when no element was found and when the element is not a byte
    // element; either way the set stays empty.
    const auto* block = dynamic_cast<const CDicomByteTag*>(
        FindPrivateElement(kPrivateGroup, kPrivateBlockElement, kPrivateCreator));
    if (block)
        DecodePrivateAttributes(block->Bytes(), m_private);
}

const CDicomTag* CDicomImage::FindPrivateElement(std::uint16_t group, std::uint8_t element,
                                                 std::string_view creator) const {
    // Creator slots are (group,0010) to (group,00FE). A creator found at (0011,0012) maps to
    // element (0011,1201), because (0x12 << 8) | 0x01 is 0x1201.
    for (unsigned xx = 0x10; xx <= 0xFE; ++xx) {
        // An absent creator slot, or one that is not text, gives no value and so never compares
        // equal.
        if (PrivateCreatorText(FindTag(MakeTag(group, static_cast<std::uint16_t>(xx)))) ==
            std::optional<std::string_view>(creator))
            return FindTag(MakeTag(group, static_cast<std::uint16_t>((xx << 8) | element)));
    }
    return nullptr;
}

// Example: "Doe ^ John" gives "Doe", "John" and three empty strings. A piece made only of
// whitespace becomes empty, and any text after a fifth caret is dropped when the loop ends.
PersonNameParts SplitPersonName(std::string_view text) {
    PersonNameParts parts;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto cut = text.find('^');
        std::string_view piece = text.substr(0, cut);
        const auto first = piece.find_first_not_of(" \t\r\n");
        const auto last = piece.find_last_not_of(" \t\r\n");
        // last is found whenever first is, so last - first + 1 is the length of the trimmed piece.
        parts[i] = first == std::string_view::npos ? std::string()
                                                   : std::string(piece.substr(first, last - first + 1));
        if (cut == std::string_view::npos)
            break;
        text.remove_prefix(cut + 1);
    }
    return parts;
}

} // namespace dcm
