// What every benchmark ends with: each target it prints is said to be "met" or "missed",
// and a run that failed (an open that fails, a paint that times out, a child process that
// exits non-zero) is reported on standard error instead of entering a figure. Either
// makes the benchmark exit 1.
#pragma once

#include <cstdio>
#include <string>

namespace bench {

inline bool& FailedFlag() {
    static bool failed = false;
    return failed;
}

inline void Fail(const std::string& what) {
    std::fprintf(stderr, "failed: %s\n", what.c_str());
    FailedFlag() = true;
}

inline const char* Verdict(bool met) {
    if (!met)
        FailedFlag() = true;
    return met ? "met" : "missed";
}

inline int ExitCode() {
    return FailedFlag() ? 1 : 0;
}

} // namespace bench
