// SPDX-License-Identifier: MIT
// The load of a binding on Mesa's OpenGL 4.5 core context against its fixed part: the same
// lookups made directly through eglGetProcAddress, plus the discovery's bare queries
// (glGetIntegerv and one glGetStringi per index), in interleaved repetitions. Built twice, over
// the full binding and over a binding generated for gl:core=3.3 with two extensions;
// selection_bench.py runs both and sets them side by side.
// Prints one line: lookups=N load_us=MEDIAN bare_us=MEDIAN ratio=LOAD/BARE.
#include "glbind/glbind_internal.h"

#include "support/system_egl.h" // libEGL opened at run time, as the binding opens it

#include <stdio.h>  // printf
#include <stdlib.h> // qsort, atoi
#include <time.h>   // clock_gettime

enum { MaxLookups = 4096, MaxRepetitions = 1001 };

static SystemEgl Egl;

static const char* Names[MaxLookups];
static int Lookups = 0;

static GlBindProc Recording(const char* name) {
    if (Lookups < MaxLookups) {
        Names[Lookups] = name; // the binding's own name table: lives as long as the program
    }
    ++Lookups;
    return Egl.GetProcAddress(name);
}

static double Now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e6 + (double)t.tv_nsec / 1e3;
}

static int Ascending(const void* a, const void* b) {
    const double x = *(const double*)a;
    const double y = *(const double*)b;
    return (x > y) - (x < y);
}

static double Median(double* values, int count) {
    qsort(values, (size_t)count, sizeof values[0], Ascending);
    return values[count / 2];
}

typedef void(GLBIND_APIENTRY* GetIntegervFn)(GLenum, GLint*);
typedef const GLubyte*(GLBIND_APIENTRY* GetStringiFn)(GLenum, GLuint);

// What any loader pays on this context: its lookups, the extension count, each name.
static volatile GlBindProc Sink;
static void BareLoad(GetIntegervFn getIntegerv, GetStringiFn getStringi) {
    for (int i = 0; i < Lookups; ++i) {
        Sink = Egl.GetProcAddress(Names[i]);
    }
    GLint count = 0;
    getIntegerv(GlBindQueryExtensionCount, &count);
    for (GLint i = 0; i < count; ++i) {
        Sink = (GlBindProc)(size_t)getStringi(GlBindQueryExtensions, (GLuint)i);
    }
}

static int MakeContext(void) {
    if (!SystemEglOpen(&Egl)) {
        return 0;
    }
    EGLDisplay display =
        Egl.GetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, NULL);
    EGLint major = 0;
    EGLint minor = 0;
    const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_BIT, EGL_NONE};
    const EGLint context_attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                         4,
                                         EGL_CONTEXT_MINOR_VERSION,
                                         5,
                                         EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                         EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                         EGL_NONE};
    EGLConfig config = NULL;
    EGLint configs = 0;
    if (display == EGL_NO_DISPLAY || !Egl.Initialize(display, &major, &minor) ||
        !Egl.BindAPI(EGL_OPENGL_API) ||
        !Egl.ChooseConfig(display, attributes, &config, 1, &configs) || configs != 1) {
        return 0;
    }
    EGLContext context = Egl.CreateContext(display, config, EGL_NO_CONTEXT, context_attributes);
    return context != EGL_NO_CONTEXT &&
           Egl.MakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
}

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? atoi(argv[1]) : 201;
    if (repetitions < 1 || repetitions > MaxRepetitions || !MakeContext()) {
        printf("usage: bench-glbind-selection [REPETITIONS <= %d]; needs a surfaceless EGL "
               "4.5 core context\n",
               MaxRepetitions);
        return 1;
    }
    if (!GlBindLoadWithProc(Recording) || Lookups > MaxLookups) {
        printf("the recording load failed\n");
        return 1;
    }
    const GetIntegervFn getIntegerv = (GetIntegervFn)Egl.GetProcAddress("glGetIntegerv");
    const GetStringiFn getStringi = (GetStringiFn)Egl.GetProcAddress("glGetStringi");
    static double load[MaxRepetitions];
    static double bare[MaxRepetitions];
    for (int r = 0; r < repetitions; ++r) {
        double start = Now();
        GlBindLoadWithProc(Egl.GetProcAddress);
        load[r] = Now() - start;
        start = Now();
        BareLoad(getIntegerv, getStringi);
        bare[r] = Now() - start;
    }
    const double loadMedian = Median(load, repetitions);
    const double bareMedian = Median(bare, repetitions);
    printf("lookups=%d load_us=%.1f bare_us=%.1f ratio=%.3f\n", Lookups, loadMedian, bareMedian,
           loadMedian / bareMedian);
    return 0;
}
