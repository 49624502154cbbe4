// Fuzzes the protected-file decoder over whole files.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "catalogue/CMediaKeys.h"
#include "catalogue/DecryptStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const CMediaKeys keys = CMediaKeys::BuiltIn();
    std::string text;
    std::string message;
    // Both header forms: the command line with and without the access token.
    (void)DecryptStream(std::span(data, size), keys, "", text, message);
    (void)DecryptStream(std::span(data, size), keys, keys.accessToken, text, message);
    return 0;
}
