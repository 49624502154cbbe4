/*
 * Reads all of standard output through popen in 4096-byte chunks before pclose, whose status
 * becomes the exit code, or -1 after a signal or a failed start.
 */
#include "tests/support/RunForOutput.h"

#include <cstdio>

#include <sys/wait.h>

namespace testsupport {

CommandRun RunForOutput(const std::string& command) {
    CommandRun run;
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

} // namespace testsupport
