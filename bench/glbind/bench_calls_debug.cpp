// SPDX-License-Identifier: MIT
// The diagnostic mode's side of bench_calls.cpp: the same call through the wrapper, with the
// default error check after it, and with no callbacks at all (the wrapper's own cost).
#include "glbind/glbind.h"

#include <benchmark/benchmark.h>

#ifndef GLBIND_DEBUG
#error "this file is built with GLBIND_DEBUG"
#endif

namespace {

void BM_DebugCall(benchmark::State& state) {
    GlBindSetPostCallback(&GlBindReportErrors);
    for (auto _ : state) {
        benchmark::DoNotOptimize(glIsEnabled(GL_BLEND));
    }
}
BENCHMARK(BM_DebugCall);

void BM_DebugCallNoCallbacks(benchmark::State& state) {
    GlBindSetPostCallback(nullptr);
    for (auto _ : state) {
        benchmark::DoNotOptimize(glIsEnabled(GL_BLEND));
    }
    GlBindSetPostCallback(&GlBindReportErrors);
}
BENCHMARK(BM_DebugCallNoCallbacks);

} // namespace
