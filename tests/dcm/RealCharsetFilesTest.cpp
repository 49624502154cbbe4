// Files from other systems, one per character set, read through the toolkit and decoded
// by their own Specific Character Set. They stay outside the repository: the test takes
// them from the git folder under PIXRA_REAL_DATA and skips when it is not there.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "dcm/CharacterSets.h"
#include "dcm/dictionary.h"
#include "dcm/stream.h"
#include "dcm/tags.h"

namespace {

using dcm::MakeTag;

std::optional<std::filesystem::path> CharsetRepository() {
    const char* root = std::getenv("PIXRA_REAL_DATA");
    if (!root || !*root)
        return std::nullopt;
    const auto repo = std::filesystem::path(root) / "pydicom+pydicom" / "repo";
    if (!std::filesystem::exists(repo))
        return std::nullopt;
    return repo;
}

// The file's bytes as the repository's newest commit holds them; none when git cannot
// give them.
std::optional<std::vector<std::uint8_t>> ExtractFile(const std::filesystem::path& repo,
                                                     const std::string& name) {
    const std::string command = "git -C '" + repo.string() + "' show HEAD:src/pydicom/data/charset_files/" +
                                name + ".dcm 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    if (pclose(pipe) != 0 || bytes.empty())
        return std::nullopt;
    return bytes;
}

// Where the text is: an element of the data set, or of the first item of a sequence.
struct Row {
    const char* file;
    std::uint32_t sequence; // 0: the element is in the data set itself
    std::uint32_t tag;
    const char* expected;
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.file;
}

// A person name decodes as one; the rest as text. Multiple values are joined again by
// backslashes before decoding, as a caller does.
std::string DecodedValue(const dcm::CDicomTag& element, const std::string& charset) {
    const auto joined = [](const std::vector<std::string>& values) {
        std::string text;
        for (std::size_t i = 0; i < values.size(); ++i)
            text += (i ? "\\" : "") + values[i];
        return text;
    };
    if (const auto* pn = dynamic_cast<const dcm::CDicomTag_PN*>(&element))
        return dcm::DecodePersonName(joined(pn->Values()), charset);
    if (const auto* lo = dynamic_cast<const dcm::CDicomTag_LO*>(&element))
        return dcm::DecodeText(joined(lo->Values()), charset);
    if (const auto* lt = dynamic_cast<const dcm::CDicomLongTextTag*>(&element))
        return dcm::DecodeText(lt->Text(), charset);
    ADD_FAILURE() << "not a text element";
    return {};
}

// The names are those the files were made with. Where a name ends in "=", the file
// holds an empty phonetic group, and it is kept.
const Row kRows[] = {
    {"chrArab", 0, MakeTag(0x0010, 0x0010), "قباني^لنزار"},
    {"chrFren", 0, MakeTag(0x0010, 0x0010), "Buc^Jérôme"},
    {"chrFrenMulti", 0, MakeTag(0x0010, 0x1001), "Buc^Jérôme\\Buc^Jérôme"},
    {"chrGerm", 0, MakeTag(0x0010, 0x0010), "Äneas^Rüdiger"},
    {"chrGreek", 0, MakeTag(0x0010, 0x0010), "Διονυσιος"},
    {"chrH31", 0, MakeTag(0x0010, 0x0010), "Yamada^Tarou=山田^太郎=やまだ^たろう"},
    {"chrH32", 0, MakeTag(0x0010, 0x0010), "ﾔﾏﾀﾞ^ﾀﾛｳ=山田^太郎=やまだ^たろう"},
    {"chrHbrw", 0, MakeTag(0x0010, 0x0010), "שרון^דבורה"},
    {"chrI2", 0, MakeTag(0x0010, 0x0010), "Hong^Gildong=洪^吉洞=홍^길동"},
    {"chrJapMulti", 0, MakeTag(0x0010, 0x0010), "やまだ^たろう"},
    {"chrJapMulti", 0, MakeTag(0x0010, 0x1001), "やまだ^たろう\\やまだ^たろう"},
    {"chrJapMulti", 0, MakeTag(0x0010, 0x21B0), "たろう"},
    {"chrJapMultiExplicitIR6", 0, MakeTag(0x0010, 0x0010), "やまだ^たろう"},
    {"chrJapMultiExplicitIR6", 0, MakeTag(0x0010, 0x1001), "やまだ^たろう\\やまだ^たろう"},
    {"chrKoreanMulti", 0, MakeTag(0x0010, 0x0010), "김희중"},
    {"chrKoreanMulti", 0, MakeTag(0x0010, 0x1001), "김희중\\김희중"},
    {"chrKoreanMulti", 0, MakeTag(0x0010, 0x21B0), "김희중"},
    {"chrRuss", 0, MakeTag(0x0010, 0x0010), "Люкceмбypг"},
    {"chrX1", 0, MakeTag(0x0010, 0x0010), "Wang^XiaoDong=王^小東="},
    {"chrX2", 0, MakeTag(0x0010, 0x0010), "Wang^XiaoDong=王^小东="},
    // The item declares a set of its own, unlike the data set.
    {"chrSQEncoding", MakeTag(0x0032, 0x1064), MakeTag(0x0010, 0x0010), "ﾔﾏﾀﾞ^ﾀﾛｳ=山田^太郎=やまだ^たろう"},
    // The item declares none and takes the data set's.
    {"chrSQEncoding1", MakeTag(0x0032, 0x1064), MakeTag(0x0010, 0x0010), "ﾔﾏﾀﾞ^ﾀﾛｳ=山田^太郎=やまだ^たろう"},
};

class RealCharsetFiles : public ::testing::TestWithParam<Row> {};

TEST_P(RealCharsetFiles, DecodeToTheirUnicodeNames) {
    const Row& row = GetParam();
    const auto repo = CharsetRepository();
    if (!repo)
        GTEST_SKIP() << "PIXRA_REAL_DATA does not hold pydicom+pydicom/repo";
    const auto bytes = ExtractFile(*repo, row.file);
    if (!bytes)
        GTEST_SKIP() << "git cannot give " << row.file << ".dcm from " << repo->string();

    dcm::CDicomTagStream file;
    std::string failure;
    ASSERT_TRUE(
        file.ReadBuffer(dcm::CFileBuffer::FromBytes(*bytes), dcm::BuiltinDictionary(), nullptr, &failure))
        << failure;
    const dcm::CDicomTagStream* dataSet = &file;
    std::string charset = dcm::GetSpecificCharacterSet(file);
    if (row.sequence) {
        const auto* sequence = dynamic_cast<const dcm::CDicomTag_SQ*>(file.FindTag(row.sequence));
        ASSERT_TRUE(sequence && sequence->GetItemCount() > 0);
        dataSet = &sequence->GetItem(0).DataSet();
        if (const std::string own = dcm::GetSpecificCharacterSet(*dataSet); !own.empty())
            charset = own;
    }
    const dcm::CDicomTag* element = dataSet->FindTag(row.tag);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(DecodedValue(*element, charset), row.expected) << "charset " << charset;
}

INSTANTIATE_TEST_SUITE_P(CharacterSets, RealCharsetFiles, ::testing::ValuesIn(kRows), [](const auto& param) {
    std::string name = std::string(param.param.file) + "_" + std::to_string(param.index);
    for (auto& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
});

} // namespace
