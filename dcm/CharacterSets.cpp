#include "dcm/CharacterSets.h"

#include "dcm/TextCodec.h"

namespace dcm {

std::string DecodeText(std::string_view bytes, std::string_view /*charset*/) {
    return Windows1252ToUtf8(bytes);
}

std::string DecodePersonName(std::string_view bytes, std::string_view charset) {
    return DecodeText(bytes, charset);
}

} // namespace dcm
