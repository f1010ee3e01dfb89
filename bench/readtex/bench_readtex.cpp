// SPDX-License-Identifier: MIT
// Benchmark: RawImageReadAll on a 4096 x 4096 four-channel photo-like image
// (smooth gradients plus noise, a flat patch), RLE and verbatim, against
// Pillow's SGI decoder on the same files in the same run, both as repeated
// decodes in one process and as the first decode of a fresh process (where
// neither has memory left from an earlier image). Prints the speed ratios
// (Pillow's time over ours; goal 1.5 or more) and the decode's peak memory
// against the pixel buffer plus the row buffers and tables.
#include "util/sgi_image.h"

#include "sgi_write.h" // MakePatternImage, EncodeSgi, WriteSgiFile

#include <benchmark/benchmark.h>

#include <sys/wait.h> // waitpid
#include <unistd.h>   // fork, pipe, read, write, _exit

#include <chrono>     // std::chrono::steady_clock
#include <cstdint>    // std::uint64_t
#include <cstdio>     // std::printf, std::popen, std::fopen
#include <cstdlib>    // std::strtod
#include <filesystem> // std::filesystem
#include <fstream>    // std::ifstream, std::ofstream
#include <map>        // std::map
#include <string>     // std::string
#include <vector>     // std::vector

using namespace glintwork; // the decoder's names

namespace {

// ---- Types ------------------------------------------------------------------

// The console report, keeping each benchmark's median real time in seconds.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                seconds[run.run_name.function_name] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

// ---- State ------------------------------------------------------------------

constexpr std::uint16_t Side = 4096;
constexpr std::uint16_t Channels = 4;
constexpr int Repetitions = 5;
constexpr int PillowDecodesPerRun = 3;

std::filesystem::path WorkDir;
std::map<std::string, std::string> Files; // "rle", "verbatim" -> path

// ---- Internal helpers -------------------------------------------------------

// Times n decodes after one untimed one, or with n = 0 the first decode alone.
const char* PillowTimer = R"(
import sys, time
from PIL import Image
path, n = sys.argv[1], int(sys.argv[2])
if n == 0:
    n = 1
else:
    Image.open(path).load()
total = 0.0
for _ in range(n):
    start = time.perf_counter()
    with Image.open(path) as image:
        image.load()
    total += time.perf_counter() - start
print(total / n)
)";

// Pillow's mean decode time of path in seconds, or a negative value.
double PillowDecodeSeconds(const std::string& path, bool fresh) {
    const std::filesystem::path script = WorkDir / "pillow_timer.py";
    if (!std::filesystem::exists(script)) {
        std::ofstream(script) << PillowTimer;
    }
    const std::string command = "/usr/bin/python3 " + script.string() + " " + path + " " +
                                std::to_string(fresh ? 0 : PillowDecodesPerRun);
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return -1.0;
    }
    char line[64] = {};
    const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
    return pclose(pipe) == 0 && got ? std::strtod(line, nullptr) : -1.0;
}

void BM_ReadAll(benchmark::State& state, const std::string& layout) {
    const std::string& path = Files.at(layout);
    for (auto _ : state) {
        auto image = RawImageReadAll(path.c_str());
        if (!image) {
            state.SkipWithError("RawImageReadAll failed");
            break;
        }
        benchmark::DoNotOptimize(image->pixels.get());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t{Side} * Side * Channels);
}

void BM_Pillow(benchmark::State& state, const std::string& layout, bool fresh) {
    for (auto _ : state) {
        const double seconds = PillowDecodeSeconds(Files.at(layout), fresh);
        if (seconds < 0) {
            state.SkipWithError("Pillow (python3-pil for /usr/bin/python3) did not decode");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t{Side} * Side * Channels);
}

// Runs measure in a child process and gives the double it sends back, or -1.
template <class Measure> double InChild(Measure measure) {
    int fds[2];
    if (pipe(fds) != 0) {
        return -1.0;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        const double value = measure();
        _exit(write(fds[1], &value, sizeof value) == sizeof value ? 0 : 1);
    }
    close(fds[1]);
    double value = -1.0;
    if (child < 0 || read(fds[0], &value, sizeof value) != sizeof value) {
        value = -1.0;
    }
    close(fds[0]);
    if (child > 0) {
        waitpid(child, nullptr, 0);
    }
    return value;
}

// One decode in a forked child, so that no earlier decode left memory behind.
void BM_ReadAllFresh(benchmark::State& state, const std::string& layout) {
    const std::string& path = Files.at(layout);
    for (auto _ : state) {
        const double seconds = InChild([&path] {
            const auto start = std::chrono::steady_clock::now();
            const auto image = RawImageReadAll(path.c_str());
            const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
            return image ? taken.count() : -1.0;
        });
        if (seconds < 0) {
            state.SkipWithError("RawImageReadAll failed");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t{Side} * Side * Channels);
}

std::uint64_t StatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        std::uint64_t value = 0;
        if (key == field && status >> value) {
            return value;
        }
        status.ignore(1 << 10, '\n');
    }
    return 0;
}

