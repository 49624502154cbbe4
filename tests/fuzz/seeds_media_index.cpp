// Seeds for the media index reader: the full grammar, entities, missing attributes,
// undated entries and broken nesting.
#include <string_view>

#include "tests/fuzz/Seeds.h"

namespace {

// Writes the view's bytes exactly as given, with no terminator.
void Text(const std::filesystem::path& file, std::string_view text) {
    fuzzseeds::WriteSeed(file, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

const fuzzseeds::Register kRegister("media_index", [](const std::filesystem::path& dir) {
    // Two patients, the first with two studies. The text includes a series with no images, a
    // Windows-style image path, a study without Id, and the date 2019-02-30 with times "x" and
    // "1:1".
    Text(
        dir / "full",
        R"(<Media SoftwareRelease="1.0"><Patient>DOE^JOHN)"
        R"(<Study Id="1.2.3" Date="2020-05-06" Time="07:08">Head)"
        R"(<Series Id="1.2.3.1" Date="2020-05-06" Time="07:10">T1)"
        R"(<Image ReferencedSOPInstanceUID="1.2.3.1.1" ReferencedSOPClassUID="1.2.840.10008.5.1.4.1.1.4">IM1</Image>)"
        R"(<Image ReferencedSOPInstanceUID="1.2.3.1.2" ReferencedSOPClassUID="1.2.840.10008.5.1.4.1.1.4">C:\X\IM2</Image>)"
        R"(</Series><Series Id="1.2.3.2" Date="2020-05-06" Time="07:00"></Series></Study>)"
        R"(<Study Date="2019-01-01" Time="x">Old<Series Id="9" Date="2019-02-30" Time="1:1"></Series></Study>)"
        R"(</Patient><Patient>alice</Patient></Media>)");
    // "&amp;lt;" decodes once to "&lt;", not "<". \xC2\xB0 is the two-byte UTF-8 form of U+00B0.
    Text(dir / "entities",
         "<Media SoftwareRelease=\"&amp;lt;&quot;\"><Patient>A&lt;B\xC2\xB0&apos;</Patient></Media>");
    // Image, Series, Study and Patient are opened but only Media is closed.
    Text(dir / "unclosed", "<Media><Patient>P<Study Id=\"1\">S<Series Id=\"2\"><Image>IM1</Media>");
    // End tags come before their start tags, and Patient and Media close in the wrong order.
    Text(dir / "reversed", "</Image><Media></Patient><Patient>P</Media>");
    // Quotes left open and an attribute inside an end tag.
    Text(dir / "quotes", "<Media SoftwareRelease=\"><Patient>P<Study Id=>S</Study Id=\"x</Patient></Media>");
});

} // namespace
