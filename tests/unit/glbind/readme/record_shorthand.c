// SPDX-License-Identifier: MIT
// A program that calls only through a record, with a shorthand of its own for the calls.
#define GLBIND_NO_COMMAND_NAMES // glClear stays a plain word, which GL(glClear) needs
#include "glbind/glbind_context.h"

static GlBindContext gl;
#define GL(name) GLBIND_CTX(&gl, name)

void DrawTriangle(void) {
    GL(glClear)(GL_COLOR_BUFFER_BIT);
    GL(glDrawArrays)(GL_TRIANGLES, 0, 3);
}
