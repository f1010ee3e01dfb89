// SPDX-License-Identifier: MIT
// Opens a window with GLUT, binds OpenGL and says what its context offers.
#include "glbind/glbind.h" // first: it takes the place of <GL/gl.h>
#include <GL/freeglut.h>

#include <cstdio>

int main(int argc, char** argv) {
    glutInit(&argc, argv);
    glutCreateWindow("glinfo");
    GlBindLoad(); // the table, the version and the flags; 1 when everything was found
    if (GlBindVersion.Major == 0 || glGetString == nullptr) {
        std::fprintf(stderr, "no usable OpenGL\n");
        return 1;
    }
    std::printf("OpenGL %d.%d on %s; GL_ARB_window_pos %s\n", GlBindVersion.Major,
                GlBindVersion.Minor, reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                GLBIND_GL_ARB_window_pos ? "advertised" : "absent");
}