// The peak resident growth of one decode, in bytes, measured in a child
// process whose high-water mark starts at its current size; 0 on failure.
double DecodePeakBytes(const std::string& path) {
    const double grown = InChild([&path] {
        std::ofstream("/proc/self/clear_refs") << "5"; // resets VmHWM to VmRSS
        const std::uint64_t before = StatusKiB("VmRSS:");
        const auto image = RawImageReadAll(path.c_str());
        return image ? 1024.0 * static_cast<double>(StatusKiB("VmHWM:") - before) : -1.0;
    });
    return grown < 0 ? 0.0 : grown;
}

bool WriteFiles() {
    WorkDir =
        std::filesystem::temp_directory_path() / ("bench-readtex-" + std::to_string(getpid()));
    std::filesystem::create_directories(WorkDir);
    const SgiImage image = MakePatternImage(Side, Side, Channels, 2026);
    for (const auto& [name, layout] :
         {std::pair{"rle", SgiLayout::Rle}, std::pair{"verbatim", SgiLayout::Verbatim}}) {
        Files[name] = (WorkDir / (std::string(name) + ".rgb")).string();
        if (!WriteSgiFile(Files[name], EncodeSgi(image, layout))) {
            return false;
        }
    }
    return true;
}

void PrintRatio(const RatioReporter& reporter, const std::string& ours, const std::string& pillow,
                const char* label) {
    const auto a = reporter.seconds.find(ours);
    const auto b = reporter.seconds.find(pillow);
    if (a != reporter.seconds.end() && b != reporter.seconds.end()) {
        std::printf("%-28s ours %7.2f ms  Pillow %7.2f ms  speed ratio %.2f (goal >= 1.5)\n", label,
                    a->second * 1e3, b->second * 1e3, b->second / a->second);
    }
}

void PrintSummary(const RatioReporter& reporter) {
    const double pixelBuffer = (4.0 * Side + 4) * (Side + 1);
    const double budget = pixelBuffer + 5.0 * 256 * Side + 2.0 * 4 * Side * Channels;
    std::printf("\n");
    for (const std::string layout : {"rle", "verbatim"}) {
        PrintRatio(reporter, "BM_ReadAll/" + layout, "BM_Pillow/" + layout,
                   (layout + ", repeated decodes").c_str());
        PrintRatio(reporter, "BM_ReadAllFresh/" + layout, "BM_PillowFresh/" + layout,
                   (layout + ", fresh process").c_str());
        const double peak = DecodePeakBytes(Files[layout]);
        std::printf("%-28s peak memory %.1f MiB, budget %.1f MiB (pixel buffer %.1f MiB): "
                    "%.3f of budget (goal <= 1.10)\n",
                    layout.c_str(), peak / 1048576, budget / 1048576, pixelBuffer / 1048576,
                    peak / budget);
    }
}

} // namespace

// ---- Public functions -------------------------------------------------------

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!WriteFiles()) {
        std::fprintf(stderr, "could not write the benchmark images under %s\n", WorkDir.c_str());
        return 1;
    }
    for (const std::string layout : {"rle", "verbatim"}) {
        benchmark::RegisterBenchmark(("BM_ReadAll/" + layout).c_str(), BM_ReadAll, layout)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(Repetitions)
            ->ReportAggregatesOnly(true);
        benchmark::RegisterBenchmark(("BM_Pillow/" + layout).c_str(), BM_Pillow, layout, false)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(Repetitions)
            ->ReportAggregatesOnly(true);
        benchmark::RegisterBenchmark(("BM_ReadAllFresh/" + layout).c_str(), BM_ReadAllFresh, layout)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(Repetitions)
            ->ReportAggregatesOnly(true);
        benchmark::RegisterBenchmark(("BM_PillowFresh/" + layout).c_str(), BM_Pillow, layout, true)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(Repetitions)
            ->ReportAggregatesOnly(true);
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintSummary(reporter);
    std::filesystem::remove_all(WorkDir);
    benchmark::Shutdown();
    return 0;
}
