// Seeds for the overlay layout text: the built-in definition, that text cut at
// several points (inside a tag, a value, a box), and small broken forms.
#include <string>

#include "resources/ResourceTable.h"
#include "tests/fuzz/Seeds.h"

namespace {

// Writes the bytes of text with no terminator; an empty string gives an empty file.
void Write(const std::filesystem::path& file, const std::string& text) {
    fuzzseeds::WriteSeed(file, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

const fuzzseeds::Register kRegister("layout", [](const std::filesystem::path& dir) {
    // If resource LAYOUT 200 is absent, builtin is empty. Only an empty builtin file is written,
    // because the cut loop and rfind then find nothing and only the fixed seeds follow.
    const auto bytes = pixra::CResourceTable::Builtin().Find("LAYOUT", 200);
    const std::string builtin =
        bytes ? std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size()) : std::string();
    Write(dir / "builtin", builtin);
    // Only cuts shorter than the text are written. A 5000-byte builtin, for example, gives cuts at
    // 60, 500, 1001 and 4000.
    for (std::size_t cut : {60u, 500u, 1001u, 4000u, 9000u, 15000u})
        if (cut < builtin.size())
            Write(dir / ("builtin-cut-" + std::to_string(cut)), builtin.substr(0, cut));
    // The richest layout alone, and without its end tags.
    const std::size_t last = builtin.rfind("<Layout");
    if (last != std::string::npos) {
        std::string richest = builtin.substr(last);
        Write(dir / "richest", richest);
        // Each pass erases the first "</" found, so "</Box>" becomes "Box>". The loop ends because
        // every erase shortens the string by two.
        for (std::size_t at; (at = richest.find("</")) != std::string::npos;)
            richest.erase(at, 2);
        Write(dir / "richest-no-end-tags", richest);
    }
    // Hand-written forms: extreme and negative numbers, empty attributes, deep style nesting, a
    // quote left open, and empty text.
    const std::pair<const char*, std::string> seeds[] = {
        {"self-closing",
         "<Layout FontFace=\"Verdana\" FontSize=\"13\"><Box Visible=\"1\"/><Box Visible=\"1\" "
         "TLX=\"50%\"><BR/>x<Tab Pixel=\"-9\"/></Box></Layout>"},
        {"huge-numbers",
         "<Layout FontFace=\"Terminal\" FontSize=\"99999999 -5 0 3\"><Box Visible=\"1\" "
         "Width=\"2147483647%\" Height=\"-2147483648%\" CRX=\"999999999999%\"><Ruler></Ruler>"
         "<Dicom Max=\"-1\">Patient_Name</Dicom><Tab Space=\"99999999\"></Tab>x</Box></Layout>"},
        {"nested-styles",
         "<Layout FontFace=\"\" FontSize=\"\"><Box Visible=\"1\"><Bold><Italic><Underline>"
         "<Font Face=\"Verdana\" Size=\"900\"><TextColor RGB=\"300 -4\"><Check Expr=\"Echo_Time "
         "&gt;= '\"><Label> IDL_Layout_TR </Label></Check></TextColor></Font></Underline>"
         "</Italic></Bold></Box></Layout>"},
        {"unclosed-quote",
         "<Layout FontFace=\"Verdana FontSize=\"13\"><Box Visible=\"1 TLX=\"5%\">a</Box></Layout>"},
        {"empty", ""},
    };
    // Each fixed form gets a file named after its first member.
    for (const auto& [name, text] : seeds)
        Write(dir / name, text);
});

} // namespace
