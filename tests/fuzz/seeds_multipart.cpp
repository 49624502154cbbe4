// Seeds for the multipart reader: a Content-Type line, a chunk-size byte, then the body as
// an archive sends a series, and damaged bodies (a broken boundary, an unclosed body, a part
// without headers, a boundary inside the data).
#include <string>

#include "tests/fuzz/Seeds.h"

namespace {

const fuzzseeds::Register kRegister("multipart", [](const std::filesystem::path& dir) {
    const std::string type = "multipart/related; type=\"application/dicom\"; boundary=70b4-22:6d\n";
    const std::string part =
        "Content-Type: application/dicom\r\nContent-Length: 8\r\nMIME-Version: 1.0\r\n\r\n";
    const std::pair<const char*, std::string> seeds[] = {
        {"series", type + "\x07" + "--70b4-22:6d\r\n" + part + "DICM\x01\x02\x03\x04\r\n--70b4-22:6d\r\n" +
                       part + "DICM\r\n--7\r\n--70b4-22:6d--\r\n"},
        {"preamble-epilogue", type + "\x01" + "hello\r\n--70b4-22:6d\r\n\r\nx\r\n--70b4-22:6d--tail"},
        {"broken-boundary",
         type + "\x03" + "--70b4-22:6d\r\n\r\nx\r\n--70b4-22:6dX\r\n\r\ny\r\n--70b4-22:6d--"},
        {"unclosed", type + "\x10" + "--70b4-22:6d\r\n" + part + "DICM"},
        {"padding", type + "\x02" + "--70b4-22:6d \t\r\n\r\nx\r\n--70b4-22:6d--"},
        {"quoted", "multipart/related; boundary=\"a b\"\n\x05--a b\r\nA: b\r\n\r\n\r\n--a b--"},
        {"not-multipart", "application/dicom+json\n\x01[]"},
    };
    for (const auto& [name, text] : seeds)
        fuzzseeds::WriteSeed(dir / name,
                             std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
});

} // namespace
