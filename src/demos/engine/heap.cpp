// SPDX-License-Identifier: MIT
// Returning the C heap's free pages to the system, at most every few seconds.

#include "glbind/glbind.h" // first: the GL declarations GLUT's header builds on
#include <GL/freeglut.h>   // glutGet, the clock

#include "demos/engine/heap.h"
#include "demos/engine/state.h" // App

#if defined(__GLIBC__)
#include <malloc.h> // malloc_trim
#endif

// ---- Public functions -------------------------------------------------------

void ReleaseFreeHeapPages() {
    const int ms = glutGet(GLUT_ELAPSED_TIME);
    // Modulo 2^32, like the rate counters, so GLUT's clock wrap changes nothing.
    const unsigned int elapsed =
        static_cast<unsigned int>(ms) - static_cast<unsigned int>(App.HeapReleaseT0);
    if (elapsed < static_cast<unsigned int>(HeapReleaseInterval)) {
        return;
    }
    App.HeapReleaseT0 = ms;
#if defined(__GLIBC__)
    // 0: keep no slack at the heap's top either; malloc_trim also walks the
    // free blocks inside the heap and releases their whole pages.
    malloc_trim(0);
#endif
}
