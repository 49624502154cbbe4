// Seeds for fuzz_private_attributes: the blocks a scanner writes, and a few that
// stop early on purpose so that the fuzzer starts from every error path.
#include <array>
#include <filesystem>
#include <vector>

#include "authoring/CPrivateBlockWriter.h"
#include "dcm/PrivateAttributes.h"
#include "dcm/Variant.h"
#include "tests/fuzz/Seeds.h"

namespace {

using authoring::CPrivateBlockWriter;
using dcm::Variant;

// Each byte becomes a VT_UI1 scalar in a one-dimensional array with bounds {0, n - 1}, so four
// bytes give {0, 3}.
Variant ByteArray(std::vector<std::uint8_t> bytes) {
    std::vector<Variant> elements;
    for (const std::uint8_t b : bytes)
        elements.push_back(Variant::Scalar(dcm::VT_UI1, {b}));
    return Variant::Array(dcm::VT_UI1, {{0, static_cast<std::int32_t>(elements.size()) - 1}},
                          std::move(elements));
}

// Returns a new writer with the same ten entries on each call, so every damaged seed starts from
// its own copy.
CPrivateBlockWriter ScannerBlock() {
    CPrivateBlockWriter writer;
    writer.Add("Zoom", Variant::String("1.5 0 0 255 255 0.5 0.5"))
        .Add("ImgMode", Variant::Int32(2))
        .Add("ImgNFas", Variant::Int32(3))
        .Add("Image_Progr", Variant::Int16(7))
        .Add("Number_of_Echos", Variant::Int32(2))
        .Add("QualityFactor", Variant::Double(0.75))
        .Add("Bed_Rotation", Variant::Scalar(dcm::VT_R4, {0, 0, 0xB4, 0x42}))
        .Add("Window_Inversion", Variant::Bool(true))
        .Add("BodyPartIdentifier", Variant::String("KNEE"))
        .Add("Patient_Vet_Name", Variant::String("Fido"));
    return writer;
}

void WriteSeeds(const std::filesystem::path& dir) {
    // The full scanner block as written, and a block with no entries.
    fuzzseeds::WriteSeed(dir / "scanner", ScannerBlock().Finish());
    fuzzseeds::WriteSeed(dir / "empty", CPrivateBlockWriter().Finish());

    // Only the first four of the 16 bytes are set; the rest are zero-initialised.
    const std::array<std::uint8_t, 16> foreignClass = {0x01, 0x02, 0x03, 0x04};
    // A four-element VT_VARIANT array mixing an integer, a string, a two-element VT_R8 array and a
    // framed object reference. Its bounds {0, 3} match the four elements.
    const Variant nested =
        Variant::Array(dcm::VT_VARIANT, {{0, 3}},
                       {Variant::Int32(1), Variant::String("text"),
                        Variant::Array(dcm::VT_R8, {{0, 1}}, {Variant::Double(1.0), Variant::Double(2.0)}),
                        Variant::ObjectReference(dcm::VT_UNKNOWN, dcm::kFramedObjectClassId)});
    fuzzseeds::WriteSeed(
        dir / "arrays_and_objects",
        CPrivateBlockWriter()
            .Add("Clip", Variant::String("\x02\x01"))
            .Add("SuperImposedData", ByteArray({1, 2, 3, 4}))
            .Add("Matrix",
                 Variant::Array(dcm::VT_I2, {{0, 1}, {1, 2}},
                                {Variant::Int16(1), Variant::Int16(2), Variant::Int16(3), Variant::Int16(4)}))
            .Add("Nested", nested)
            .Add("Names",
                 Variant::Array(dcm::VT_BSTR, {{0, 1}}, {Variant::String("a"), Variant::String("b")}))
            .Add("Object", Variant::ObjectReference(dcm::VT_DISPATCH, foreignClass))
            .Add("Framed", Variant::ObjectReference(dcm::VT_UNKNOWN, dcm::kFramedObjectClassId))
            .Add("Big", Variant::Int64(-1234567890123))
            .Add("Decimal", *Variant::FromText(dcm::VT_DECIMAL, "12.5"))
            .Finish());

    // A normal entry follows the bad string, so more data remains after the broken length.
    fuzzseeds::WriteSeed(dir / "bad_string_length",
                         ScannerBlock().AddBadString(1).Add("after", Variant::Int32(1)).Finish());
    // Declares 0x7FFFFFFF entries while the block holds ten.
    fuzzseeds::WriteSeed(dir / "count_too_large", ScannerBlock().SetCount(0x7FFFFFFF).Finish());
    // The scanner block with its magic set to 0.
    fuzzseeds::WriteSeed(dir / "wrong_magic", ScannerBlock().SetMagic(0).Finish());
    std::vector<std::uint8_t> truncated = ScannerBlock().Finish();
    // Keeps half the bytes with integer division: a 201-byte block keeps 100.
    truncated.resize(truncated.size() / 2);
    fuzzseeds::WriteSeed(dir / "truncated", truncated);
}

// Registers WriteSeeds under "private_attributes".
const fuzzseeds::Register reg{"private_attributes", WriteSeeds};

} // namespace
