// SPDX-License-Identifier: MIT
// The console report of Google Benchmark that also keeps each benchmark's median real time per
// iteration (or its single run's, without repetitions), for the ratios the binding's benchmarks
// print after the run.
#pragma once

#include <benchmark/benchmark.h>

#include <map>    // std::map
#include <string> // std::string
#include <vector> // std::vector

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
