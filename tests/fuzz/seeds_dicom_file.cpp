// Seeds for the file reader: images in the three syntaxes, sequences, a private block.
#include "authoring/CDicomWriter.h"
#include "authoring/CPrivateBlockWriter.h"
#include "tests/fuzz/Seeds.h"

namespace {

// Builds a 2 x 3 image with a two-item sequence and a private block and writes it in three
// syntaxes. It then writes a file holding a sequence nested in a sequence, and a copy whose pixel
// data is replaced by encapsulated items.
void WriteSeeds(const std::filesystem::path& dir) {
    using authoring::Syntax;
    authoring::ImageParams params;
    params.rows = 2;
    params.columns = 3;
    auto image = authoring::MakeImageDataSet(params);
    authoring::CDataSetBuilder item;
    // The setters return the builder, so both UI elements are added in one expression.
    item.Text(0x00081150, "UI", "1.2.840.10008.5.1.4.1.1.4").Text(0x00081155, "UI", "1.2.3.4");
    // Two copies of the same item, with one flag given per item in the second list.
    image.Sequence(0x00081140, {item, item}, {true, false});
    authoring::CPrivateBlockWriter block;
    block.Add("Zoom", dcm::Variant::String("1 0 0 2 1 1 1")).Add("ImgMode", dcm::Variant::Int32(2));
    const auto blockBytes = block.Finish();
    image.PrivateBlock(blockBytes);
    // Called after the sequence and the private block are added, so both are covered before any
    // syntax is written.
    image.Sort();
    const std::pair<const char*, Syntax> syntaxes[] = {
        {"implicit.dcm", Syntax::ImplicitLittle},
        {"explicit.dcm", Syntax::ExplicitLittle},
        {"big.dcm", Syntax::ExplicitBig},
    };
    // The same data set is written once per syntax, giving three files from identical content.
    for (const auto& [name, syntax] : syntaxes)
        fuzzseeds::WriteSeed(dir / name, authoring::WriteDicomFile(image, syntax));
    authoring::CDataSetBuilder nested;
    nested.Sequence(0x00081140, {item}, {false, true});
    authoring::CDataSetBuilder outer;
    // The outer sequence's single item holds the sequence above, both under tag 00081140.
    outer.Sequence(0x00081140, {nested}, {true, true});
    fuzzseeds::WriteSeed(dir / "nested.dcm", authoring::WriteDicomFile(outer, Syntax::ExplicitLittle));

    // Compressed pixel data: an empty offset table, one RLE fragment, the delimiter.
    const std::vector<std::uint8_t> items = {0xFE, 0xFF, 0x00, 0xE0, 0, 0, 0, 0, // offset table item, empty
                                             0xFE, 0xFF, 0x00, 0xE0, 8, 0, 0, 0,
                                             1,    0,    0,    0,    0, 1, 2, 3,  // one fragment
                                             0xFE, 0xFF, 0xDD, 0xE0, 0, 0, 0, 0}; // sequence delimiter
    auto compressed = authoring::MakeImageDataSet(params);
    // If the image has no 7FE00010 element, it stays unchanged and rle.dcm still gets the RLE
    // transfer syntax UID.
    if (auto* pixels = compressed.Find(0x7FE00010)) {
        pixels->vr = "OB";
        pixels->kind = authoring::WriterElement::Kind::Bytes;
        pixels->words.clear();
        pixels->bytes = items;
        // The undefined length 0xFFFFFFFF makes the 32 item bytes be read as item-delimited data
        // instead of a counted value.
        pixels->lengthOverride = 0xFFFFFFFF;
        // The items are 32 bytes, already even, and no padding byte is added after the delimiter.
        pixels->pad = false;
    }
    authoring::FileOptions rle;
    // The RLE Lossless transfer syntax UID, while the body stays explicit little endian.
    rle.transferSyntaxUid = "1.2.840.10008.1.2.5";
    fuzzseeds::WriteSeed(dir / "rle.dcm", authoring::WriteDicomFile(compressed, Syntax::ExplicitLittle, rle));
}

const fuzzseeds::Register reg{"dicom_file", WriteSeeds};

} // namespace
