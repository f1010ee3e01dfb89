// SPDX-License-Identifier: MIT
// Benchmark: GlBindLoad on a real context against the bare cost of the same lookups made
// directly through the library's resolver, in the same run; prints the ratio (goal: 1.2 or
// less). Beside it GlBindContextLoad, which fills a context record with the same lookups (goal:
// 1.1 or less). Needs a display: run it under the DISPLAY of a desktop or of Xvfb.
#include "glbind/glbind_context.h"
#include "glbind/glbind_internal.h"

#include <GL/freeglut.h> // the window whose context the load runs on

#include "median_reporter.h" // RunMedians

#include <benchmark/benchmark.h>

#include <cstdio>  // std::printf, std::fprintf
#include <cstdlib> // std::getenv
#include <string>  // std::string
#include <map>     // std::map
#include <memory>  // std::unique_ptr
#include <vector>  // std::vector

namespace {

// Every name GlBindLoad looks up on this context, in its order.
std::vector<std::string> LoadLookups;

void* RecordLookup(const char* name) {
    LoadLookups.emplace_back(name);
    return reinterpret_cast<void*>(GlBindResolver(reinterpret_cast<const GLubyte*>(name)));
}

void BM_GlBindLoad(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(GlBindLoad());
    }
    state.counters["lookups"] = static_cast<double>(LoadLookups.size());
}

void BM_GlBindContextLoad(benchmark::State& state) {
    std::unique_ptr<GlBindContext> record{new GlBindContext()};
    for (auto _ : state) {
        benchmark::DoNotOptimize(GlBindContextLoad(record.get()));
    }
    state.counters["lookups"] = static_cast<double>(LoadLookups.size());
}

void BM_ResolverLookups(benchmark::State& state) {
    for (auto _ : state) {
        for (const std::string& name : LoadLookups) {
            benchmark::DoNotOptimize(
                GlBindResolver(reinterpret_cast<const GLubyte*>(name.c_str())));
        }
    }
    state.counters["lookups"] = static_cast<double>(LoadLookups.size());
}

} // namespace

int main(int argc, char** argv) {
    if (std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "bench-glbind: no DISPLAY; run it on a desktop or under Xvfb\n");
        return 77;
    }
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutCreateWindow("bench-glbind");
    if (!GlBindLoad() || GlBindResolver == nullptr) {
        std::fprintf(stderr, "bench-glbind: GlBindLoad failed on this context\n");
        return 1;
    }
    GlBindLoadWith(&RecordLookup);
    std::printf("context: %s; %zu lookups per load\n", glGetString(GL_VERSION), LoadLookups.size());

    benchmark::RegisterBenchmark("GlBindLoad", BM_GlBindLoad)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("GlBindContextLoad", BM_GlBindContextLoad)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("ResolverLookups", BM_ResolverLookups)
        ->Unit(benchmark::kMicrosecond);
    std::map<std::string, double> times = RunMedians(argc, argv, 12);

    const double load = times["GlBindLoad"];
    const double bare = times["ResolverLookups"];
    if (load > 0 && bare > 0) {
        std::printf("ratio GlBindLoad / resolver lookups: %.3f (goal: 1.2 or less)\n", load / bare);
        std::printf("ratio GlBindContextLoad / resolver lookups: %.3f (goal: 1.1 or less)\n",
                    times["GlBindContextLoad"] / bare);
    }
    return 0;
}
