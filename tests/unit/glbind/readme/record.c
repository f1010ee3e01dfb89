// SPDX-License-Identifier: MIT
// A binding of the library's own, beside the host program's table.
#include "glbind/glbind_context.h"
#include <EGL/egl.h>

static GlBindContext gl; // starts zeroed, as the process-wide table does

// With the context current on this thread.
int DrawWithOwnRecord(void) {
    gl.Options = GLBIND_CONTEXT_FILL_ALIASES; // optional: GlBindFillAliases after each fill
    if (!GlBindContextLoadWithProc(&gl, eglGetProcAddress)) {
        return 0; // gl.Reason says why
    }
    GLBIND_CTX(&gl, glClear)(GL_COLOR_BUFFER_BIT);
    return GLBIND_CTX_HAS(&gl, GL_ARB_gl_spirv);
}
