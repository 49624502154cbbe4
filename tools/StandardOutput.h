#pragma once
// The command-line tools print their results on standard output; a write there that
// failed (a full disc, output sent to /dev/full) must end the tool with a message and a
// non-zero exit, never exit 0 with the output cut off.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

// Flushes standard output (the C and C++ streams) and answers whether every write to it
// succeeded; when one failed, says so on standard error under `program`'s name.
[[nodiscard]] inline bool StandardOutputWritten(const char* program) {
    std::cout.flush();
    const bool flushed = std::fflush(stdout) == 0;
    // A failed write leaves the stream's error flag set even when nothing is left to flush.
    if (flushed && !std::ferror(stdout) && std::cout.good())
        return true;
    // errno holds the reason of the write that failed when, as usual, it was the last call to fail.
    const int error = errno;
    std::fprintf(stderr, "%s: cannot write the output: %s\n", program,
                 error != 0 ? std::strerror(error) : "write error");
    return false;
}
