/* SPDX-License-Identifier: MIT */
/* Opens a window with GLUT, binds OpenGL and says what its context offers: the C twin of the
 * glbind consumer of tests/system/install/consumers. */
#include "glbind/glbind.h" /* first: it takes the place of <GL/gl.h> */
#include <GL/freeglut.h>

#include <stdio.h>

int main(int argc, char** argv) {
    glutInit(&argc, argv);
    glutCreateWindow("glinfo-c");
    GlBindLoad();
    if (GlBindVersion.Major == 0) {
        fprintf(stderr, "no usable OpenGL\n");
        return 1;
    }
    printf("OpenGL %d.%d on %s; GL_ARB_window_pos %s\n", GlBindVersion.Major, GlBindVersion.Minor,
           (const char*)glGetString(GL_RENDERER),
           GLBIND_GL_ARB_window_pos ? "advertised" : "absent");
    return 0;
}
