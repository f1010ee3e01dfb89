// Entry point of the engine demo: start-up, then GLUT's main loop, from which
// every frame and every input is handled.

#include <GL/freeglut.h> // glutMainLoop

#include "demos/engine/app.h" // StartUp

#include <malloc.h> // mallopt, M_MMAP_THRESHOLD

// Blocks at least this large come from their own mappings, which go back to
// the system when freed.
constexpr int LargeBlockBytes = 256 * 1024;

int main(int argc, char** argv) {
    // The GL driver reallocates the window's multi-megabyte buffers on every
    // resize. Left to itself the C allocator raises its mapping threshold
    // after the first such free and serves later buffers from the heap, where
    // smaller blocks allocated in between pin them, so a long session with
    // many resizes keeps growing. A fixed threshold keeps those buffers in
    // mappings of their own.
    mallopt(M_MMAP_THRESHOLD, LargeBlockBytes);
    StartUp(&argc, argv);
    glutMainLoop();
    return 0;
}
