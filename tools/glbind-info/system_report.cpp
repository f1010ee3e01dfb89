// SPDX-License-Identifier: MIT
// The EGL and GLX parts of glbind-info's report (see system_report.h).
#include "glbind/glbind_egl.h"
#include "glbind/glbind_glx.h"

#include "glbind/glbind_system_internal.h"
#include "report_lists.h"
#include "system_report.h"

#include <cstdio> // std::printf

namespace {

// eglQueryString answers null when it fails, and null must not reach printf's %s.
const char* OrNone(const char* text) {
    return text != nullptr ? text : "(none)";
}

} // namespace

bool ReportEgl() {
    // The entries used below are function pointers, so this load comes before the first of them is
    // tested or called.
    if (!GlBindLoadEGL()) {
        std::printf("egl load: 0\n");
        return false;
    }
    // The surfaceless display the context was made on: the same handle, already initialized.
    EGLDisplay display = EGL_NO_DISPLAY;
    if (eglGetPlatformDisplayEXT != nullptr) {
        display =
            eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    }
    // The second load takes the display itself, and its answer is the one printed. Whichever way
    // the function ends, the report has a single "egl load" line.
    const int loaded = GlBindLoadEGLDisplay(display);
    std::printf("egl load: %d\n", loaded);
    if (!loaded) {
        return false;
    }
    std::printf("egl version: %s\n", OrNone(eglQueryString(display, EGL_VERSION)));
    std::printf("egl vendor: %s\n", OrNone(eglQueryString(display, EGL_VENDOR)));
    std::printf("egl client apis: %s\n", OrNone(eglQueryString(display, EGL_CLIENT_APIS)));
    // Without a display the query gives the extensions of EGL itself; the next one gives those of
    // this display. A null answer prints as an empty list.
    PrintWordList("egl client extensions", eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS));
    PrintWordList("egl display extensions", eglQueryString(display, EGL_EXTENSIONS));
    PrintExtensionFlags("egl extension flags set", GlBindEGLApi);
    return true;
}

bool ReportGlx() {
    // A null display fills the entries only, so that the current context's display is found.
    GlBindLoadGLX(nullptr, 0);
    Display* display = glXGetCurrentDisplay != nullptr ? glXGetCurrentDisplay() : nullptr;
    int screen = display != nullptr ? DefaultScreen(display) : 0;
    // The context may be on another screen than the display's default. With default screen 0 and a
    // context on screen 1, the query overwrites screen with 1, and the load and the extension list
    // then use 1. If an entry or the display is null, the default stays.
    if (display != nullptr && glXQueryContext != nullptr && glXGetCurrentContext != nullptr) {
        glXQueryContext(display, glXGetCurrentContext(), GLX_SCREEN, &screen);
    }
    // Repeats the load, now with the display and screen found through the entries the first call
    // filled.
    const int loaded = GlBindLoadGLX(display, screen);
    std::printf("glx load: %d\n", loaded);
    if (!loaded) {
        return false;
    }
    int major = 0;
    int minor = 0;
    glXQueryVersion(display, &major, &minor);
    std::printf("glx version: %d.%d\n", major, minor);
    std::printf("glx screen: %d\n", screen);
    PrintWordList("glx extensions", glXQueryExtensionsString(display, screen));
    PrintExtensionFlags("glx extension flags set", GlBindGLXApi);
    return true;
}
