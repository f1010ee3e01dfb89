// SPDX-License-Identifier: MIT
// Benchmark of the SGI decoders against Pillow's and against a floor, on a 4096 x 4096
// four-channel photo-like image (gradients, noise, a flat patch) and on the demo's 256 x 256
// RGB texture, each RLE and verbatim:
//   - repeated decodes in one process, the entries interleaved round by round: the older
//     reader (RawImageReadAll), the strict decoder from a path, from memory and into a buffer
//     of the caller's (from a path and from memory), Pillow in a Python process kept running,
//     and the floor's two parts: reading the whole file into a buffer already touched, and the
//     interleave from memory into a touched buffer (the strict decoder's own);
//   - first decodes in fresh processes pinned to one CPU with taskset, 15 of each, interleaved;
//   - the peak memory of one decode against the pixel buffer.
// Prints medians and the ratios against their goals.
//
//   bench-readtex [--rounds N] [--cpu N]
//   bench-readtex --fresh ENTRY FILE  (one timed decode; used by the fresh-process runs)
#include "util/sgi_codec.h"
#include "util/sgi_image.h"

#include "sgi_write.h" // MakePatternImage, EncodeSgi, WriteSgiFile

#include <fcntl.h>    // open
#include <sys/wait.h> // waitpid
#include <unistd.h>   // fork, pipe, read, write, pread, close, _exit, getpid

#include <algorithm>  // std::sort, std::max
#include <chrono>     // std::chrono::steady_clock
#include <cmath>      // std::lround
#include <cstdint>    // std::uint8_t, std::uint64_t
#include <cstdio>     // std::printf, popen, pclose
#include <cstdlib>    // std::strtod, std::atoi
#include <cstring>    // std::strcmp, std::memset
#include <filesystem> // std::filesystem
#include <fstream>    // std::ifstream, std::ofstream
#include <functional> // std::function
#include <iterator>   // std::istreambuf_iterator
#include <map>        // std::map
#include <string>     // std::string
#include <vector>     // std::vector

using namespace glintwork; // the decoder's names

namespace {

// ---- Types ------------------------------------------------------------------

// One image file under test, with its bytes in memory and touched buffers for the entries that
// need them.
struct Case {
    std::string name; // "4096 RGBA RLE", ...
    std::string path;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> pixels;  // a caller's buffer, touched
    std::vector<std::uint8_t> readBuf; // the floor's file buffer, touched
    int rounds = 0;
};

using Entry = std::function<bool(Case&)>;

// ---- State ------------------------------------------------------------------

std::filesystem::path WorkDir;
int PinnedCpu = -1;
std::string Self;

const char* PillowServer = R"(
import sys, time
from PIL import Image
for line in sys.stdin:
    start = time.perf_counter()
    with Image.open(line.strip()) as image:
        image.load()
    print(time.perf_counter() - start, flush=True)
)";

const char* PillowOnce = R"(
import sys, time
from PIL import Image
Image.init()  # the format plugins load before the timing, as in a program that has run a while
start = time.perf_counter()
with Image.open(sys.argv[1]) as image:
    image.load()
print(time.perf_counter() - start)
)";

// ---- Internal helpers: the entries ------------------------------------------

