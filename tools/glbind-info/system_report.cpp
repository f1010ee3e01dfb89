// SPDX-License-Identifier: MIT
// The EGL and GLX parts of glbind-info's report (see system_report.h).
#include "glbind/glbind_egl.h"
#include "glbind/glbind_glx.h"

#include "glbind/glbind_system_internal.h"
#include "system_report.h"

#include <cstdio>  // std::printf
#include <sstream> // std::istringstream
#include <string>  // std::string
#include <vector>  // std::vector

namespace {

std::vector<std::string> Words(const char* text) {
    std::vector<std::string> words;
    std::istringstream in(text != nullptr ? text : "");
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

void PrintList(const char* heading, const char* text) {
    const std::vector<std::string> words = Words(text);
    std::printf("%s: %zu\n", heading, words.size());
    for (const std::string& word : words) {
        std::printf("  %s\n", word.c_str());
    }
}

void PrintFlags(const char* heading, const GlBindSystemApi& api) {
    std::vector<const char*> set;
    for (std::size_t i = 0; i < api.ExtensionCount; ++i) {
        if (*api.Extensions[i].Flag) {
            set.push_back(api.Extensions[i].Name);
        }
    }
    std::printf("%s: %zu of %zu\n", heading, set.size(), api.ExtensionCount);
    for (const char* name : set) {
        std::printf("  %s\n", name);
    }
}

const char* OrNone(const char* text) {
    return text != nullptr ? text : "(none)";
}

} // namespace

bool ReportEgl() {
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
    const int loaded = GlBindLoadEGLDisplay(display);
    std::printf("egl load: %d\n", loaded);
    if (!loaded) {
        return false;
    }
    std::printf("egl version: %s\n", OrNone(eglQueryString(display, EGL_VERSION)));
    std::printf("egl vendor: %s\n", OrNone(eglQueryString(display, EGL_VENDOR)));
    std::printf("egl client apis: %s\n", OrNone(eglQueryString(display, EGL_CLIENT_APIS)));
    PrintList("egl client extensions", eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS));
    PrintList("egl display extensions", eglQueryString(display, EGL_EXTENSIONS));
    PrintFlags("egl extension flags set", GlBindEGLApi);
    return true;
}

bool ReportGlx() {
    // A null display fills the entries only, so that the current context's display is found.
    GlBindLoadGLX(nullptr, 0);
    Display* display = glXGetCurrentDisplay != nullptr ? glXGetCurrentDisplay() : nullptr;
    int screen = display != nullptr ? DefaultScreen(display) : 0;
    if (display != nullptr && glXQueryContext != nullptr && glXGetCurrentContext != nullptr) {
        glXQueryContext(display, glXGetCurrentContext(), GLX_SCREEN, &screen);
    }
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
    PrintList("glx extensions", glXQueryExtensionsString(display, screen));
    PrintFlags("glx extension flags set", GlBindGLXApi);
    return true;
}
