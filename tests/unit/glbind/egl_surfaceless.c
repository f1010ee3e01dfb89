// SPDX-License-Identifier: MIT
// A surfaceless EGL context made, made current and given GL through the binding alone: the
// program links neither libEGL nor libGL (check_needed.sh runs readelf on it first). Along the
// way the EGL flags are held against eglQueryString's strings, and a load on a display that is
// not initialized must fail; and without a library every load fails.
#include "glbind/glbind.h"
#include "glbind/glbind_egl.h"
#include "glbind/glbind_system_internal.h"

#include <stdio.h>  // printf, fprintf
#include <stdlib.h> // free
#include <string.h> // strcmp, strdup, strtok

static int Failures = 0;

static void Check(int ok, const char* what) {
    if (!ok) {
        fprintf(stderr, "FAIL: %s\n", what);
        ++Failures;
    }
}

// Whether name is one of the words of list, found by splitting a copy of it.
static int Lists(const char* list, const char* name) {
    if (list == NULL) {
        return 0;
    }
    char* copy = strdup(list);
    int found = 0;
    for (char* word = strtok(copy, " "); word != NULL && !found; word = strtok(NULL, " ")) {
        found = strcmp(word, name) == 0;
    }
    free(copy);
    return found;
}

// Every extension flag is 1 exactly when one of the strings names it; returns how many are.
static int FlagsAgree(const char* first, const char* second, const char* when) {
    int set = 0;
    for (size_t i = 0; i < GlBindEGLApi.ExtensionCount; ++i) {
        const GlBindSystemExtension* x = &GlBindEGLApi.Extensions[i];
        const int listed = Lists(first, x->Name) || Lists(second, x->Name);
        if (*x->Flag != listed) {
            fprintf(stderr, "FAIL: %s: %s is %d, the strings say %d\n", when, x->Name, *x->Flag,
                    listed);
            ++Failures;
        }
        set += *x->Flag;
    }
    return set;
}

static void* Resolve(const char* name) {
    return (void*)eglGetProcAddress(name);
}

// Clears a framebuffer object to a colour through the binding's GL and reads one pixel back.
static int ClearAndRead(void) {
    GLuint framebuffer = 0;
    GLuint colour = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 4, 4);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    Check(glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE, "framebuffer");
    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    GLubyte pixel[4] = {0, 0, 0, 0};
    glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    glDeleteRenderbuffers(1, &colour);
    glDeleteFramebuffers(1, &framebuffer);
    return pixel[0] == 255 && pixel[1] == 0 && pixel[2] == 255 && glGetError() == GL_NO_ERROR;
}

// With --no-library, run where libEGL.so.1 cannot be loaded: every load fails and sets nothing.
static int NoLibrary(void) {
    Check(!GlBindLoadEGL(), "GlBindLoadEGL without a library");
    Check(!GlBindLoadEGLDisplay(EGL_NO_DISPLAY), "GlBindLoadEGLDisplay without a library");
    Check(eglQueryString == NULL && eglGetDisplay == NULL, "no entry filled");
    Check(FlagsAgree(NULL, NULL, "no library") == 0 && !GLBIND_EGL_VERSION_1_0, "no flag set");
    return Failures == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
    if (argc > 1 && strcmp(argv[1], "--no-library") == 0) {
        return NoLibrary();
    }
    if (!GlBindLoadEGL()) {
        printf("skipped: no libEGL.so.1 with eglGetProcAddress\n");
        return 77;
    }
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    const int clientSet = FlagsAgree(client, NULL, "client");
    Check(!GLBIND_EGL_VERSION_1_0, "no version flag before a display");
    if (!GLBIND_EGL_MESA_platform_surfaceless || !GLBIND_EGL_EXT_platform_base) {
        printf("skipped: EGL has no surfaceless platform\n");
        return 77;
    }
    EGLDisplay display =
        eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, NULL);
    Check(display != EGL_NO_DISPLAY, "eglGetPlatformDisplayEXT");
    Check(!GlBindLoadEGLDisplay(display), "a display not yet initialized does not load");
    EGLint major = 0;
    EGLint minor = 0;
    Check(eglInitialize(display, &major, &minor) == EGL_TRUE, "eglInitialize");
    Check(GlBindLoadEGLDisplay(display), "GlBindLoadEGLDisplay");
    const int set = FlagsAgree(client, eglQueryString(display, EGL_EXTENSIONS), "display");
    Check(set > clientSet && clientSet > 0, "client and display extensions both counted");
    Check(GLBIND_EGL_VERSION_1_4 == (major > 1 || minor >= 4) &&
              GLBIND_EGL_VERSION_1_5 == (major > 1 || minor >= 5) && GLBIND_EGL_VERSION_1_0,
          "version flags match eglInitialize's version");
    Check(GLBIND_EGL_KHR_surfaceless_context, "EGL_KHR_surfaceless_context");

    const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = NULL;
    EGLint configs = 0;
    Check(eglChooseConfig(display, attributes, &config, 1, &configs) && configs == 1,
          "eglChooseConfig");
    Check(eglBindAPI(EGL_OPENGL_API), "eglBindAPI");
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, NULL);
    Check(context != EGL_NO_CONTEXT, "eglCreateContext");
    Check(eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context), "eglMakeCurrent");
    Check(GlBindLoadWith(&Resolve), "GlBindLoadWith(eglGetProcAddress)");
    Check(GLBIND_GL_VERSION_3_0, "a GL 3.0 context");
    if (Failures == 0) {
        Check(ClearAndRead(), "clear and read back through the binding");
        printf("EGL %d.%d, GL %d.%d, %d EGL extension flags set\n", major, minor,
               GlBindVersion.Major, GlBindVersion.Minor, set);
    }
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
    eglTerminate(display);
    Check(!GlBindLoadEGLDisplay(display), "a terminated display does not load");
    return Failures == 0 ? 0 : 1;
}
