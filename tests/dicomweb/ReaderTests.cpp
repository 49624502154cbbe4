// The readers of an archive's answers: JSON, the data sets of search answers, and the
// multipart body of a retrieval.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/CMultipartReader.h"
#include "catalogue/DicomJsonModel.h"
#include "catalogue/JsonValue.h"

using namespace std::string_literals;

namespace {

// The text mixes leading bytes and whitespace, string escapes including a surrogate pair, an
// exponent, literals, and a bare integer. The parser must turn each escape into UTF-8 bytes.
TEST(Json, ReadsValuesEscapesAndSurrogatePairs) {
    std::string error;
    const auto value = ParseJson("\xEF\xBB\xBF [ {\"a\": \"x\\u00e9\\ud83d\\ude00\\n\", \"b\": -12.5e1, "
                                 "\"c\": [true, false, null]}, 20201231 ]",
                                 error);
    ASSERT_TRUE(value) << error;
    ASSERT_TRUE(value->IsArray());
    ASSERT_EQ(value->items().size(), 2u);
    const CJsonValue& object = value->items()[0];
    EXPECT_EQ(object.Find("a")->text(), "x\xC3\xA9\xF0\x9F\x98\x80\n");
    // The number -12.5e1 is -12.5 × 10, which is -125.
    EXPECT_DOUBLE_EQ(object.Find("b")->number(), -125.0);
    EXPECT_EQ(object.Find("c")->items().size(), 3u);
    EXPECT_TRUE(object.Find("c")->items()[0].boolean());
    EXPECT_FALSE(object.Find("c")->items()[1].boolean());
    // text() on a number gives its literal as written, so 20201231 reads back as "20201231", the
    // way the study date is read.
    EXPECT_EQ(value->items()[1].text(), "20201231");
}

TEST(Json, RefusesBrokenTextWithAMessage) {
    const std::string deep(100, '[');
    const char* const broken[] = {
        "",    "[1,]",       "{\"a\" 1}",  "[1] x", "\"abc", "[\"\\ud800\"]", "[\"\\x\"]", "[01x]",
        "[-]", "{\"a\":1,}", "[\"a\nb\"]", "tru",   "[1.]",  "[1e]",          "{1:2}"};
    // Each case must fail with a non-empty message: empty input, trailing commas, a missing colon,
    // trailing text, an unclosed string, a lone surrogate, a bad escape, leading-zero and
    // incomplete numbers, a raw newline in a string, a cut-off literal and a non-string key.
    for (const char* text : broken) {
        std::string error;
        EXPECT_FALSE(ParseJson(text, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    std::string error;
    // The 100 brackets are never closed, yet the message must mention nesting, so the depth limit
    // is hit before the end of text is noticed.
    EXPECT_FALSE(ParseJson(deep, error));
    EXPECT_NE(error.find("nesting"), std::string::npos) << error;
    CJsonLimits small;
    small.maxBytes = 4;
    // maxBytes of 4 is below the 7 bytes of "[1,2,3]", so otherwise valid text is refused.
    EXPECT_FALSE(ParseJson("[1,2,3]", error, small));
}

// A study as an archive answers it: person names as objects, counts as numbers, empty
// attributes without a value, and an attribute not asked for with an inline binary.
constexpr const char* kStudies = R"([{
  "00080020": {"vr": "DA", "Value": ["20040826"]},
  "00080030": {"vr": "TM", "Value": ["185059"]},
  "00080050": {"vr": "SH"},
  "00080061": {"vr": "CS", "Value": ["MR", "SR"]},
  "00081030": {"vr": "LO", "Value": ["Head"]},
  "00100010": {"vr": "PN", "Value": [{"Alphabetic": "M\u00fcller^Anna"}]},
  "00100020": {"vr": "LO", "Value": ["4MR1"]},
  "00291010": {"vr": "OB", "InlineBinary": "AAEC"},
  "0020000D": {"vr": "UI", "Value": ["1.2.3.4"]},
  "00201206": {"vr": "IS", "Value": [2]},
  "00201208": {"vr": "IS", "Value": ["17 "]}
}])";

TEST(DicomJsonModel, ReadsStudiesAndSeries) {
    std::vector<CArchiveStudy> studies;
    std::string error;
    // The patient name comes from the "Alphabetic" member. The series count is given as the number
    // 2 and the instance count as the string "17 " with a trailing space, and both are read as
    // integers.
    ASSERT_TRUE(ReadArchiveStudies(kStudies, studies, error)) << error;
    ASSERT_EQ(studies.size(), 1u);
    CArchiveStudy expected;
    expected.studyUid = "1.2.3.4";
    expected.patientName = "M\xC3\xBCller^Anna";
    expected.patientId = "4MR1";
    expected.date = "20040826";
    expected.time = "185059";
    expected.description = "Head";
    expected.modalities = {"MR", "SR"};
    expected.seriesCount = 2;
    expected.instanceCount = 17;
    EXPECT_EQ(studies[0], expected);

    std::vector<CArchiveSeries> series;
    // The second series gives its number as "x". That yields std::nullopt for the number rather
    // than failing the whole answer.
    ASSERT_TRUE(ReadArchiveSeries(R"([{"0020000E": {"vr": "UI", "Value": ["1.2.3.4.5"]},
        "00200011": {"vr": "IS", "Value": [3]}, "00080060": {"vr": "CS", "Value": ["MR"]},
        "0008103E": {"vr": "LO", "Value": ["T1 axial"]}, "00201209": {"vr": "IS", "Value": [24]}}, {
        "0020000E": {"vr": "UI", "Value": ["1.2.3.4.6"]}, "00200011": {"vr": "IS", "Value": ["x"]}}])",
                                  series, error))
        << error;
    ASSERT_EQ(series.size(), 2u);
    EXPECT_EQ(series[0].seriesUid, "1.2.3.4.5");
    EXPECT_EQ(series[0].number, 3);
    EXPECT_EQ(series[0].description, "T1 axial");
    EXPECT_EQ(series[0].instanceCount, 24);
    EXPECT_EQ(series[1].number, std::nullopt);
}

