// SPDX-License-Identifier: MIT
// What one build of the demo's twelve display lists costs in memory that does
// not come back: the demo's own start-up opens its window (DISPLAY, reflect.rgb
// in the working directory), then the program builds the lists N times in each
// of two ways and reports the growth per build of the C heap's bytes in use
// (glibc's mallinfo2, every arena) and of the resident size:
//
//   delete   ToggleDisplayLists on and off: new names from glGenLists, then
//            glDeleteLists, as the d key does
//   reuse    the same twelve names recorded again with glNewList(GL_COMPILE),
//            which replaces a list's contents
//
// The phases run delete, reuse, delete, so that the driver's first-use growth
// falls in the first phase and the last one is the baseline for the second.
//
// Usage: list-builds [builds per phase (default 3000)]

#include "glbind/glbind.h" // every OpenGL command, through the entry table
#include <GL/freeglut.h>   // glutMainLoopEvent

#include "demos/engine/app.h"          // StartUp
#include "demos/engine/engine_table.h" // EngineTable and its list ids
#include "demos/engine/geometry.h"     // the drawing functions the lists hold
#include "demos/engine/state.h"        // App
#include "demos/engine/styles.h"       // ToggleDisplayLists

#include <malloc.h> // mallinfo2

#include <algorithm> // std::max
#include <cstdio>    // std::printf, std::fopen, std::fscanf
#include <cstdlib>   // std::atoi

namespace {

// ---- Internal helpers -------------------------------------------------------

double HeapInUse() {
    const struct mallinfo2 mi = mallinfo2();
    return static_cast<double>(mi.uordblks + mi.hblkhd);
}

double ResidentBytes() {
    long pages = 0, resident = 0;
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (f != nullptr) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(f);
    }
    return static_cast<double>(resident) * 4096.0;
}

void Record(unsigned int id, void (*draw)(const EngineModel*), const EngineModel* row) {
    glNewList(id, GL_COMPILE);
    draw(row);
    glEndList();
}

void DrawRod(const EngineModel* row) {
    DrawRoundedLink(row->RodLength, row->RodThickness, row->RodJournalRadius,
                    row->GudgeonPinRadius);
}

void RecordAgain() {
    for (EngineModel& row : EngineTable) {
        Record(row.CrankshaftListId, DrawShaft, &row);
        Record(row.RodListId, DrawRod, &row);
        Record(row.PistonListId, DrawPiston, &row);
        Record(row.BlockListId, DrawBlockWithHole, &row);
    }
}

void BuildByDeleting() {
    ToggleDisplayLists();
    ToggleDisplayLists();
}

// Growth per build of both figures over the second half of a phase (the
// first half lets the allocator settle), by least squares over samples taken
// every 1/50 of the phase.
struct Growth {
    double Heap, Resident;
};

Growth Phase(const char* name, int builds, void (*build)()) {
    constexpr int Samples = 50;
    const int perSample = std::max(1, builds / Samples);
    double x[Samples], heap[Samples], rss[Samples];
    const double heap0 = HeapInUse(), rss0 = ResidentBytes();
    for (int s = 0; s < Samples; ++s) {
        for (int i = 0; i < perSample; ++i) {
            build();
        }
        glFinish();
        x[s] = (s + 1.0) * perSample;
        heap[s] = HeapInUse();
        rss[s] = ResidentBytes();
    }
    auto slope = [&](const double* y) {
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        const int n = Samples / 2;
        for (int s = Samples - n; s < Samples; ++s) {
            sx += x[s];
            sy += y[s];
            sxx += x[s] * x[s];
            sxy += x[s] * y[s];
        }
        return (n * sxy - sx * sy) / (n * sxx - sx * sx);
    };
    const Growth g{slope(heap), slope(rss)};
    std::printf("%-7s %6d builds: heap in use %8.1f -> %8.1f KiB (%+7.1f B/build), "
                "resident %8.1f -> %8.1f KiB (%+7.1f B/build)\n",
                name, perSample * Samples, heap0 / 1024, heap[Samples - 1] / 1024, g.Heap,
                rss0 / 1024, rss[Samples - 1] / 1024, g.Resident);
    return g;
}

} // namespace

// ---- Public functions -------------------------------------------------------

int main(int argc, char** argv) {
    const int builds = argc > 1 ? std::atoi(argv[1]) : 3000;
    int glutArgc = 1;
    StartUp(&glutArgc, argv);
    for (int i = 0; i < 20; ++i) {
        glutMainLoopEvent();
    }
    Phase("delete", builds, BuildByDeleting);
    ToggleDisplayLists(); // the names that the reuse phase records again
    const Growth reuse = Phase("reuse", builds, RecordAgain);
    ToggleDisplayLists();
    const Growth base = Phase("delete", builds, BuildByDeleting);
    std::printf("heap growth per build, reuse / delete: %.3f; resident: %.3f\n",
                reuse.Heap / base.Heap, reuse.Resident / base.Resident);
    return 0;
}
