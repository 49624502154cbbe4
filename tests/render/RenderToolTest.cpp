// pixra-render run as a program on fixture files in a scratch folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <QImageReader>
#include <QProcess>

#include "tests/render/RenderFixtures.h"
#include "tests/support/TestFiles.h"

namespace {

namespace fs = std::filesystem;

// The exit code stays -1 when the tool did not end normally, so a crash never reads as success or
// as a usage error.
struct RunResult {
    int exitCode = -1;
    std::string errors;
};

// Runs the tool without a display and, unless `platform` names one, without a platform
// chosen for it.
RunResult RunTool(const std::vector<std::string>& args, const QString& platform = {}) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The test program's main sets QT_QPA_PLATFORM to offscreen, and systemEnvironment inherits
    // it. It is dropped so the tool picks its own platform unless `platform` asks for one.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (!platform.isEmpty())
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    // With no X11 or Wayland display named, the tool cannot draw through a desktop session, only
    // headless.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    process.setProcessEnvironment(environment);
    QStringList arguments;
    for (const auto& arg : args)
        arguments << QString::fromStdString(arg);
    process.start(QStringLiteral(PIXRA_RENDER_TOOL), arguments);
    // If the tool has not finished within 60 seconds, the test fails. The exit code and error text
    // are still read afterwards.
    EXPECT_TRUE(process.waitForFinished(60000));
    RunResult result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.errors = process.readAllStandardError().toStdString();
    return result;
}

