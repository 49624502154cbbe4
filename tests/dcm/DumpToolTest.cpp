// pixra-dump run as a program: output that cannot be written is an error of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "authoring/CDicomWriter.h"
#include "tests/support/RunForOutput.h"
#include "tests/support/TestFiles.h"

namespace {

struct DumpRun {
    int status = -1;
    std::string errors;
};

// Runs the tool through the shell with standard output sent to `output`; standard error
// is what the run gives back.
DumpRun RunDump(const std::vector<std::string>& files, const std::string& output) {
    std::string command = PIXRA_DUMP_TOOL;
    for (const auto& file : files)
        command += " '" + file + "'";
    command += " 2>&1 >" + output;
    auto ran = testsupport::RunForOutput(command);
    return {ran.status, std::move(ran.out)};
}

TEST(DumpTool, OutputThatCannotBeWrittenGivesAMessageAndExitThree) {
    const testsupport::CTempDir folder;
    auto dataSet = authoring::MakeImageDataSet({});
    dataSet.Sort();
    const std::string file =
        folder.Write("image.dcm", authoring::WriteDicomFile(dataSet, authoring::Syntax::ExplicitLittle))
            .string();
    const std::string missing = (folder.Path() / "missing.dcm").string();

    const DumpRun written = RunDump({file}, "/dev/null");
    EXPECT_EQ(written.status, 0) << written.errors;
    EXPECT_EQ(written.errors, "");

    // One file, a file that cannot be opened before one that can (its banner is the only
    // output before the image's), and the same file twice (the second is not read).
    const std::vector<std::vector<std::string>> runs{{file}, {missing, file}, {file, file}};
    for (const auto& files : runs) {
        const DumpRun full = RunDump(files, "/dev/full");
        EXPECT_EQ(full.status, 3) << full.errors;
        const std::string message = "pixra-dump: cannot write the output: No space left on device\n";
        EXPECT_TRUE(full.errors.ends_with(message)) << full.errors;
        EXPECT_EQ(full.errors.find(message), full.errors.rfind(message)) << full.errors; // said once
    }
}

} // namespace
