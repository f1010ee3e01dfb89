// SPDX-License-Identifier: MIT
// How the binding's benchmarks run: repeated and interleaved by default, so that a busy machine
// slows every side alike (options given on the command line come later and win), with the
// console report, keeping each benchmark's median real time per iteration for the ratios they
// print after the run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef> // std::size_t, std::ptrdiff_t
#include <map>     // std::map
#include <string>  // std::string
#include <vector>  // std::vector

class MedianReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median || run.run_type == Run::RT_Iteration) {
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times; // by benchmark name, in the report's time unit
};

// Runs every registered benchmark `repetitions` times, interleaved, and gives each one's median
// real time per iteration (or its single run's, when the command line asks for one repetition).
inline std::map<std::string, double> RunMedians(int argc, char** argv, int repetitions) {
    std::vector<std::string> defaults = {"--benchmark_repetitions=" + std::to_string(repetitions),
                                         "--benchmark_enable_random_interleaving=true",
                                         "--benchmark_report_aggregates_only=true"};
    std::vector<char*> args(argv, argv + argc);
    for (std::size_t i = 0; i < defaults.size(); ++i) {
        args.insert(args.begin() + 1 + static_cast<std::ptrdiff_t>(i), defaults[i].data());
    }
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.times;
}
