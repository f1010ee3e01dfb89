// SPDX-License-Identifier: MIT
// Entry point of the engine demo: start-up, then GLUT's main loop, from which
// every frame and every input is handled.

#include "demos/engine/app.h" // StartUp; first: the GL declarations GLUT's header builds on
#include <GL/freeglut.h>      // glutMainLoop

int main(int argc, char** argv) {
    StartUp(&argc, argv);
    glutMainLoop();
    return 0;
}