bool OldReader(Case& c) {
    return RawImageReadAll(c.path.c_str()) != nullptr;
}
bool StrictPath(Case& c) {
    return !SgiDecode(SgiFromPath(c.path.c_str())).error;
}
bool StrictMemory(Case& c) {
    return !SgiDecode(SgiFromMemory(c.bytes.data(), c.bytes.size())).error;
}
bool IntoFromPath(Case& c) {
    return !SgiDecodeInto(SgiFromPath(c.path.c_str()), c.pixels.data(), c.pixels.size()).error;
}
bool IntoFromMemory(Case& c) {
    return !SgiDecodeInto(SgiFromMemory(c.bytes.data(), c.bytes.size()), c.pixels.data(),
                          c.pixels.size())
                .error;
}
bool FloorRead(Case& c) {
    const int fd = open(c.path.c_str(), O_RDONLY | O_CLOEXEC);
    std::size_t done = 0;
    while (fd >= 0 && done < c.readBuf.size()) {
        const ssize_t got = pread(fd, c.readBuf.data() + done, c.readBuf.size() - done, done);
        if (got <= 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    if (fd >= 0) {
        close(fd);
    }
    return done == c.readBuf.size();
}

const std::map<std::string, Entry>& Entries() {
    static const std::map<std::string, Entry> entries = {
        {"old", OldReader},
        {"strict-path", StrictPath},
        {"strict-memory", StrictMemory},
        {"into-path", IntoFromPath},
        {"into-memory", IntoFromMemory},
        {"floor-read", FloorRead},
    };
    return entries;
}

// ---- Internal helpers: timing -----------------------------------------------

double Seconds(const std::function<bool()>& run) {
    const auto start = std::chrono::steady_clock::now();
    const bool ok = run();
    const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
    return ok ? taken.count() : -1.0;
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return -1.0;
    }
    std::sort(values.begin(), values.end());
    const auto at =
        static_cast<std::size_t>(std::lround(p * static_cast<double>(values.size() - 1)));
    return values[at];
}

// A Python process that decodes with Pillow the paths it is sent and answers with the time.
class Pillow {
  public:
    Pillow() {
        const std::filesystem::path script = WorkDir / "pillow_server.py";
        std::ofstream(script) << PillowServer;
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) {
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            execl("/usr/bin/python3", "python3", script.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        to_ = fdopen(in[1], "w");
        from_ = fdopen(out[0], "r");
    }
    ~Pillow() {
        if (to_) {
            std::fclose(to_);
        }
        if (from_) {
            std::fclose(from_);
        }
        if (pid_ > 0) {
            waitpid(pid_, nullptr, 0);
        }
    }
    Pillow(const Pillow&) = delete;
    Pillow& operator=(const Pillow&) = delete;

    double Decode(const std::string& path) {
        char line[64] = {};
        if (!to_ || std::fprintf(to_, "%s\n", path.c_str()) < 0 || std::fflush(to_) != 0 ||
            !std::fgets(line, sizeof line, from_)) {
            return -1.0;
        }
        return std::strtod(line, nullptr);
    }

  private:
    pid_t pid_ = -1;
    std::FILE* to_ = nullptr;
    std::FILE* from_ = nullptr;
};

// Runs command (a shell line) and gives the number it prints, or -1.
double RunForNumber(const std::string& command) {
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return -1.0;
    }
    char line[64] = {};
    const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
    return pclose(pipe) == 0 && got ? std::strtod(line, nullptr) : -1.0;
}

std::string Pin() {
    return PinnedCpu >= 0 ? "taskset -c " + std::to_string(PinnedCpu) + " " : "";
}

double FreshOurs(const std::string& entry, const Case& c) {
    return RunForNumber(Pin() + Self + " --fresh " + entry + " " + c.path);
}

double FreshPillow(const Case& c) {
    const std::filesystem::path script = WorkDir / "pillow_once.py";
    if (!std::filesystem::exists(script)) {
        std::ofstream(script) << PillowOnce;
    }
    return RunForNumber(Pin() + "/usr/bin/python3 " + script.string() + " " + c.path);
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

// The peak resident growth of one decode, in bytes, in a forked child whose high-water mark
// starts at its current size; -1 on failure.
double PeakBytes(const Entry& entry, Case& c) {
    int fds[2];
    if (pipe(fds) != 0) {
        return -1.0;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        std::ofstream("/proc/self/clear_refs") << "5"; // resets VmHWM to VmRSS
        const std::uint64_t before = StatusKiB("VmRSS:");
        const double grown =
            entry(c) ? 1024.0 * static_cast<double>(StatusKiB("VmHWM:") - before) : -1.0;
        _exit(write(fds[1], &grown, sizeof grown) == sizeof grown ? 0 : 1);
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

// ---- Internal helpers: the cases --------------------------------------------

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool AddCase(std::vector<Case>& cases, const std::string& name, const std::string& path,
             int rounds) {
    Case c;
    c.name = name;
    c.path = path;
    c.bytes = ReadFile(path);
    c.rounds = rounds;
    const glintwork::SgiDecoded info = glintwork::SgiReadInfo(SgiFromPath(path.c_str()));
    if (info.error || c.bytes.empty()) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), info.error.text);
        return false;
    }
    c.pixels.assign(info.info.ByteSize(), 1);
    c.readBuf.assign(c.bytes.size(), 1);
    cases.push_back(std::move(c));
    return true;
}

bool MakeCases(std::vector<Case>& cases, int rounds) {
    WorkDir =
        std::filesystem::temp_directory_path() / ("bench-readtex-" + std::to_string(getpid()));
    std::filesystem::create_directories(WorkDir);
    const SgiImage big = MakePatternImage(4096, 4096, 4, 2026);
    for (const auto& [name, layout] :
         {std::pair{"rle", SgiLayout::Rle}, std::pair{"verbatim", SgiLayout::Verbatim}}) {
        const std::string path = (WorkDir / (std::string("big-") + name + ".rgb")).string();
        if (!WriteSgiFile(path, EncodeSgi(big, layout)) ||
            !AddCase(cases, std::string("4096x4096 RGBA ") + name, path, rounds)) {
            return false;
        }
    }
    // The demo's texture is RLE; its verbatim form is the same pixels.
    const std::string texture = READTEX_REFLECT_IMAGE;
    const auto image = RawImageReadAll(texture.c_str());
    if (!image || image->componentCount != 3) {
        std::fprintf(stderr, "%s: cannot read the demo's texture\n", texture.c_str());
        return false;
    }
    SgiImage small = MakeSgiImage(static_cast<std::uint16_t>(image->width),
                                  static_cast<std::uint16_t>(image->height), 3);
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            for (int z = 0; z < 3; ++z) {
                SgiSample(small, x, y, z) = image->pixels[3 * (y * image->width + x) + z];
            }
        }
    }
    const std::string verbatim = (WorkDir / "texture-verbatim.rgb").string();
    return AddCase(cases, "256x256 RGB texture RLE", texture, rounds * 20) &&
           WriteSgiFile(verbatim, EncodeSgi(small, SgiLayout::Verbatim)) &&
           AddCase(cases, "256x256 RGB texture verbatim", verbatim, rounds * 20);
}

