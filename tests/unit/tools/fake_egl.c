// SPDX-License-Identifier: MIT
// A stand-in for libEGL.so.1, found through LD_LIBRARY_PATH, so that glbind-info's EGL path gets a
// context whose OpenGL answers are scripted. Without FAKE_EGL_GL_VERSION in the environment
// eglGetProcAddress finds no OpenGL command; with it, glGetString answers that text for
// GL_VERSION and null otherwise, and the context counts no indexed extensions.
#include <stddef.h> // NULL
#include <stdlib.h> // getenv
#include <string.h> // strcmp

typedef void (*Proc)(void);

enum { GlVersion = 0x1F02, EglExtensions = 0x3055 };

static const unsigned char* FakeGetString(unsigned name) {
    const char* version = getenv("FAKE_EGL_GL_VERSION");
    return name == GlVersion ? (const unsigned char*)version : NULL;
}

static void FakeGetIntegerv(unsigned name, int* value) {
    (void)name;
    *value = 0;
}

static void* FakeGetPlatformDisplay(unsigned platform, void* native, const int* attributes) {
    (void)platform;
    (void)native;
    (void)attributes;
    return (void*)1;
}

Proc eglGetProcAddress(const char* name) {
    if (strcmp(name, "eglGetPlatformDisplayEXT") == 0) {
        return (Proc)&FakeGetPlatformDisplay;
    }
    if (getenv("FAKE_EGL_GL_VERSION") == NULL) {
        return NULL;
    }
    if (strcmp(name, "glGetString") == 0) {
        return (Proc)&FakeGetString;
    }
    return strcmp(name, "glGetIntegerv") == 0 ? (Proc)&FakeGetIntegerv : NULL;
}

int eglGetError(void) {
    return 0x3000; // EGL_SUCCESS
}

const char* eglQueryString(void* display, int name) {
    (void)display;
    return name == EglExtensions ? "EGL_EXT_platform_base EGL_MESA_platform_surfaceless" : NULL;
}

unsigned eglInitialize(void* display, int* major, int* minor) {
    (void)display;
    *major = 1;
    *minor = 5;
    return 1;
}

unsigned eglChooseConfig(void* display, const int* attributes, void** configs, int size,
                         int* count) {
    (void)display;
    (void)attributes;
    if (size > 0) {
        configs[0] = (void*)1;
    }
    *count = 1;
    return 1;
}

unsigned eglBindAPI(unsigned api) {
    (void)api;
    return 1;
}

void* eglCreateContext(void* display, void* config, void* share, const int* attributes) {
    (void)display;
    (void)config;
    (void)share;
    (void)attributes;
    return (void*)1;
}

unsigned eglDestroyContext(void* display, void* context) {
    (void)display;
    (void)context;
    return 1;
}

unsigned eglMakeCurrent(void* display, void* draw, void* read, void* context) {
    (void)display;
    (void)draw;
    (void)read;
    (void)context;
    return 1;
}