TEST(DicomJsonModel, AnAnswerOfAnotherShapeFailsWhole) {
    const struct {
        const char* json;
        const char* says;
    } cases[] = {
        {"<html>Login</html>", "not JSON"},
        {R"({"0020000D": {"vr": "UI", "Value": ["1.2"]}})", "not a list"},
        {R"([["1.2"]])", "not an object"},
        {R"([{"0020000D": {"Value": ["1.2"]}}])", "no VR"},
        {R"([{"StudyInstanceUID": {"vr": "UI", "Value": ["1.2"]}}])", "not a tag"},
        {R"([{"0020000D": {"vr": "UI", "Value": ["1.2"]}}, {"00100010": {"vr": "PN"}}])",
         "no Study Instance UID"},
    };
    // Every case fails the whole read, and the error contains the listed phrase. studies stays
    // empty even in the last case, where the first item is valid and only the second lacks a Study
    // Instance UID.
    for (const auto& c : cases) {
        std::vector<CArchiveStudy> studies;
        std::string error;
        EXPECT_FALSE(ReadArchiveStudies(c.json, studies, error)) << c.json;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.json << " -> " << error;
        EXPECT_TRUE(studies.empty());
    }
}

// Parts as they were handed over: headers, then the bytes.
struct Collected {
    // Holds the headers of each part and its body, which is appended across data calls. pieces
    // counts those calls.
    std::vector<CPartHeaders> headers;
    std::vector<std::string> bodies;
    std::size_t pieces = 0;
};

// The lambdas hold `collected` by reference, so it must outlive the handler and the reader that
// owns it. Every callback returns true, so only the reader's own checks can fail.
CMultipartHandler Collector(Collected& collected) {
    CMultipartHandler handler;
    handler.begin = [&collected](const CPartHeaders& headers, std::string&) {
        collected.headers.push_back(headers);
        collected.bodies.emplace_back();
        return true;
    };
    handler.data = [&collected](std::span<const std::uint8_t> bytes, std::string&) {
        collected.bodies.back().append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        ++collected.pieces;
        return true;
    };
    handler.end = [](std::string&) { return true; };
    return handler;
}

// Feeds `body` in chunks of `chunk` bytes; the error, empty when the body was read whole.
std::string FeedInChunks(const std::string& boundary, const std::string& body, std::size_t chunk,
                         Collected& collected, CMultipartLimits limits = {}) {
    // Feeds the body in slices, for example 10 bytes in chunks of 4 as 4, 4 and 2. It returns the
    // first Feed error; otherwise Finish decides whether the body ended properly.
    CMultipartReader reader(boundary, Collector(collected), limits);
    std::string error;
    for (std::size_t at = 0; at < body.size(); at += chunk) {
        const std::string_view piece = std::string_view(body).substr(at, chunk);
        if (!reader.Feed(std::span(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()), error))
            return error;
    }
    return reader.Finish(error) ? std::string() : error;
}

