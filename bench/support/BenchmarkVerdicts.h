// The benchmarks written with the benchmark library: a console reporter that keeps each
// run's counters for the verdicts printed after it, and counts a run that ended with an
// error (SkipWithError) as a failed run.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/support/Verdicts.h"

namespace bench {

class CVerdictReporter final : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal, as the library's own reporter.
    CVerdictReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred)
                Fail(run.benchmark_name() + ": " + run.error_message);
            else if (run.run_type == Run::RT_Iteration)
                m_counters[run.run_name.function_name] = run.counters;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // A counter of the last run of `function` (the name given to BENCHMARK); nothing when
    // that benchmark was filtered out or failed.
    std::optional<double> Counter(const std::string& function, const std::string& counter) const {
        const auto run = m_counters.find(function);
        if (run == m_counters.end())
            return std::nullopt;
        const auto value = run->second.find(counter);
        if (value == run->second.end())
            return std::nullopt;
        return value->second.value;
    }

private:
    std::map<std::string, benchmark::UserCounters> m_counters;
};

// Runs the registered benchmarks through `reporter`; false when the command line was bad.
inline bool RunBenchmarks(int& argc, char** argv, CVerdictReporter& reporter) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return false;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return true;
}

// "<what> <value> <unit> (target <= <limit> <unit>: met|missed)", or why it was not judged.
inline void PrintAtMost(const CVerdictReporter& reporter, const char* function, const char* counter,
                        const char* what, double limit, const char* unit) {
    const std::optional<double> value = reporter.Counter(function, counter);
    if (!value)
        std::printf("%s: not measured (filtered out or failed)\n", what);
    else
        std::printf("%s %.3f %s (target <= %g %s: %s)\n", what, *value, unit, limit, unit,
                    Verdict(*value <= limit));
}

} // namespace bench
