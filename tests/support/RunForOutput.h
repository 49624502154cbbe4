#pragma once
// Runs a shell command line as the tools' tests do: what it writes on standard output, and
// how it exited.

#include <string>

namespace testsupport {

struct CommandRun {
    int status = -1; // the exit status; -1 when it did not exit normally or could not start
    std::string out;
};

CommandRun RunForOutput(const std::string& command);

} // namespace testsupport
