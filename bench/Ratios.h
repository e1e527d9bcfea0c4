#pragma once

// What the benchmarks that hold one side against another share: the real time of every run,
// and the ratio of two runs against its target, printed after the runs.
#include <benchmark/benchmark.h>

#include <QtGlobal>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

inline void printRatio(const RatioReporter &r, const char *what, const char *mine, const char *bare,
                       double target)
{
    const auto a = r.times.find(mine);
    const auto b = r.times.find(bare);
    if (a == r.times.end() || b == r.times.end() || b->second <= 0)
        return;
    const double ratio = a->second / b->second;
    std::printf("%s: %.2f x the bare side (target: within %.0f x) %s\n", what, ratio, target,
                ratio <= target ? "met" : "MISSED");
}

// Benchmarks lie one folder below the build tree's programs: the libraries' bundles are found
// from the tree's top.
inline void findBundlesInBuildTree()
{
    if (qEnvironmentVariableIsEmpty("QUILLARY_PREFIX")) {
        const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe");
        qputenv("QUILLARY_PREFIX", program.parent_path().parent_path().parent_path().c_str());
    }
}

} // namespace bench
