// SPDX-License-Identifier: MIT
// With an OpenGL ES context current; Mesa's eglGetProcAddress answers core commands too.
#include "glbind/glbind.h"
#include <EGL/egl.h>

int BindES2(void) {
    return GlBindLoadES2WithProc(eglGetProcAddress);
}
