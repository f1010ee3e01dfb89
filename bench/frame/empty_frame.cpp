// SPDX-License-Identifier: MIT
// The baseline for the frame benchmark: a window of the demo's size and mode
// whose every frame only clears and swaps, redrawn on every idle pass, with
// the demo's console frame-rate line every five seconds.

#include "glbind/glbind.h" // glClear, through the entry table
#include <GL/freeglut.h>   // window, callbacks, clock

#include <cstdio>  // std::printf, std::fflush, std::fprintf
#include <cstdlib> // EXIT_FAILURE

// ---- State ------------------------------------------------------------------

namespace {

int ReportT0 = 0;     // ms of the last report
int ReportFrames = 0; // frames since then

// ---- Internal helpers -------------------------------------------------------

void Display() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const int ms = glutGet(GLUT_ELAPSED_TIME);
    ++ReportFrames;
    if (ms - ReportT0 >= 5000) {
        const float seconds = static_cast<float>((ms - ReportT0) / 1000.0);
        std::printf("%d frames in %6.3f seconds = %6.3f FPS\n", ReportFrames, seconds,
                    static_cast<float>(ReportFrames) / seconds);
        std::fflush(stdout);
        ReportT0 = ms;
        ReportFrames = 0;
    }
    glutSwapBuffers();
}

void Idle() {
    glutPostRedisplay();
}

} // namespace

// ---- Public functions -------------------------------------------------------

int main(int argc, char** argv) {
    glutInitWindowSize(800, 500);
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutCreateWindow("Empty Frame");
    if (!GlBindLoad() || glClear == nullptr) {
        std::fprintf(stderr, "empty-frame: could not bind OpenGL\n");
        return EXIT_FAILURE;
    }
    glClearColor(0.3f, 0.3f, 0.3f, 0.0f);
    glutDisplayFunc(Display);
    glutIdleFunc(Idle);
    glutMainLoop();
    return 0;
}