TEST(MultipartReader, GivesTheSamePartsHoweverTheBodyIsCut) {
    // A preamble, a part whose bytes hold the boundary's start and a line end, padding after
    // a boundary, a part without headers, and an epilogue.
    const std::string boundary = "b0-und:ary";
    // The `s` suffix keeps the embedded NUL, where a plain literal would end at it. The body also
    // carries partial boundary lines that must stay data.
    const std::string first = "DICM\r\n--b0-und\r\n--b0-und:ar\0y"s;
    const std::string body = "ignored preamble\r\n--b0-und:ary\r\nContent-Type: application/dicom\r\n"
                             "Content-Length:  " +
                             std::to_string(first.size()) + "\r\n\r\n" + first +
                             "\r\n--b0-und:ary  \r\n\r\nsecond\r\n--b0-und:ary--\r\nepilogue";
    // Trying every chunk size from 1 to the whole body cuts the boundary, the CRLFs and the
    // headers at every possible position. The parts must come out the same each time.
    for (std::size_t chunk = 1; chunk <= body.size(); ++chunk) {
        Collected collected;
        ASSERT_EQ(FeedInChunks(boundary, body, chunk, collected), "") << "chunk " << chunk;
        ASSERT_EQ(collected.bodies.size(), 2u) << "chunk " << chunk;
        EXPECT_EQ(collected.bodies[0], first) << "chunk " << chunk;
        EXPECT_EQ(collected.bodies[1], "second") << "chunk " << chunk;
        // The header names are looked up in lower case, while the body writes "Content-Type". The
        // two spaces after "Content-Length:" do not reach the value.
        EXPECT_EQ(FindPartHeader(collected.headers[0], "content-type"), "application/dicom");
        EXPECT_EQ(FindPartHeader(collected.headers[0], "content-length"), std::to_string(first.size()));
        // The second part has no headers, so its header list is empty. The spaces after its
        // boundary are accepted as padding.
        EXPECT_TRUE(collected.headers[1].empty());
    }
}

TEST(MultipartReader, HandsALargePartOverInPiecesAndStopsAtItsLimit) {
    const std::string payload(1 << 20, 'x');
    const std::string body = "--B\r\n\r\n" + payload + "\r\n--B--";
    Collected collected;
    ASSERT_EQ(FeedInChunks("B", body, 64 * 1024, collected), "");
    EXPECT_EQ(collected.bodies[0].size(), payload.size());
    // Each chunk goes on as it arrives: nothing waits for the part's end.
    EXPECT_GE(collected.pieces, 16u);

    CMultipartLimits limits;
    // A 1000-byte part limit against the 1 MiB part must fail with "larger than allowed".
    limits.maxPartBytes = 1000;
    Collected limited;
    EXPECT_NE(FeedInChunks("B", body, 4096, limited, limits).find("larger than allowed"), std::string::npos);
}

TEST(MultipartReader, BrokenBodiesFailWithAMessage) {
    const struct {
        std::string body;
        const char* says;
    } cases[] = {
        {"no boundary at all", "no boundary opens"},
        {"--B\r\nContent-Type: a\r\n\r\ndata", "breaks off inside part 1"},
        {"--B\r\n\r\none\r\n--B", "ends before its closing boundary"},
        {"--B\r\n\r\none\r\n--BX\r\n\r\ntwo\r\n--B--", "broken boundary after part 1"},
        {"--B\r\nno colon here\r\n\r\none\r\n--B--", "malformed"},
        {"--B\r\nContent-Type: " + std::string(20000, 'a'), "do not end"},
        {std::string(70000, 'p') + "\r\n--B\r\n\r\n\r\n--B--", "no boundary opens"},
    };
    // Every case is fed 7 bytes at a time. The last two show that headers without an end and a
    // 70000-byte preamble are both refused rather than buffered without bound.
    for (const auto& c : cases) {
        Collected collected;
        const std::string error = FeedInChunks("B", c.body, 7, collected);
        EXPECT_NE(error.find(c.says), std::string::npos) << c.body.substr(0, 60) << " -> " << error;
    }
}

TEST(MultipartReader, TakesTheBoundaryFromTheContentType) {
    const struct {
        const char* type;
        const char* boundary; // nullptr: refused
    } cases[] = {
        {"multipart/related; type=\"application/dicom\"; boundary=70b4-22:6d", "70b4-22:6d"},
        {"Multipart/Related;boundary=\"a=b c\";type=application/dicom", "a=b c"},
        {"multipart/related; boundary=\"a;b\"", nullptr},
        {"multipart/related; type=\"application/dicom\"", nullptr},
        {"application/dicom+json", nullptr},
        {"multipart/related; boundary=\"\"", nullptr},
        {"multipart/related; boundary=\"a\r\nb\"", nullptr},
        {"multipart/related; boundary=\"open", nullptr},
    };
    // Accepted forms include an unquoted boundary after another parameter, and a mixed-case type
    // with a quoted value containing '=' and a space. Every refusal must set a message.
    for (const auto& c : cases) {
        std::string error;
        const auto boundary = MultipartBoundary(c.type, error);
        if (c.boundary) {
            EXPECT_EQ(boundary, std::optional<std::string>(c.boundary)) << c.type << " " << error;
        } else {
            EXPECT_FALSE(boundary) << c.type;
            EXPECT_FALSE(error.empty());
        }
    }
}

} // namespace