// The file is read in binary mode so that the comparison with the written bytes is exact on every
// platform.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class RenderTool : public testing::Test {
protected:
    // Each test gets a fresh scratch folder holding image.dcm, a 64 x 48 image with its marker at
    // (10, 5), and notes.txt, which is plain text that cannot be read as an image.
    void SetUp() override {
        authoring::ImageParams params = rendertest::MarkerImage(64, 48, {10, 5});
        m_image = m_folder.Write("image.dcm", rendertest::FileBytes(authoring::MakeImageDataSet(params)));
        const std::string text = "not an image at all";
        m_text =
            m_folder.Write("notes.txt", {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    }
    // The path of `name` in the scratch folder. It is used for outputs that do not exist yet.
    fs::path Out(const std::string& name) const { return m_folder.Path() / name; }

    testsupport::CTempDir m_folder;
    fs::path m_image;
    fs::path m_text;
};

// One row of the parameterised output test: the test name, the output file name, extra options,
// the expected picture size and the format name QImageReader must detect.
struct WrittenCase {
    const char* name;
    const char* output;
    std::vector<std::string> options;
    QSize size;
    const char* format;
};

// This makes gtest print only the case's name for a failing parameter, instead of a dump of the
// struct's bytes.
void PrintTo(const WrittenCase& c, std::ostream* os) {
    *os << c.name;
}

class RenderToolWrites : public RenderTool, public testing::WithParamInterface<WrittenCase> {};

TEST_P(RenderToolWrites, WritesThePictureByTheExtension) {
    const WrittenCase& c = GetParam();
    // The input and output come first, and then the case's options in their given order.
    std::vector<std::string> args{m_image.string(), Out(c.output).string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const RunResult result = RunTool(args);
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    QImageReader reader(QString::fromStdString(Out(c.output).string()));
    // QImageReader detects the format from the content. A wrong encoder under the right extension
    // would fail here.
    EXPECT_EQ(reader.format(), QByteArray(c.format));
    const QImage picture = reader.read();
    ASSERT_FALSE(picture.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(picture.size(), c.size);
    // Only the picture is left in the folder: no temporary file.
    int files = 0;
    // The three entries are image.dcm, notes.txt and the new picture. A leftover temporary file
    // from writing would make a fourth.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_folder.Path()))
        ++files;
    EXPECT_EQ(files, 3);
}

// The default output is 512 x 512. The upper-case .JPG extension checks that the format is chosen
// regardless of the extension's case, and --size=96x64 checks the option's joined form.
INSTANTIATE_TEST_SUITE_P(
    Outputs, RenderToolWrites,
    testing::Values(WrittenCase{"png_default", "cell.png", {}, {512, 512}, "png"},
                    WrittenCase{"jpg_sized", "cell.JPG", {"--size", "200x120"}, {200, 120}, "jpeg"},
                    WrittenCase{"bmp_all_options",
                                "cell.bmp",
                                {"--size=96x64", "--window", "1000,2000", "--orientation", "5", "--zoom",
                                 "1.5", "--mode", "2", "--cap", "1"},
                                {96, 64},
                                "bmp"},
                    WrittenCase{"no_overlay", "cell.png", {"--mode", "0"}, {512, 512}, "png"}),
    [](const testing::TestParamInfo<WrittenCase>& param) { return std::string(param.param.name); });

TEST_F(RenderTool, UnreadableInputFailsAndLeavesAnExistingOutputUntouched) {
    const std::string old = "old picture";
    // A picture file already exists, so each failing run below must leave its bytes as they are.
    m_folder.Write("cell.png", {reinterpret_cast<const std::uint8_t*>(old.data()), old.size()});
    // The inputs are a file that exists but is not an image and a path that does not exist. Both
    // must give exit code 1, name the input on standard error and leave cell.png unchanged.
    for (const fs::path& input : {m_text, m_folder.Path() / "missing.dcm"}) {
        const RunResult result = RunTool({input.string(), Out("cell.png").string()});
        EXPECT_EQ(result.exitCode, 1) << input;
        EXPECT_NE(result.errors.find(input.string()), std::string::npos) << result.errors;
        EXPECT_EQ(ReadText(Out("cell.png")), old);
    }
    // When the output does not exist yet, a failed run must not create it, not even as an empty
    // file.
    const RunResult fresh = RunTool({m_text.string(), Out("fresh.png").string()});
    EXPECT_EQ(fresh.exitCode, 1);
    EXPECT_FALSE(fs::exists(Out("fresh.png")));
}

TEST_F(RenderTool, AFileWithoutPixelsGivesTheToolkitsMessage) {
    const auto dataSet = authoring::MakeImageDataSet(rendertest::MarkerImage(8, 8, {0, 0}));
    authoring::CDataSetBuilder withoutRows;
    // The element with tag 0x00280010 is left out so the file lacks the value the tool's message
    // is expected to name as ROWS.
    for (const auto& element : dataSet.Elements())
        if (element.tag != 0x00280010)
            withoutRows.Add(element);
    const fs::path input = m_folder.Write("norows.dcm", rendertest::FileBytes(withoutRows));
    const RunResult result = RunTool({input.string(), Out("cell.png").string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.errors.find("ROWS"), std::string::npos) << result.errors;
    EXPECT_FALSE(fs::exists(Out("cell.png")));
}

TEST_F(RenderTool, BadCommandLinesGiveTheUsageAndExitTwo) {
    const std::string in = m_image.string();
    const std::string out = Out("cell.png").string();
    const std::string folder = Out("pictures").string();
    // Each line here is malformed: arguments missing or extra, a bad extension, sizes out of
    // range, values out of range or unparsable, unknown options, or options of one form given to
    // the other. Each must exit 2 with the usage text.
    const std::vector<std::vector<std::string>> lines{
        {},
        {in},
        {in, Out("cell.gif").string()},
        {in, out, "--size", "0x10"},
        {in, out, "--size", "512"},
        {in, out, "--size", "9000x10"},
        {in, out, "--window", "100,0"},
        {in, out, "--window", "100"},
        {in, out, "--orientation", "8"},
        {in, out, "--zoom", "1,5"}, // a decimal comma is not a number here
        {in, out, "--zoom", "0"},
        {in, out, "--mode", "3"},
        {in, out, "--cap", "-1"},
        {in, out, "--frame", "0"},
        {in, out, "--colour", "red"},
        {in, out, "--mode"},
        {in, out, "extra"},
        // The batch form's options, and the one-file form given them without --out.
        {in, "--out"},
        {in, "--out="},
        {"--out", folder},
        {in, "--out", folder, "--format", "gif"},
        {in, "--out", folder, "--all-frames=yes"},
        {in, "--out", folder, "--all-frames", "--frame", "2"},
        {in, out, "--format", "png"},
        {in, out, "--all-frames"},
    };
    // The arguments are joined into `shown` so that a failure names the command line that caused
    // it.
    for (const auto& line : lines) {
        const RunResult result = RunTool(line);
        std::string shown;
        for (const auto& arg : line)
            shown += arg + " ";
        EXPECT_EQ(result.exitCode, 2) << shown;
        EXPECT_NE(result.errors.find("usage: pixra-render"), std::string::npos) << shown;
    }
    // Not one of the rejected lines created the output picture or the batch folder.
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(folder));
}

} // namespace

namespace {

TEST_F(RenderTool, DrawsTheOverlayUnlessModeZero) {
    // The plain picture is drawn with --mode 0 and the other with the default mode. The pixels
    // that differ are counted only where the overlay picture is pure yellow.
    ASSERT_EQ(RunTool({m_image.string(), Out("plain.png").string(), "--mode", "0"}).exitCode, 0);
    ASSERT_EQ(RunTool({m_image.string(), Out("overlay.png").string()}).exitCode, 0);
    const QImage plain(QString::fromStdString(Out("plain.png").string()));
    const QImage overlay(QString::fromStdString(Out("overlay.png").string()));
    ASSERT_EQ(plain.size(), overlay.size());
    int yellow = 0;
    for (int y = 0; y < overlay.height(); ++y)
        for (int x = 0; x < overlay.width(); ++x)
            if (plain.pixel(x, y) != overlay.pixel(x, y) && overlay.pixel(x, y) == qRgb(255, 255, 0))
                ++yellow;
    EXPECT_GT(yellow, 50); // the overlay's text colour
}

// The tool's own platform reads no font configuration; its pictures must still be the
// ones the offscreen platform (fonts through fontconfig, as in the viewer) draws, text
// and the overlay level chosen from text widths included.
TEST_F(RenderTool, OwnPlatformDrawsWhatTheOffscreenPlatformDraws) {
    // The sizes include a small cell, a wide cell with zoom 2, and mode 2 with cap 1. These change
    // the text laid out and the overlay level chosen from its widths.
    const std::vector<std::vector<std::string>> optionSets{
        {},
        {"--mode", "2", "--cap", "1"},
        {"--size", "150x90"},
        {"--size", "900x300", "--zoom", "2"},
    };
    for (const auto& options : optionSets) {
        std::vector<std::string> own{m_image.string(), Out("own.png").string()};
        std::vector<std::string> offscreen{m_image.string(), Out("offscreen.png").string()};
        own.insert(own.end(), options.begin(), options.end());
        offscreen.insert(offscreen.end(), options.begin(), options.end());
        ASSERT_EQ(RunTool(own).exitCode, 0);
        // This is the same command under the offscreen platform. Both pictures are turned into
        // RGB32 so that the comparison is pixel for pixel, not by stored format.
        ASSERT_EQ(RunTool(offscreen, QStringLiteral("offscreen")).exitCode, 0);
        const QImage ownPicture =
            QImage(QString::fromStdString(Out("own.png").string())).convertToFormat(QImage::Format_RGB32);
        const QImage offscreenPicture = QImage(QString::fromStdString(Out("offscreen.png").string()))
                                            .convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(ownPicture.isNull());
        EXPECT_EQ(ownPicture, offscreenPicture) << testing::PrintToString(options);
    }
}

// --frame picks a frame of a multi-frame file, from 1; a frame the file does not have is
// an error of the file.
TEST_F(RenderTool, RendersTheFrameAsked) {
    authoring::ImageParams params;
    params.rows = 8;
    params.columns = 8;
    params.windowCenter = 2048;
    params.windowWidth = 4096;
    // Two 8 x 8 frames follow each other: frame 1 is all 0 and frame 2 is all 4000. With centre
    // 2048 and width 4096, these draw as black and as near white.
    params.pixels.assign(64, 0);
    params.pixels.insert(params.pixels.end(), 64, 4000);
    const fs::path frames = m_folder.Write(
        "frames.dcm", rendertest::FileBytes(authoring::MakeImageDataSet(params).Text(0x00280008, "IS", "2")));
    const auto centreGrey = [&](const std::vector<std::string>& extra) {
        // --mode 0 leaves the overlay out, so text cannot cover the centre pixel that is sampled.
        std::vector<std::string> args{frames.string(), Out("frame.png").string(), "--mode", "0"};
        args.insert(args.end(), extra.begin(), extra.end());
        EXPECT_EQ(RunTool(args).exitCode, 0);
        const QImage picture(QString::fromStdString(Out("frame.png").string()));
        return qGray(picture.pixel(picture.width() / 2, picture.height() / 2));
    };
    // Without --frame, the first frame is drawn, just as with --frame 1.
    EXPECT_EQ(centreGrey({}), 0);
    EXPECT_EQ(centreGrey({"--frame", "1"}), 0);
    EXPECT_GT(centreGrey({"--frame", "2"}), 240);
    // Asking for frame 3 of a two-frame file exits 1, as an error of the file, not 2 as a usage
    // error. The message contains "not 3".
    const RunResult beyond = RunTool({frames.string(), Out("none.png").string(), "--frame", "3"});
    EXPECT_EQ(beyond.exitCode, 1);
    EXPECT_NE(beyond.errors.find("not 3"), std::string::npos) << beyond.errors;
}

} // namespace

namespace {

// The files under a folder, by their relative names.
std::set<std::string> FilesUnder(const fs::path& folder) {
    // A missing folder gives an empty set. The names use '/' as separator on every platform, so
    // they can be compared with literals such as "sub/deeper/…".
    std::set<std::string> names;
    if (fs::exists(folder))
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file())
                names.insert(entry.path().lexically_relative(folder).generic_string());
    return names;
}

// The reason the tool gives for `input` on standard error: the rest of the line that
// starts with "INPUT: " (the one-file form) or "  INPUT: " (the batch form's list).
std::string ReasonFor(const std::string& errors, const fs::path& input) {
    const std::string head = input.string() + ": ";
    // A match counts only at the start of the text, after a newline, or after two spaces. The
    // first such match wins.
    for (std::size_t at = errors.find(head); at != std::string::npos; at = errors.find(head, at + 1)) {
        if (at != 0 && errors[at - 1] != '\n' && errors.compare(at - 2, 2, "  ") != 0)
            continue;
        const std::size_t start = at + head.size();
        // If the last line has no newline, find returns npos, and npos - start makes substr take
        // the rest of the text.
        return errors.substr(start, errors.find('\n', start) - start);
    }
    return {};
}

// The batch form over a folder (nested folders, a file that is no DICOM file, a cut-off
// file, two files whose pictures would share a name) and a file named on its own, into a
// folder inside the input folder.
TEST_F(RenderTool, BatchDrawsEveryFileUnderItsRelativeNameAndListsTheFailures) {
    const auto imageBytes =
        rendertest::FileBytes(authoring::MakeImageDataSet(rendertest::MarkerImage(64, 48, {10, 5})));
    // The folder holds five files: "a" with no extension, "a.dcm", whose picture name clashes with
    // it, a nested file whose dotted name gets .png appended, a text file and a file cut to half
    // its bytes. image.dcm is named on its own, which makes six inputs.
    const fs::path in = m_folder.Path() / "in";
    m_folder.Write("in/a", imageBytes);
    const fs::path clash = m_folder.Write("in/a.dcm", imageBytes); // its picture would be a.png too
    m_folder.Write("in/sub/deeper/1.2.840.5", rendertest::FileBytes(authoring::MakeImageDataSet(
                                                  rendertest::MarkerImage(40, 40, {3, 3}))));
    const std::string note = "not an image at all";
    const fs::path notes =
        m_folder.Write("in/notes.txt", {reinterpret_cast<const std::uint8_t*>(note.data()), note.size()});
    const fs::path cut = m_folder.Write("in/cut.dcm", {imageBytes.data(), imageBytes.size() / 2});
    // The output folder lies inside the input folder, so a walk of the input folder also reaches
    // the pictures written there.
    const fs::path out = in / "pictures";

    for (int run = 1; run <= 2; ++run) { // the second run must not read the first one's pictures
        const RunResult result = RunTool({in.string(), m_image.string(), "--out", out.string()});
        EXPECT_EQ(result.exitCode, 1) << result.errors;
        // Only the three files that drew make pictures: a.png, image.png from the file named on
        // its own, and the nested picture under its relative path.
        EXPECT_EQ(FilesUnder(out), (std::set<std::string>{"a.png", "image.png", "sub/deeper/1.2.840.5.png"}));
        EXPECT_NE(result.errors.find("1 of 5 "), std::string::npos) << result.errors;
        EXPECT_NE(result.errors.find("5 of 5 "), std::string::npos) << result.errors;
        // The three failures are the clash, the text file and the cut file. The list has a header
        // line and one line for each failure, which gives four newlines.
        const std::size_t list = result.errors.find("pixra-render: 3 of 6 file(s) failed:\n");
        ASSERT_NE(list, std::string::npos) << result.errors;
        const std::string listed = result.errors.substr(list);
        EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 4) << listed;
        EXPECT_NE(ReasonFor(listed, clash).find("would take the name of the picture of"), std::string::npos)
            << listed;
        // The toolkit's message, as the one-file form gives it.
        for (const fs::path& bad : {notes, cut}) {
            // Each bad file is also run through the one-file form. Its reason must be present and
            // must match the batch list's reason word for word.
            const std::string alone =
                ReasonFor(RunTool({bad.string(), Out("alone.png").string()}).errors, bad);
            EXPECT_FALSE(alone.empty()) << bad;
            EXPECT_EQ(ReasonFor(listed, bad), alone) << listed;
        }
    }
    // The batch form draws what the one-file form draws.
    ASSERT_EQ(RunTool({m_image.string(), Out("alone.png").string()}).exitCode, 0);
    const QImage alone(QString::fromStdString(Out("alone.png").string()));
    const QImage batch(QString::fromStdString((out / "image.png").string()));
    ASSERT_FALSE(alone.isNull());
    EXPECT_EQ(batch.convertToFormat(QImage::Format_RGB32), alone.convertToFormat(QImage::Format_RGB32));
}

TEST_F(RenderTool, BatchWritesTheFormatAskedAndExitsZeroWhenAllIsDrawn) {
    // Each pair holds the --format value and the format QImageReader must detect. An empty value
    // means the option is left out, and png is expected.
    const std::vector<std::pair<std::string, QByteArray>> formats{
        {"", "png"}, {"png", "png"}, {"jpg", "jpeg"}, {"bmp", "bmp"}};
    for (const auto& [format, written] : formats) {
        const fs::path out = Out("out-" + format);
        // The joined --out=FOLDER form is used here. The progress line must read "1 of 1" and the
        // run must exit 0.
        std::vector<std::string> args{m_image.string(), "--out=" + out.string(), "--size", "100x80"};
        if (!format.empty())
            args.insert(args.end(), {"--format", format});
        const RunResult result = RunTool(args);
        EXPECT_EQ(result.exitCode, 0) << result.errors;
        EXPECT_NE(result.errors.find("1 of 1 "), std::string::npos) << result.errors;
        // The picture takes the input's stem with the format's own name as extension. For example,
        // jpg gives image.jpg, while the reader reports "jpeg".
        const std::string name = "image." + (format.empty() ? std::string("png") : format);
        EXPECT_EQ(FilesUnder(out), std::set<std::string>{name}) << format;
        QImageReader reader(QString::fromStdString((out / name).string()));
        EXPECT_EQ(reader.format(), written);
        EXPECT_EQ(reader.read().size(), QSize(100, 80));
    }
}

// --all-frames gives every frame of a file of several frames a numbered picture (padded
// to the width of the frame count); a file of one frame keeps its plain name. --frame
// picks one frame of every file, under the plain names.
TEST_F(RenderTool, BatchFramesAreNumberedWithAllFramesAndPickedWithFrame) {
    // Writes frames/NAME as an 8 x 8 image with `frames` frames, alternating 0 (black) and 4000
    // (near white), starting black, with the frame count element set to match.
    const auto framesFile = [&](const std::string& name, int frames) {
        authoring::ImageParams params;
        params.rows = params.columns = 8;
        params.windowCenter = 2048;
        params.windowWidth = 4096;
        for (int f = 0; f < frames; ++f) // even frames black, odd frames white
            params.pixels.insert(params.pixels.end(), 64, f % 2 == 0 ? 0 : 4000);
        return m_folder.Write("frames/" + name,
                              rendertest::FileBytes(authoring::MakeImageDataSet(params).Text(
                                  0x00280008, "IS", std::to_string(frames))));
    };
    framesFile("three.dcm", 3);
    framesFile("twelve.dcm", 12);
    const fs::path one = framesFile("one.dcm", 1);
    const fs::path in = m_folder.Path() / "frames";
    // Returns -1 for a picture that did not load, so a missing file fails the comparisons instead
    // of reading garbage.
    const auto centreGrey = [](const fs::path& picture) {
        const QImage image(QString::fromStdString(picture.string()));
        EXPECT_FALSE(image.isNull()) << picture;
        return image.isNull() ? -1 : qGray(image.pixel(image.width() / 2, image.height() / 2));
    };

    const RunResult all = RunTool({in.string(), "--out", Out("all").string(), "--all-frames", "--mode", "0"});
    EXPECT_EQ(all.exitCode, 0) << all.errors;
    // one.dcm keeps its plain name. Frame numbers start at 1 and are zero-padded to the digit
    // count of the frame total: three-1, but twelve-01 to twelve-12.
    std::set<std::string> expected{"one.png", "three-1.png", "three-2.png", "three-3.png"};
    for (int f = 1; f <= 12; ++f)
        expected.insert((f < 10 ? "twelve-0" : "twelve-") + std::to_string(f) + ".png");
    EXPECT_EQ(FilesUnder(Out("all")), expected);
    // Frame n is written at index n - 1. For example, three-1 is index 0 (black), while three-2
    // and twelve-12 are odd indices (white).
    EXPECT_EQ(centreGrey(Out("all") / "three-1.png"), 0);
    EXPECT_GT(centreGrey(Out("all") / "three-2.png"), 240);
    EXPECT_GT(centreGrey(Out("all") / "twelve-12.png"), 240);

    const RunResult second =
        RunTool({in.string(), "--out", Out("second").string(), "--frame", "2", "--mode", "0"});
    // one.dcm has no frame 2, so the run exits 1. The other two files are written under their
    // plain names, showing frame 2 in white.
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_EQ(FilesUnder(Out("second")), (std::set<std::string>{"three.png", "twelve.png"}));
    EXPECT_GT(centreGrey(Out("second") / "three.png"), 240);
    EXPECT_EQ(ReasonFor(second.errors, one), "has 1 frame(s), not 2") << second.errors;
}

} // namespace
