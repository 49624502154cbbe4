/*
 * Tests the annotation archive. Each track and clip class must store, load and store again to the
 * same bytes. Hand-built byte streams check the class tags and back-references, the refusal of
 * damaged data while keeping the objects read before the fault, and the string forms. The Put
 * helpers write little-endian values by hand, so the expected layout does not depend on CArchive
 * itself. Loading goes through AsText, the same text encoding a stored value carries.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>

#include "annotate/CClipManager.h"
#include "annotate/CStatisticalRect.h"
#include "annotate/CTrackAngle.h"
#include "annotate/CTrackArrow.h"
#include "annotate/CTrackLine.h"
#include "annotate/CTrackManager.h"
#include "annotate/CTrackText.h"
#include "annotate/archive/ArchiveText.h"
#include "annotate/archive/CArchive.h"

namespace {

std::vector<std::uint8_t> StoreTracks(const CTrackManager& manager) {
    CArchive ar;
    manager.Store(ar);
    return ar.Output();
}

// Low byte first: 0x8001 becomes the bytes 01 80.
void PutU16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void PutU32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    PutU16(b, static_cast<std::uint16_t>(v));
    PutU16(b, static_cast<std::uint16_t>(v >> 16));
}
// Copies the double's bit pattern and writes it as two little-endian 32-bit halves, low half
// first.
void PutF64(std::vector<std::uint8_t>& b, double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    PutU32(b, static_cast<std::uint32_t>(bits));
    PutU32(b, static_cast<std::uint32_t>(bits >> 32));
}
// The tag of a class met for the first time: the 0xFFFF marker, the schema, a 16-bit name length
// and the name's bytes with no terminator.
void PutClass(std::vector<std::uint8_t>& b, const std::string& name, std::uint16_t schema) {
    PutU16(b, 0xFFFF);
    PutU16(b, schema);
    PutU16(b, static_cast<std::uint16_t>(name.size()));
    b.insert(b.end(), name.begin(), name.end());
}

// Wraps the bytes in the wide-string encoding that LoadFromText reads, as a stored value would
// hold them.
dcm::Variant AsText(const std::vector<std::uint8_t>& bytes) {
    return dcm::Variant::WideString(EncodeArchiveText(bytes));
}

struct RoundTripCase {
    const char* name;
    std::function<std::unique_ptr<CTrackObject>()> make;
};

// One case for each track class. make is called twice per case, so that the second object is
// written by class reference.
const RoundTripCase kTrackObjects[] = {
    {"line",
     [] {
         return std::make_unique<CTrackLine>(CDoublePoint{1.5, -2.25}, CDoublePoint{30, 40});
     }},
    {"arrow",
     [] {
         return std::make_unique<CTrackArrow>(CDoublePoint{10, 10}, CDoublePoint{10, 16});
     }},
    {"angle",
     [] {
         return std::make_unique<CTrackAngle>(CDoublePoint{0, 0}, CDoublePoint{5, 5}, CDoublePoint{9, 1});
     }},
    {"text",
     [] {
         // The newline and the degree sign put line breaks and a non-ASCII character through the
         // string code.
         return std::make_unique<CTrackText>(CDoublePoint{7, 8}, "Left\nside \u00B0\n");
     }},
    {"rect",
     [] {
         return std::make_unique<CTrackRect>(CDoubleRect{{1, 2}, {3, 4}});
     }},
    {"oval",
     [] {
         // The corners are given in reverse order, and the bytes must still match after a reload.
         return std::make_unique<CTrackOval>(CDoubleRect{{4, 3}, {2, 1}});
     }},
    {"circle",
     [] {
         return std::make_unique<CTrackCircle>(CDoubleRect{{0, 0}, {8, 8}});
     }},
    {"statistical rect",
     [] {
         return std::make_unique<CStatisticalRect>(CDoubleRect{{10, 20}, {14, 23}});
     }},
    {"statistical oval",
     [] {
         return std::make_unique<CStatisticalOval>(CDoubleRect{{10, 20}, {30, 40}});
     }},
    {"polyline",
     [] {
         return std::make_unique<CTrackPolyLine>(
             std::vector<CDoublePoint>{{0, 0}, {10, 0}, {10, 10}, {0, 0}});
     }},
    {"statistical manual",
     [] {
         return std::make_unique<CStatisticalManual>(
             std::vector<CDoublePoint>{{1, 1}, {9, 1}, {5, 7}, {1, 1}});
     }},
};

class TrackRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(TrackRoundTrip, StoresLoadsAndStoresTheSameBytes) {
    CTrackManager manager;
    manager.Append(GetParam().make());
    manager.Append(GetParam().make()); // the second one by class reference
    const auto bytes = StoreTracks(manager);
    CTrackManager loaded;
    ASSERT_TRUE(LoadFromText(loaded, AsText(bytes)));
    ASSERT_EQ(loaded.objects().size(), 2u);
    // Both objects resolve to the same registered class object, so a class reference on loading
    // reaches the class that was first read by name.
    EXPECT_EQ(&loaded.objects()[1]->GetRuntimeClass(), &manager.objects()[0]->GetRuntimeClass());
    // Equal bytes show that the reloaded objects reproduce the class tag and the class reference
    // exactly.
    EXPECT_EQ(StoreTracks(loaded), bytes);
}

// Parameter names may not contain spaces, so each space becomes an underscore.
INSTANTIATE_TEST_SUITE_P(EveryClass, TrackRoundTrip, testing::ValuesIn(kTrackObjects), [](const auto& param) {
    std::string name = param.param.name;
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
});

TEST(ClipRoundTrip, EveryClipClassStoresTheSameBytesAgain) {
    std::vector<std::unique_ptr<CClipObject>> clips;
    clips.push_back(std::make_unique<CClipRect>(CDoubleRect{{1, 2}, {30, 40}}));
    clips.push_back(std::make_unique<CClipOval>(CDoubleRect{{1, 2}, {30, 40}}, true));
    clips.push_back(std::make_unique<CClipOval>(CDoubleRect{{1, 2}, {30, 40}}, false));
    clips.push_back(std::make_unique<CClipManual>(std::vector<CDoublePoint>{{0, 0}, {5, 0}, {0, 5}, {0, 0}}));
    for (auto& clip : clips) {
        CClipManager manager;
        // The name is read before the move, because clip is null afterwards.
        const std::string name(clip->GetRuntimeClass().name);
        manager.SetClip(std::move(clip));
        const dcm::Variant text = SaveToText(manager);
        CClipManager loaded;
        ASSERT_TRUE(LoadFromText(loaded, text)) << name;
        ASSERT_NE(loaded.clip(), nullptr) << name;
        EXPECT_EQ(SaveToText(loaded).wide, text.wide) << name;
    }
}

// Each line is four doubles: start x and y, then end x and y (see the checks below). 0x8001 is the
// high bit plus index 1, the index the CTrackLine class took when its tag was read.
TEST(StoredAnnotations, TwoLinesUseTheClassReferenceForTheSecond) {
    std::vector<std::uint8_t> b;
    PutU32(b, 2);
    PutClass(b, "CTrackLine", 1);
    for (double v : {1.0, 2.0, 3.0, 4.0})
        PutF64(b, v);
    PutU16(b, 0x8001);
    for (double v : {5.0, 6.0, 7.0, 8.0})
        PutF64(b, v);
    CTrackManager manager;
    ASSERT_TRUE(LoadFromText(manager, AsText(b)));
    ASSERT_EQ(manager.objects().size(), 2u);
    const auto& second = dynamic_cast<const CTrackLine&>(*manager.objects()[1]);
    EXPECT_EQ(second.start(), (CDoublePoint{5, 6}));
    EXPECT_EQ(second.end(), (CDoublePoint{7, 8}));
    EXPECT_EQ(StoreTracks(manager), b);
}

// The count promises 3 objects. An unknown class name at the second one fails the load, yet the
// line read before it stays.
TEST(StoredAnnotations, UnknownClassKeepsTheObjectsReadBeforeIt) {
    std::vector<std::uint8_t> b;
    PutU32(b, 3);
    PutClass(b, "CTrackLine", 1);
    for (double v : {1.0, 2.0, 3.0, 4.0})
        PutF64(b, v);
    PutClass(b, "CTrackSpline", 1);
    PutF64(b, 0);
    CTrackManager manager;
    EXPECT_FALSE(LoadFromText(manager, AsText(b)));
    EXPECT_EQ(manager.objects().size(), 1u);
}

// From the encoding tested below, each stored byte v is the unit v + 1, so the units 1 and 1 are
// two zero bytes.
TEST(StoredAnnotations, EmptyClipManagerIsTheCodeUnitsOneAndOne) {
    CClipManager manager;
    EXPECT_EQ(SaveToText(manager).wide, (std::u16string{1, 1}));
}

// Adding 1 keeps every unit above 0, so 0x00 becomes 1, 0x7F becomes 0x80 and 0xFF becomes 0x100.
TEST(StoredAnnotations, ByteValue255TravelsAsUnit0x100) {
    const std::vector<std::uint8_t> bytes{0x00, 0x7F, 0xFF};
    const std::u16string text = EncodeArchiveText(bytes);
    EXPECT_EQ(text, (std::u16string{1, 0x80, 0x100}));
    EXPECT_EQ(DecodeArchiveText(text), bytes);
}

// A non-string value and an empty string both load as nothing stored: the load reports success and
// the line already held stays.
TEST(StoredAnnotations, NonStringAndEmptyValuesLoadNothingAndReportNothing) {
    CTrackManager manager;
    manager.Append(std::make_unique<CTrackLine>());
    EXPECT_TRUE(LoadFromText(manager, dcm::Variant::Int32(5)));
    EXPECT_TRUE(LoadFromText(manager, dcm::Variant::WideString(u"")));
    EXPECT_EQ(manager.objects().size(), 1u);
}

// A clip manager's bytes start with the class tag directly, with no count before it. The final
// byte 0 is the flag that makes the oval an ellipse.
TEST(StoredAnnotations, ClipOvalStoredWithFlagZeroLoadsAsAnEllipse) {
    std::vector<std::uint8_t> b;
    PutClass(b, "CClipOval", 1);
    for (double v : {0.0, 0.0, 40.0, 20.0})
        PutF64(b, v);
    b.push_back(0);
    CClipManager manager;
    ASSERT_TRUE(LoadFromText(manager, AsText(b)));
    const auto& oval = dynamic_cast<const CClipOval&>(*manager.clip());
    EXPECT_FALSE(oval.circular());
}

struct BrokenCase {
    const char* name;
    std::function<std::vector<std::uint8_t>()> bytes;
    std::size_t kept;
};

// Writes a count and one complete line, then whatever rest appends. The default count of 2 makes
// the loader look for a second object in the appended bytes.
std::vector<std::uint8_t> OneLineThen(const std::function<void(std::vector<std::uint8_t>&)>& rest,
                                      std::uint32_t count = 2) {
    std::vector<std::uint8_t> b;
    PutU32(b, count);
    PutClass(b, "CTrackLine", 1);
    for (double v : {1.0, 2.0, 3.0, 4.0})
        PutF64(b, v);
    rest(b);
    return b;
}

// kept is the number of objects that must survive the failed load.
const BrokenCase kBroken[] = {
    {"count beyond the bytes", [] { return OneLineThen([](auto&) {}, 0x7FFFFFFF); }, 0},
    {"back reference to the first object", [] { return OneLineThen([](auto& b) { PutU16(b, 2); }); }, 1},
    {"class index used as an object", [] { return OneLineThen([](auto& b) { PutU16(b, 1); }); }, 1},
    {"object index used as a class", [] { return OneLineThen([](auto& b) { PutU16(b, 0x8002); }); }, 1},
    {"large index of an unknown class",
     [] {
         // 0x7FFF is followed by a 32-bit index, the large-index form, here naming a class that
         // was never registered.
         return OneLineThen([](auto& b) {
             PutU16(b, 0x7FFF);
             PutU32(b, 0x80000009);
         });
     },
     1},
    {"schema mismatch", [] { return OneLineThen([](auto& b) { PutClass(b, "CTrackLine", 2); }); }, 1},
    {"clip class in the measurement list",
     [] { return OneLineThen([](auto& b) { PutClass(b, "CClipRect", 1); }); }, 1},
    {"abstract base by name", [] { return OneLineThen([](auto& b) { PutClass(b, "CTrackObject", 0); }); }, 1},
    {"class name beyond the bytes",
     [] {
         // The tag claims a 500-byte name but no name bytes follow.
         return OneLineThen([](auto& b) {
             PutU16(b, 0xFFFF);
             PutU16(b, 1);
             PutU16(b, 500);
         });
     },
     1},
    {"coordinate not finite",
     [] {
         // A class reference to the line, followed by an infinite first coordinate.
         return OneLineThen([](auto& b) {
             PutU16(b, 0x8001);
             PutF64(b, std::numeric_limits<double>::infinity());
             for (double v : {0.0, 0.0, 0.0})
                 PutF64(b, v);
         });
     },
     1},
    {"data ending early",
     [] {
         // Only one of the line's four doubles follows.
         return OneLineThen([](auto& b) {
             PutU16(b, 0x8001);
             PutF64(b, 1);
         });
     },
     1},
    {"text length beyond the bytes",
     [] {
         // A text object whose string takes the long form, 0xFF and 0xFFFF, and then claims a
         // 32-bit length of 0xFFFFFFF0.
         return OneLineThen([](auto& b) {
             PutClass(b, "CTrackText", 1);
             PutF64(b, 0);
             PutF64(b, 0);
             b.push_back(0xFF);
             PutU16(b, 0xFFFF);
             PutU32(b, 0xFFFFFFF0);
         });
     },
     1},
    {"vertex count beyond the bytes",
     [] {
         // The schema-2 outline layout used further below: no screen points, no handles, both
         // flags 0, then 0x10000000 vertices. At 16 bytes each, that is 4 GiB, far more than the
         // bytes hold.
         return OneLineThen([](auto& b) {
             PutClass(b, "CTrackPolyLine", 2);
             PutU16(b, 0);
             PutU16(b, 0);
             b.push_back(0);
             b.push_back(0);
             PutU32(b, 0x10000000);
         });
     },
     1},
};

class BrokenArchive : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenArchive, IsAnArchiveErrorKeepingWhatWasReadBefore) {
    CTrackManager manager;
    EXPECT_FALSE(LoadFromText(manager, AsText(GetParam().bytes())));
    EXPECT_EQ(manager.objects().size(), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(Stored, BrokenArchive, testing::ValuesIn(kBroken), [](const auto& param) {
    std::string name = param.param.name;
    // Every character that is not a letter or a digit becomes an underscore, which keeps the test
    // names valid.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

// Schema 2 stores the screen points and handles. The loader reads past them, keeps the selection
// flag, and drops the tracking flag.
TEST(StoredAnnotations, LoadedOutlineSkipsItsStoredScreenArraysAndIsNotTracking) {
    std::vector<std::uint8_t> b;
    PutU32(b, 1);
    PutClass(b, "CStatisticalManual", 2);
    PutU16(b, 1); // one screen point
    PutU32(b, 100);
    PutU32(b, 200);
    PutU16(b, 0);   // no handles
    b.push_back(1); // stored while tracking
    b.push_back(1); // selected
    // Three vertices, given as six doubles of x and y.
    PutU32(b, 3);
    for (double v : {0.0, 0.0, 10.0, 0.0, 0.0, 10.0})
        PutF64(b, v);
    PutU32(b, 0);
    CTrackManager manager;
    ASSERT_TRUE(LoadFromText(manager, AsText(b)));
    const auto& outline = dynamic_cast<const CStatisticalManual&>(*manager.objects()[0]);
    EXPECT_FALSE(outline.IsTracking());
    EXPECT_TRUE(outline.IsSelected());
    EXPECT_TRUE(outline.screenPoints().empty());
    EXPECT_EQ(outline.vertices().size(), 3u);
}

// The wide form is 0xFF, then 0xFFFE, then a length counted in UTF-16 units, then the units
// themselves. A 300-character string is too long for a one-byte length, so its form also starts
// with 0xFF.
TEST(StoredAnnotations, WideAndLongStringFormsAreRead) {
    std::vector<std::uint8_t> b;
    b.push_back(0xFF);
    PutU16(b, 0xFFFE); // wide form
    b.push_back(2);
    PutU16(b, u'H');
    PutU16(b, 0xB0);
    const std::string longText(300, 'x');
    CArchive writer;
    writer.WriteString(longText);
    b.insert(b.end(), writer.Output().begin(), writer.Output().end());
    CArchive ar(b);
    EXPECT_EQ(ar.ReadString(), "H\u00B0");
    EXPECT_EQ(ar.ReadString(), longText);
    EXPECT_EQ(writer.Output()[0], 0xFF);
}

TEST(StoredAnnotations, TextKeepsTheNarrowFormAndTakesTheWideOneOnlyWhenNeeded) {
    CArchive writer;
    writer.WriteString("37\u00B0 \u20AC");
    writer.WriteString("\u5c71\u7530");
    // The narrow form is one byte per character in Windows-1252: the degree sign is 0xB0 and the
    // euro sign is 0x80. The 5 characters plus the length byte make 6 bytes, which is why the wide
    // string starts at offset 6.
    const std::vector<std::uint8_t> narrow = {5, '3', '7', 0xB0, ' ', 0x80};
    ASSERT_GE(writer.Output().size(), narrow.size());
    EXPECT_TRUE(std::equal(narrow.begin(), narrow.end(), writer.Output().begin()));
    // Characters outside that code page need 0xFF 0xFE 0xFF, the length 2, and the UTF-16LE units.
    const std::vector<std::uint8_t> wide = {0xFF, 0xFE, 0xFF, 2, 0x71, 0x5C, 0x30, 0x75};
    EXPECT_TRUE(std::equal(wide.begin(), wide.end(), writer.Output().begin() + 6));
    CArchive reader(writer.Output());
    EXPECT_EQ(reader.ReadString(), "37\u00B0 \u20AC");
    EXPECT_EQ(reader.ReadString(), "\u5c71\u7530");
}

TEST(StoredAnnotations, NotesAreBoundedWhenLoaded) {
    const std::string text = std::string(600, 'a') + "\n";
    CTrackManager manager;
    manager.Append(std::make_unique<CTrackText>(CDoublePoint{}, "x"));
    CArchive ar;
    ar.Bytes().WriteU32(1);
    ar.WriteObject(manager.objects()[0].get());
    // The one-character note ends in its narrow string, a length byte 1 followed by 'x'. Those are
    // the two bytes cut off below.
    auto bytes = ar.Output();
    // Replace the one-character text by the long one.
    bytes.resize(bytes.size() - 2);
    CArchive tail;
    tail.WriteString(text);
    bytes.insert(bytes.end(), tail.Output().begin(), tail.Output().end());
    CTrackManager loaded;
    ASSERT_TRUE(LoadFromText(loaded, AsText(bytes)));
    const auto& note = dynamic_cast<const CTrackText&>(*loaded.objects()[0]);
    // The 601 stored characters load as 500: 499 copies of 'a' and the final newline.
    EXPECT_EQ(note.text(), std::string(499, 'a') + "\n");
}

} // namespace
