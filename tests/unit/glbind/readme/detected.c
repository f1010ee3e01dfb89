// SPDX-License-Identifier: MIT
// With a context current through EGL: which API it is, and whether it is OpenGL ES 3.
#include "glbind/glbind.h"
#include <EGL/egl.h>

int IsES3(void) {
    GlBindApi api = GlBindApiGL;
    if (!GlBindLoadDetectedWithProc(eglGetProcAddress, &api)) {
        return 0; // GlBindLastReason() says why
    }
    return api == GlBindApiES2 && GLBIND_GL_ES_VERSION_3_0;
}
