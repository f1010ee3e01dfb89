// SPDX-License-Identifier: MIT
// A surfaceless EGL display through the binding's own EGL entries, then OpenGL on it.
#include "glbind/glbind.h"
#include "glbind/glbind_egl.h"

int BindSurfaceless(void) {
    if (!GlBindLoadEGL() || !GLBIND_EGL_MESA_platform_surfaceless) {
        return 0; // no surfaceless EGL
    }
    EGLDisplay display =
        eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, NULL);
    eglInitialize(display, NULL, NULL);
    GlBindLoadEGLDisplay(display); // GLBIND_EGL_KHR_surfaceless_context and the rest
    // ...create a context and make it current with EGL_NO_SURFACE, then:
    return GlBindLoadWithProc(eglGetProcAddress);
}
