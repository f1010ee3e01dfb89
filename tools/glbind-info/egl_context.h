// SPDX-License-Identifier: MIT
// OpenGL and OpenGL ES contexts without a window or an X server: EGL on Mesa's surfaceless
// platform. libEGL.so.1 is opened at run time by the binding (GlBindLoadEGL), and its commands
// are called through the binding's EGL entries, so nothing that uses this lists libEGL
// among its NEEDED entries. Used by glbind-info and by the binding's tests on real contexts.
#pragma once

#include "glbind/glbind_internal.h" // GlBindApi and the load entries

#include <memory> // std::unique_ptr
#include <string> // std::string

// The kinds of context: desktop compatibility and core (3.3 or later) profiles, OpenGL ES 1.x,
// and OpenGL ES asked for as version 2 or 3 (Mesa answers both with its highest ES version).
enum class EglKind { Compatibility, Core, ES1, ES2, ES3 };

// The kind's name as glbind-info and the tests print it: "compatibility", "core", "es1", ...
const char* EglKindName(EglKind kind);

// One EGL context, destroyed with the record.
struct EglContext {
    void* handle = nullptr; // EGLContext
    unsigned api = 0;       // EGLenum: EGL_OPENGL_API or EGL_OPENGL_ES_API
    EglContext() = default;
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;
    ~EglContext();
};
using EglContextPtr = std::unique_ptr<EglContext>;

// A new context of kind on the process's one surfaceless display (set up on first use, from any
// thread), or null with *error saying why. Not current anywhere yet.
EglContextPtr EglCreateContext(EglKind kind, std::string* error);

// Makes context current on the calling thread, with no surface; null releases the thread's
// context. false when EGL refuses.
bool EglMakeCurrent(EglContext* context);

// eglGetProcAddress in the form of a binding resolver; null before the first context exists.
void* EglResolve(const char* name);

// The binding's load entry for api (GlBindLoadWith, GlBindLoadES1With or GlBindLoadES2With)
// through EglResolve, on the calling thread's current context; its answer.
int EglLoadBinding(GlBindApi api);
