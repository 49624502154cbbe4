// pixra-media encode and decode, run as the program.
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>

#include "catalogue/CMediaKeys.h"
#include "catalogue/DecryptStream.h"
#include "tests/catalogue/ReferenceSafer.h"
#include "tests/catalogue/TestMedium.h"

namespace {

using cataloguetest::Bytes;

struct Run {
    int status = -1;
    std::string out;
};

// Runs the tool with its standard error joined to standard output.
Run RunTool(const std::string& arguments) {
    Run run;
    const std::string command = std::string(PIXRA_MEDIA_TOOL) + " " + arguments + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        run.out.append(buffer, got);
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(MediaTool, EncodeThenDecodeGivesBackTheBytes) {
    const cataloguetest::TempFolder folder;
    const cataloguetest::EnvironmentVariable key("PIXRA_MEDIA_KEY", std::nullopt);
    const std::string index = "<Media SoftwareRelease=\"r\">\n<Patient>\xC2\xB0</Patient>\r\n</Media>";
    const auto plain = folder.Path() / "plain.xml";
    const auto protectedFile = folder.Path() / "PIXRA.XML";
    cataloguetest::WriteBytes(plain, Bytes(index));

    const auto encoded = RunTool("encode " + plain.string() + " " + protectedFile.string());
    ASSERT_EQ(encoded.status, 0) << encoded.out;
    EXPECT_EQ(encoded.out, "");
    const auto decoded = RunTool("decode " + protectedFile.string());
    EXPECT_EQ(decoded.status, 0);
    EXPECT_EQ(decoded.out, index);

    ASSERT_EQ(RunTool("encode --token " + plain.string() + " " + protectedFile.string()).status, 0);
    const auto bytes = cataloguetest::ReadBytes(protectedFile);
    const auto token = CMediaKeys::BuiltIn().accessToken + "\r\n";
    ASSERT_GT(bytes.size(), token.size());
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(token.size())), token);
    EXPECT_EQ(RunTool("decode " + protectedFile.string()).out, index);
}

TEST(MediaTool, DecodesAForeignFileWithTheKeyFromTheEnvironment) {
    const cataloguetest::TempFolder folder;
    const cataloguetest::EnvironmentVariable key("PIXRA_MEDIA_KEY", "f0e1d2c3b4a5968778695a4b3c2d1e0f");
    const testsafer::Key raw = {0xF0, 0xE1, 0xD2, 0xC3, 0xB4, 0xA5, 0x96, 0x87,
                                0x78, 0x69, 0x5A, 0x4B, 0x3C, 0x2D, 0x1E, 0x0F};
    const std::string index = "<Media SoftwareRelease=\"foreign\"></Media>";
    auto data = Bytes(std::string("\x01\x00\x00\x00\x00\x00\x00\x00", 8));
    data.insert(data.end(), index.begin(), index.end());
    const auto path = folder.Path() / "PIXRA.XML";
    cataloguetest::WriteBytes(path, testsafer::ProtectIndependently(raw, kProtectedHeaderLine, data));
    const auto run = RunTool("decode " + path.string());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, index);
}

TEST(MediaTool, RefusesAMalformedKeyWithoutPrintingIt) {
    const cataloguetest::EnvironmentVariable key("PIXRA_MEDIA_KEY", "secretsecretsecretsecretsecretXX");
    const auto run = RunTool("decode /nonexistent");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("PIXRA_MEDIA_KEY"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("secret"), std::string::npos) << run.out;
}

TEST(MediaTool, DecodeOfAPlainFileFailsWithTheDecoderMessage) {
    const cataloguetest::TempFolder folder;
    const cataloguetest::EnvironmentVariable key("PIXRA_MEDIA_KEY", std::nullopt);
    const auto path = folder.Path() / "plain.xml";
    cataloguetest::WriteBytes(path, Bytes("<Media></Media>"));
    const auto run = RunTool("decode " + path.string());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("CDicomDirTreeCtrl::DecryptStream(): the action file is not encrypted."),
              std::string::npos)
        << run.out;
}

} // namespace

namespace {

TEST(MediaTool, DemoThenDecodeShowsTheIndexAndBuildSummarises) {
    const cataloguetest::TempFolder folder;
    const cataloguetest::EnvironmentVariable key("PIXRA_MEDIA_KEY", std::nullopt);
    const auto demo = folder.Path() / "demo";
    const auto made = RunTool("demo --out " + demo.string());
    ASSERT_EQ(made.status, 0) << made.out;
    EXPECT_NE(made.out.find("3 patients, 3 studies, 8 series, 95 images, 0 skipped files"), std::string::npos)
        << made.out;

    const auto decoded = RunTool("decode " + (demo / "VIEWER" / "PIXRA.XML").string());
    EXPECT_EQ(decoded.status, 0);
    EXPECT_TRUE(decoded.out.starts_with("<?xml")) << decoded.out.substr(0, 200);
    EXPECT_NE(decoded.out.find("<Patient>DEMO^HEAD<Study Id=\""), std::string::npos);
    EXPECT_NE(decoded.out.find(">P1\\S3\\IM0001</Image>"), std::string::npos);

    cataloguetest::WriteBytes(demo / "DICOM" / "README", Bytes("not an image"));
    const auto built =
        RunTool("build --out " + (folder.Path() / "built").string() + " " + (demo / "DICOM").string());
    ASSERT_EQ(built.status, 0) << built.out;
    EXPECT_NE(built.out.find("skipped " + (demo / "DICOM" / "README").string()), std::string::npos)
        << built.out;
    EXPECT_NE(built.out.find("3 patients, 3 studies, 8 series, 95 images, 1 skipped files"),
              std::string::npos)
        << built.out;
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "built" / "DICOM" / "IM000095"));

    EXPECT_EQ(RunTool("demo --out " + demo.string()).status, 1); // not empty
    EXPECT_EQ(RunTool("build " + demo.string()).status, 2);      // no --out
}

} // namespace
