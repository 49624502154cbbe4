// Seeds for the protected-file decoder: good files of both header forms, an empty
// stream, damaged block structure and a plain index.
#include "authoring/media/EncryptStream.h"
#include "tests/fuzz/Seeds.h"

namespace {

// Builds one index and encrypts it with the built-in keys. Every damaged seed below is derived
// from that valid output.
const fuzzseeds::Register kRegister("decrypt_stream", [](const std::filesystem::path& dir) {
    const auto keys = CMediaKeys::BuiltIn();
    const CProtectedData index{1,
                               {0xB1, 0x0B},
                               "<Media SoftwareRelease=\"seed\"><Patient>P<Study Id=\"1\">S<Series Id=\"2\">T"
                               "<Image>IM1</Image></Series></Study></Patient></Media>"};
    // good is kept so that truncated and no-zero are copies of a valid stream that differ only at
    // the end or by one byte.
    const auto good = authoring::EncryptStream(index, keys);
    fuzzseeds::WriteSeed(dir / "index", good);
    fuzzseeds::WriteSeed(dir / "token",
                         authoring::EncryptStream(index, keys, authoring::HeaderKind::AccessToken));
    fuzzseeds::WriteSeed(dir / "empty-stream", authoring::EncryptProtectedData({}, keys));
    const std::vector<std::uint8_t> shortData = {1, 2, 3};
    fuzzseeds::WriteSeed(dir / "short-data", authoring::EncryptProtectedData(shortData, keys));

    auto truncated = good;
    // Drops the last three bytes of the valid stream.
    truncated.resize(truncated.size() - 3);
    fuzzseeds::WriteSeed(dir / "truncated", truncated);
    auto noZero = good;
    // Erases the single byte at the offset equal to the length of kProtectedHeaderLine, that is,
    // the first byte after a header of that length.
    noZero.erase(noZero.begin() + static_cast<std::ptrdiff_t>(kProtectedHeaderLine.size()));
    fuzzseeds::WriteSeed(dir / "no-zero", noZero);

    const std::string plain = "<Media></Media>";
    // Raw text bytes that never went through EncryptStream.
    fuzzseeds::WriteSeed(dir / "plain", std::vector<std::uint8_t>(plain.begin(), plain.end()));
});

} // namespace
