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
#include "dcm/ImageCache.h"
#include "dcm/Tag.h"

namespace dcm {

namespace {

constexpr std::uint16_t kPrivateGroup = 0x0011;
constexpr std::uint8_t kPrivateBlockElement = 0x01;
constexpr char kPrivateCreator[] = "V1";

// The creator of a private block: an LO value, or in implicit VR files (where the
// dictionary does not know private creators) the same text arriving as UN bytes.
std::optional<std::string_view> CreatorOf(const CDicomTag* e) {
    if (const auto* lo = dynamic_cast<const CDicomTag_LO*>(e)) {
        if (lo->Values().empty())
            return std::nullopt;
        return lo->Values().front();
    }
    if (const auto* un = dynamic_cast<const CDicomTag_UN*>(e)) {
        const auto bytes = un->Bytes();
        std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        const auto end = text.find_last_not_of(std::string_view(" \0", 2));
        text = text.substr(0, end == std::string_view::npos ? 0 : end + 1);
        const auto start = text.find_first_not_of(' ');
        if (start == std::string_view::npos || !syntax::CheckLO(text))
            return std::nullopt;
        return text.substr(start);
    }
    return std::nullopt;
}

} // namespace

CDicomImage::CDicomImage() : m_cache(std::make_unique<Cache>()) {}

CDicomImage::~CDicomImage() = default;

bool CDicomImage::LoadFile(const std::filesystem::path& path, std::string* failure) {
    return LoadFile(path, BuiltinDictionary(), failure);
}

bool CDicomImage::LoadFile(const std::filesystem::path& path, const CDicomDictionary& dictionary,
                           std::string* failure) {
    const CTagFactory factory;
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
    if (!m_private.empty())
        return;
    const auto* block = dynamic_cast<const CDicomByteTag*>(
        FindPrivateElement(kPrivateGroup, kPrivateBlockElement, kPrivateCreator));
    if (block)
        DecodePrivateAttributes(block->Bytes(), m_private);
}

const CDicomTag* CDicomImage::FindPrivateElement(std::uint16_t group, std::uint8_t element,
                                                 std::string_view creator) const {
    for (unsigned xx = 0x10; xx <= 0xFE; ++xx) {
        if (CreatorOf(FindTag(MakeTag(group, static_cast<std::uint16_t>(xx)))) ==
            std::optional<std::string_view>(creator))
            return FindTag(MakeTag(group, static_cast<std::uint16_t>((xx << 8) | element)));
    }
    return nullptr;
}

PersonNameParts SplitPersonName(std::string_view text) {
    PersonNameParts parts;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto cut = text.find('^');
        std::string_view piece = text.substr(0, cut);
        const auto first = piece.find_first_not_of(" \t\r\n");
        const auto last = piece.find_last_not_of(" \t\r\n");
        parts[i] = first == std::string_view::npos ? std::string()
                                                   : std::string(piece.substr(first, last - first + 1));
        if (cut == std::string_view::npos)
            break;
        text.remove_prefix(cut + 1);
    }
    return parts;
}

} // namespace dcm
