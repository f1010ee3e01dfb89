// SPDX-License-Identifier: MIT
// The GLX load entry: every command from libGL.so.1, the version and the extensions of a display
// and screen.
#include "glbind/glbind_glx.h"
#include "glbind/glbind_system_internal.h"

#include <stddef.h> // NULL

static int LoadLocked(Display* display, int screen) {
    if (GlBindSystemResolveAll(&GlBindGLXApi) != GlBindReasonLoaded || display == NULL ||
        glXQueryVersion == NULL || glXQueryExtensionsString == NULL) {
        return 0;
    }
    int major = 0;
    int minor = 0;
    if (!glXQueryVersion(display, &major, &minor)) {
        return 0;
    }
    const char* extensions = glXQueryExtensionsString(display, screen);
    if (extensions == NULL) {
        return 0;
    }
    GlBindSystemSetVersion(&GlBindGLXApi, major, minor);
    GlBindSystemSetExtensions(&GlBindGLXApi, extensions, NULL);
    return 1;
}

int GlBindLoadGLX(Display* display, int screen) {
    GlBindSystemLock();
    // A failed load leaves no flag of an earlier one standing.
    GlBindSystemSetVersion(&GlBindGLXApi, 0, 0);
    GlBindSystemSetExtensions(&GlBindGLXApi, NULL, NULL);
    const int result = LoadLocked(display, screen);
    GlBindSystemUnlock();
    return result;
}
