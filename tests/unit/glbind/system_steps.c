// SPDX-License-Identifier: MIT
// The EGL and GLX loads' shared steps on strings of our own: whole-word extension matching
// across two strings, the version flags, and version texts as EGL gives them or garbles them.
#include "glbind/glbind_egl.h"
#include "glbind/glbind_system_internal.h"

#include <stdio.h> // printf, fprintf

static int Failures = 0;

static void Check(int ok, const char* what) {
    if (!ok) {
        fprintf(stderr, "FAIL: %s\n", what);
        ++Failures;
    }
}

static void Extensions(void) {
    // Prefixes, suffixes and glued names are not the extension; either string may name it.
    GlBindSystemSetExtensions(&GlBindEGLApi,
                              "EGL_KHR_image_base xEGL_KHR_debug EGL_KHR_fence_syncx",
                              "EGL_KHR_wait_sync  EGL_EXT_client_extensions");
    Check(GLBIND_EGL_KHR_image_base && !GLBIND_EGL_KHR_image, "a longer name is not a prefix");
    Check(!GLBIND_EGL_KHR_debug && !GLBIND_EGL_KHR_fence_sync, "glued names are not words");
    Check(GLBIND_EGL_KHR_wait_sync && GLBIND_EGL_EXT_client_extensions, "the second string counts");
    int set = 0;
    for (size_t i = 0; i < GlBindEGLApi.ExtensionCount; ++i) {
        set += *GlBindEGLApi.Extensions[i].Flag;
    }
    Check(set == 3, "exactly the three named");
    GlBindSystemSetExtensions(&GlBindEGLApi, NULL, NULL);
    Check(!GLBIND_EGL_KHR_image_base && !GLBIND_EGL_KHR_wait_sync, "null strings clear the flags");
}

static void Versions(void) {
    static const struct {
        const char* text;
        int ok, major, minor;
    } cases[] = {
        {"1.5 Mesa 22.3.6", 1, 1, 5},
        {"1.4", 1, 1, 4},
        {"2.0", 1, 2, 0},
        {"1", 0, 0, 0},
        {"", 0, 0, 0},
        {"Mesa 1.5", 0, 0, 0},
        {"1.x", 0, 0, 0},
        {"99999999999999.2", 1, 0xFFFF, 2},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        int major = -1;
        int minor = -1;
        const int ok = GlBindSystemParseVersion(cases[i].text, &major, &minor);
        if (ok != cases[i].ok || (ok && (major != cases[i].major || minor != cases[i].minor))) {
            fprintf(stderr, "FAIL: \"%s\" read as %d: %d.%d\n", cases[i].text, ok, major, minor);
            ++Failures;
        }
    }
    GlBindSystemSetVersion(&GlBindEGLApi, 1, 4);
    Check(GLBIND_EGL_VERSION_1_0 && GLBIND_EGL_VERSION_1_4 && !GLBIND_EGL_VERSION_1_5, "1.4");
    GlBindSystemSetVersion(&GlBindEGLApi, 2, 0);
    Check(GLBIND_EGL_VERSION_1_5, "a later major reaches every feature");
    GlBindSystemSetVersion(&GlBindEGLApi, 0, 0);
    Check(!GLBIND_EGL_VERSION_1_0, "0.0 reaches none");
}

int main(void) {
    Extensions();
    Versions();
    return Failures == 0 ? 0 : 1;
}
