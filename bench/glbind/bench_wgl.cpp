// SPDX-License-Identifier: MIT
// Benchmark, Windows: GlBindLoad on a real WGL context against the bare cost of the same lookups
// made directly (wglGetProcAddress, then opengl32.dll's export where it answers null, as every
// loader must), in the same run; prints the ratio (goal: 1.2 or less), and GlBindContextLoad's
// beside it (goal: 1.1 or less), as bench-glbind does on Linux; and, for the share of the
// binding's own work, the bare lookups with the context queries the load makes (the version
// twice, the extension count and each name). Google Benchmark is not
// cross-built, so the timing is this file's own: the three are run in turns, twelve rounds, and
// each one's median time per call is kept. Needs a display (Wine's DISPLAY).
#include "glbind/glbind_context.h"
#include "glbind/glbind_internal.h"
#include "support/wgl_window.h"

#include <windows.h>

#include <algorithm>  // std::sort
#include <cstdio>     // std::printf, std::fprintf
#include <functional> // std::function
#include <memory>     // std::unique_ptr
#include <string>     // std::string
#include <vector>     // std::vector

namespace {

// Every name GlBindLoad looks up on this context, in its order.
std::vector<std::string> LoadLookups;
HMODULE OpenGL = nullptr;

// The lookup every Windows loader makes: the resolver, then the export.
GlBindProc Bare(const char* name) {
    const GlBindProc proc = GlBindResolver(reinterpret_cast<const GLubyte*>(name));
    return proc != nullptr ? proc : reinterpret_cast<GlBindProc>(GetProcAddress(OpenGL, name));
}

// The context queries of one load on a context of 3.0 or later, through the entries it filled.
void ContextQueries() {
    volatile const GLubyte* text = GlBindEntryPoints.glbind_glGetString(GL_VERSION);
    text = GlBindEntryPoints.glbind_glGetString(GL_VERSION);
    GLint count = 0;
    GlBindEntryPoints.glbind_glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        text = GlBindEntryPoints.glbind_glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
    }
    (void)text;
}

void* RecordLookup(const char* name) {
    LoadLookups.emplace_back(name);
    const GlBindProc proc = Bare(name);
    return reinterpret_cast<void*>(proc);
}

double Now() {
    LARGE_INTEGER count;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

struct Case {
    const char* name;
    std::function<void()> run;
    int calls = 1;
    std::vector<double> times; // seconds per call, one per round
};

// Calls enough for about 50 ms a round, measured once after a first, cold call.
int CallsPerRound(const Case& c) {
    c.run();
    const double start = Now();
    c.run();
    const double once = Now() - start;
    return once > 0 ? std::max(1, static_cast<int>(0.05 / once)) : 1000;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int main() {
    // A hidden window and a compatibility context current on it, as GLUT gives on Linux; left
    // for the process's exit to close.
    WglWindow window;
    if (!WglWindowOpen(&window, "bench_glbind_wgl") || !WglWindowMakeCompatibility(&window)) {
        std::fprintf(stderr, "bench-glbind-wgl: no WGL context (is DISPLAY set?)\n");
        return 77;
    }
    OpenGL = GetModuleHandleA("opengl32.dll");
    if (!GlBindLoad() || GlBindResolver == nullptr) {
        std::fprintf(stderr, "bench-glbind-wgl: GlBindLoad failed: %s\n",
                     GlBindReasonText(GlBindLastReason()));
        return 1;
    }
    GlBindLoadWith(&RecordLookup);
    std::printf("context: %s; %zu lookups per load\n",
                reinterpret_cast<const char*>(glGetString(GL_VERSION)), LoadLookups.size());

    std::unique_ptr<GlBindContext> record{new GlBindContext()};
    std::vector<Case> cases = {
        {"GlBindLoad", [] { GlBindLoad(); }, 1, {}},
        {"GlBindContextLoad", [&record] { GlBindContextLoad(record.get()); }, 1, {}},
        {"BareLookups",
         [] {
             for (const std::string& name : LoadLookups) {
                 volatile GlBindProc proc = Bare(name.c_str());
                 (void)proc;
             }
         },
         1,
         {}},
        {"BareAndQueries",
         [] {
             for (const std::string& name : LoadLookups) {
                 volatile GlBindProc proc = Bare(name.c_str());
                 (void)proc;
             }
             ContextQueries();
         },
         1,
         {}},
    };
    for (Case& c : cases) {
        c.calls = CallsPerRound(c);
    }
    for (int round = 0; round < 12; ++round) {
        for (Case& c : cases) {
            const double start = Now();
            for (int i = 0; i < c.calls; ++i) {
                c.run();
            }
            c.times.push_back((Now() - start) / c.calls);
        }
    }
    for (const Case& c : cases) {
        std::printf("%-18s median %9.1f us per call (%d calls a round, 12 rounds)\n", c.name,
                    Median(c.times) * 1e6, c.calls);
    }
    const double bare = Median(cases[2].times);
    std::printf("ratio GlBindLoad / bare lookups: %.3f (goal: 1.2 or less)\n",
                Median(cases[0].times) / bare);
    std::printf("ratio GlBindContextLoad / bare lookups: %.3f (goal: 1.1 or less)\n",
                Median(cases[1].times) / bare);
    const double queries = Median(cases[3].times);
    std::printf("ratio GlBindLoad / bare lookups and context queries: %.3f; GlBindContextLoad: "
                "%.3f\n",
                Median(cases[0].times) / queries, Median(cases[1].times) / queries);
    return 0;
}
