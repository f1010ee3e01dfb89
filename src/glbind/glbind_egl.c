// SPDX-License-Identifier: MIT
// The EGL load entries: every command from libEGL.so.1, the client extensions before any
// display, and a display's version and extensions.
#include "glbind/glbind_egl.h"
#include "glbind/glbind_system_internal.h"

#include <stddef.h> // NULL

// The client part, under the lock: entries, client extension flags, version flags cleared.
static int LoadClient(void) {
    GlBindSystemSetVersion(&GlBindEGLApi, 0, 0);
    if (GlBindSystemResolveAll(&GlBindEGLApi) != GlBindReasonLoaded || eglQueryString == NULL) {
        GlBindSystemSetExtensions(&GlBindEGLApi, NULL, NULL);
        return 0;
    }
    // Null, with EGL_BAD_DISPLAY, where the library has no client extensions.
    GlBindSystemSetExtensions(&GlBindEGLApi, eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), NULL);
    return 1;
}

int GlBindLoadEGL(void) {
    GlBindSystemLock();
    const int result = LoadClient();
    GlBindSystemUnlock();
    return result;
}

int GlBindLoadEGLDisplay(EGLDisplay display) {
    GlBindSystemLock();
    int result = LoadClient();
    if (result) {
        // An uninitialized display answers null to both.
        const char* version = eglQueryString(display, EGL_VERSION);
        int major = 0;
        int minor = 0;
        result = version != NULL && GlBindSystemParseVersion(version, &major, &minor);
        if (result) {
            GlBindSystemSetVersion(&GlBindEGLApi, major, minor);
            GlBindSystemSetExtensions(&GlBindEGLApi, eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS),
                                      eglQueryString(display, EGL_EXTENSIONS));
        }
    }
    GlBindSystemUnlock();
    return result;
}