// ---- Internal helpers: the runs ---------------------------------------------

void RepeatedDecodes(Case& c, Pillow& pillow) {
    std::map<std::string, std::vector<double>> times;
    std::vector<std::string> names;
    for (const auto& [name, entry] : Entries()) {
        names.push_back(name);
        entry(c); // warm the page cache and the allocator
    }
    names.emplace_back("pillow");
    pillow.Decode(c.path);
    for (int round = 0; round < c.rounds; ++round) {
        // A different entry leads each round, so that none always follows the same one.
        for (std::size_t k = 0; k < names.size(); ++k) {
            const std::string& name = names[(k + static_cast<std::size_t>(round)) % names.size()];
            const double s = name == "pillow" ? pillow.Decode(c.path)
                                              : Seconds([&] { return Entries().at(name)(c); });
            times[name].push_back(s);
        }
    }
    std::map<std::string, double> median;
    for (const auto& [name, values] : times) {
        median[name] = Percentile(values, 0.5);
    }
    const double floor = median["floor-read"] + median["into-memory"];
    std::printf("\n%s, %d interleaved rounds (medians, ms):\n", c.name.c_str(), c.rounds);
    for (const std::string& name : names) {
        std::printf("  %-14s %8.3f   Pillow / it %5.2f   it / floor %5.2f\n", name.c_str(),
                    1e3 * median[name], median["pillow"] / median[name], median[name] / floor);
    }
    std::printf("  floor = read %.3f + interleave from memory %.3f = %.3f ms\n",
                1e3 * median["floor-read"], 1e3 * median["into-memory"], 1e3 * floor);
    std::printf("  goals: strict-path Pillow / it %.2f (>= 2); strict-path / floor %.2f "
                "(<= 1.3 for large verbatim)\n",
                median["pillow"] / median["strict-path"], median["strict-path"] / floor);
}

void FreshDecodes(const Case& c, int runs) {
    std::map<std::string, std::vector<double>> times;
    const std::vector<std::string> names = {"strict-path", "into-path", "old", "pillow"};
    for (int run = 0; run < runs; ++run) {
        for (std::size_t k = 0; k < names.size(); ++k) {
            const std::string& name = names[(k + static_cast<std::size_t>(run)) % names.size()];
            times[name].push_back(name == "pillow" ? FreshPillow(c) : FreshOurs(name, c));
        }
    }
    std::printf("%s, %d fresh processes each%s (ms):\n", c.name.c_str(), runs,
                PinnedCpu >= 0 ? (", pinned to CPU " + std::to_string(PinnedCpu)).c_str() : "");
    const double pillow = Percentile(times["pillow"], 0.5);
    for (const std::string& name : names) {
        const double median = Percentile(times[name], 0.5), p90 = Percentile(times[name], 0.9);
        std::printf("  %-12s median %8.3f  p90 %8.3f  p90/median %4.2f (goal <= 1.5)  Pillow / it "
                    "%5.2f\n",
                    name.c_str(), 1e3 * median, 1e3 * p90, p90 / median, pillow / median);
    }
}

int FreshMain(const char* entry, const char* path) {
    Case c;
    c.path = path;
    const glintwork::SgiDecoded info = glintwork::SgiReadInfo(SgiFromPath(path));
    c.pixels.assign(info.info.ByteSize(), 1); // the caller's buffer exists before the timing
    const auto found = Entries().find(entry);
    if (found == Entries().end()) {
        return 2;
    }
    const double s = Seconds([&] { return found->second(c); });
    std::printf("%.9f\n", s);
    return s < 0 ? 1 : 0;
}

} // namespace

// ---- Public functions -------------------------------------------------------

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--fresh") == 0) {
        return FreshMain(argv[2], argv[3]);
    }
    int rounds = 15;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--rounds") == 0) {
            rounds = std::max(1, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--cpu") == 0) {
            PinnedCpu = std::atoi(argv[i + 1]);
        }
    }
    Self = std::filesystem::canonical("/proc/self/exe").string();
    std::vector<Case> cases;
    if (!MakeCases(cases, rounds)) {
        return 1;
    }
    {
        Pillow pillow;
        for (Case& c : cases) {
            RepeatedDecodes(c, pillow);
        }
    }
    std::printf("\n");
    for (const Case& c : cases) {
        FreshDecodes(c, 15);
    }
    std::printf("\nPeak memory of one decode (MiB; pixel buffer in brackets):\n");
    for (Case& c : cases) {
        std::printf("  %-30s old %7.1f  strict-path %7.1f  [%7.1f]\n", c.name.c_str(),
                    PeakBytes(OldReader, c) / 1048576, PeakBytes(StrictPath, c) / 1048576,
                    static_cast<double>(c.pixels.size()) / 1048576);
    }
    std::filesystem::remove_all(WorkDir);
    return 0;
}
