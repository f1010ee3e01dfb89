// SPDX-License-Identifier: MIT
// Benchmark: context records on a surfaceless EGL context (no X server). Filling a record
// against the bare cost of the lookups it makes, straight through eglGetProcAddress (goal: 1.1
// or less); and one cheap GL call (glIsEnabled) through a record against the same call through
// the process-wide table (goal: the same within the noise). All four run in the same process,
// repeated and interleaved.
#include "glbind/glbind_context.h"

#include "egl_context.h"

#include "median_reporter.h" // RunMedians

#include <benchmark/benchmark.h>

#include <cstdio> // std::printf, std::fprintf
#include <map>    // std::map
#include <memory> // std::unique_ptr
#include <string> // std::string
#include <vector> // std::vector

namespace {

// Every name a fill looks up on this context, in its order.
std::vector<std::string> FillLookups;

void* RecordLookup(const char* name) {
    FillLookups.emplace_back(name);
    return EglResolve(name);
}

std::unique_ptr<GlBindContext> Record{new GlBindContext()};

void BM_ContextFill(benchmark::State& state) {
    std::unique_ptr<GlBindContext> record{new GlBindContext()};
    for (auto _ : state) {
        benchmark::DoNotOptimize(GlBindContextLoadWith(record.get(), &EglResolve));
    }
    state.counters["lookups"] = static_cast<double>(FillLookups.size());
}

// The process-wide load of the same context, for comparison.
void BM_TableLoad(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(GlBindLoadWith(&EglResolve));
    }
}

void BM_BareLookups(benchmark::State& state) {
    for (auto _ : state) {
        for (const std::string& name : FillLookups) {
            benchmark::DoNotOptimize(EglResolve(name.c_str()));
        }
    }
    state.counters["lookups"] = static_cast<double>(FillLookups.size());
}

void BM_TableCall(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(glIsEnabled(GL_BLEND));
    }
}

void BM_RecordCall(benchmark::State& state) {
    const GlBindContext* record = Record.get();
    for (auto _ : state) {
        benchmark::DoNotOptimize(GLBIND_CTX(record, glIsEnabled)(GL_BLEND));
    }
}

} // namespace

int main(int argc, char** argv) {
    std::string error;
    EglContextPtr context = EglCreateContext(EglKind::Compatibility, &error);
    if (context == nullptr || !EglMakeCurrent(context.get()) || !GlBindLoadWith(&EglResolve) ||
        !GlBindContextLoadWith(Record.get(), &RecordLookup)) {
        std::fprintf(stderr, "bench-glbind-context: no EGL context to bind: %s\n", error.c_str());
        return 1;
    }
    std::printf("context: %s; %zu lookups per fill\n",
                reinterpret_cast<const char*>(glGetString(GL_VERSION)), FillLookups.size());
    benchmark::RegisterBenchmark("ContextFill", BM_ContextFill)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BareLookups", BM_BareLookups)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("TableLoad", BM_TableLoad)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("TableCall", BM_TableCall);
    benchmark::RegisterBenchmark("RecordCall", BM_RecordCall);
    std::map<std::string, double> times = RunMedians(argc, argv, 12);

    if (times["BareLookups"] > 0 && times["TableCall"] > 0) {
        std::printf("ratio ContextFill / bare lookups: %.3f (goal: 1.1 or less)\n",
                    times["ContextFill"] / times["BareLookups"]);
        std::printf("ratio TableLoad / bare lookups: %.3f (the process-wide load, alike)\n",
                    times["TableLoad"] / times["BareLookups"]);
        std::printf("ratio RecordCall / TableCall: %.3f (goal: 1 within the noise)\n",
                    times["RecordCall"] / times["TableCall"]);
    }
    return 0;
}
