// Seeds for the search answers: studies and series in the form an archive answers them
// (person names as objects, counts as numbers or text, empty attributes), and damaged ones.
#include <string>

#include "tests/fuzz/Seeds.h"

namespace {

const fuzzseeds::Register kRegister("dicom_json", [](const std::filesystem::path& dir) {
    // studies gives counts once as a number and once as text, and leaves 00080050 with no Value.
    // deep is 80 unclosed brackets. numbers holds an exponent beyond double range and an integer
    // too long for 64 bits. surrogates pairs a valid surrogate pair with a lone high surrogate.
    const std::pair<const char*, std::string> seeds[] = {
        {"studies",
         R"([{"00080020":{"vr":"DA","Value":["20040826"]},"00080050":{"vr":"SH"},)"
         R"("00080061":{"vr":"CS","Value":["MR"]},"00100010":{"vr":"PN","Value":[{"Alphabetic":"Doe^Jane"}]},)"
         R"("00100020":{"vr":"LO","Value":["4MR1"]},"0020000D":{"vr":"UI","Value":["1.2.3"]},)"
         R"("00201206":{"vr":"IS","Value":[1]},"00201208":{"vr":"IS","Value":["12"]}}])"},
        {"series", R"([{"0020000E":{"vr":"UI","Value":["1.2.3.4"]},"00200011":{"vr":"IS","Value":[3]},)"
                   R"("0008103E":{"vr":"LO","Value":["T1 \u00e9"]},"00201209":{"vr":"IS","Value":[24]}}])"},
        {"inline-binary",
         R"([{"0020000D":{"vr":"UI","Value":["1.2"]},"7FE00010":{"vr":"OB","InlineBinary":"AAE="}}])"},
        {"empty", "[]"},
        {"object", R"({"0020000D":{"vr":"UI","Value":["1.2"]}})"},
        {"no-vr", R"([{"0020000D":{"Value":["1.2"]}}])"},
        {"keyword", R"([{"StudyInstanceUID":{"vr":"UI","Value":["1.2"]}}])"},
        {"surrogates", R"(["\ud83d\ude00", "\ud800"])"},
        {"deep", std::string(80, '[')},
        {"html", "<html><body>Login</body></html>"},
        {"numbers", "[-0.5e+300, 1e99999, 123456789012345678901234567890]"},
    };
    // Writes exactly text.size() bytes with no terminating NUL, so "empty" is two bytes and
    // nothing else.
    for (const auto& [name, text] : seeds)
        fuzzseeds::WriteSeed(dir / name,
                             std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
});

} // namespace
