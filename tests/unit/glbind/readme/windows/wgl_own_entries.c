// SPDX-License-Identifier: MIT
// A 4.5 core context through the binding's own WGL entries, from a first context current on dc.
#include <windows.h>

#include "glbind/glbind_wgl.h"

HGLRC MakeCore(HDC dc) {
    // ...make a context with wglCreateContext and make it current on dc, then:
    if (!GlBindLoadWGL(dc) || !GLBIND_WGL_ARB_create_context_profile) {
        return NULL; // see GlBindLastReason()
    }
    const int attributes[] = {WGL_CONTEXT_MAJOR_VERSION_ARB,
                              4,
                              WGL_CONTEXT_MINOR_VERSION_ARB,
                              5,
                              WGL_CONTEXT_PROFILE_MASK_ARB,
                              WGL_CONTEXT_CORE_PROFILE_BIT_ARB,
                              0};
    return wglCreateContextAttribsARB(dc, NULL, attributes);
}
