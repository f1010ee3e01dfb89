// SPDX-License-Identifier: MIT
// Benchmark: the cost of one cheap GL call (glIsEnabled) through the table, as every program
// built without GLBIND_DEBUG makes it, against the same call through the diagnostic mode's
// wrapper (bench_calls_debug.cpp, built with GLBIND_DEBUG), in the same run, on a surfaceless
// EGL context (no X server). Prints each debug variant's cost per call over the plain one's.
#include "glbind/glbind.h"

#include "egl_context.h"

#include "median_reporter.h" // RunMedians

#include <benchmark/benchmark.h>

#include <cstdio> // std::printf, std::fprintf
#include <string> // std::string
#include <map>    // std::map
#include <vector> // std::vector

namespace {

void BM_PlainCall(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(glIsEnabled(GL_BLEND));
    }
}
BENCHMARK(BM_PlainCall);

} // namespace

int main(int argc, char** argv) {
    std::string error;
    EglContextPtr context = EglCreateContext(EglKind::Compatibility, &error);
    if (context == nullptr || !EglMakeCurrent(context.get()) || !GlBindLoadWith(&EglResolve)) {
        std::fprintf(stderr, "bench-glbind-calls: no EGL context to bind: %s\n", error.c_str());
        return 1;
    }
    std::printf("context: %s\n", glGetString(GL_VERSION));
    std::map<std::string, double> times = RunMedians(argc, argv, 10);
    const double plain = times["BM_PlainCall"];
    for (const auto& [name, time] : times) {
        if (name != "BM_PlainCall" && plain > 0) {
            std::printf("%s / BM_PlainCall: %.2f (%.1f ns more per call)\n", name.c_str(),
                        time / plain, time - plain);
        }
    }
    return 0;
}
