/* SPDX-License-Identifier: MIT */
/* A plugin with the binding's static archive linked in: it loads its own table from its own
 * scripted lookup and calls through it. */
#include "glbind/glbind.h"

static int Clears = 0;
#define FAKE_GL_CLEARS Clears
#include "fake_gl.h"

__attribute__((visibility("default"))) int PluginClears(void) {
    if (!GlBindLoadWith(FakeResolve)) {
        return -1;
    }
    glClear(7);
    return Clears;
}
