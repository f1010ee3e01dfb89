// SPDX-License-Identifier: MIT
// Entry point of the engine demo: start-up, then GLUT's main loop, from which
// every frame and every input is handled.

#include <GL/freeglut.h> // glutMainLoop

#include "demos/engine/app.h" // StartUp

int main(int argc, char** argv) {
    StartUp(&argc, argv);
    glutMainLoop();
    return 0;
}
