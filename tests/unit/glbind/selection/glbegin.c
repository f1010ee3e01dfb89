// SPDX-License-Identifier: MIT
// A unit that draws with glBegin and glEnd unless WITHOUT_GLBEGIN: it compiles over a
// compatibility binding and, without the call, over a core one; with the call over a core one it
// must not compile, in C++ nor in C (the binding's users compile C with
// -Werror=implicit-function-declaration). Also compiled as C++, from a copy in the build tree.
#include "glbind/glbind.h"

void DrawPoint(void);

void DrawPoint(void) {
    glClear(GL_COLOR_BUFFER_BIT);
#ifndef WITHOUT_GLBEGIN
    glBegin(GL_POINTS);
    glEnd();
#endif
}

int main(void) {
    return 0;
}
