// SPDX-License-Identifier: MIT
// A stand-in for Windows' opengl32.dll, built as opengl32.dll in a folder of its own; a test loads
// it first (with Wine's opengl32=n), so that GlBindLoad finds it among the process's modules. As
// the real one does, it exports the OpenGL 1.1 queries (glGetIntegerv, glClear), which
// wglGetProcAddress does not know; wglGetProcAddress answers glGetString, glGetStringi and
// wglGetExtensionsStringARB (whose list is the configured extension string), and for every other
// name the configured "not found" value, which some drivers make 1, 2, 3 or -1.
// Built without the resolver (FAKE_LIBGL_NO_RESOLVER) it stands for a library that lacks
// wglGetProcAddress.
#include "support/fake_libgl.h"

#include <cstdint> // std::intptr_t
#include <cstring> // std::strcmp

// ---- Types ------------------------------------------------------------------------------------

typedef unsigned int GLenum;
typedef int GLint;
typedef unsigned int GLuint;
typedef unsigned char GLubyte;
typedef unsigned int GLbitfield;
typedef void (*Proc)(void);

#define EXPORT extern "C" __declspec(dllexport)
#define STDCALL __stdcall

// ---- State ------------------------------------------------------------------------------------

namespace {

FakeLibGLConfig Config;
int VersionReads;

// ---- Internal helpers -------------------------------------------------------------------------

constexpr GLenum GL_NUM_EXTENSIONS = 0x821D;

#ifndef FAKE_LIBGL_NO_RESOLVER
constexpr GLenum GL_VERSION = 0x1F02;
constexpr GLenum GL_EXTENSIONS = 0x1F03;

const GLubyte* Text(const char* text) {
    return reinterpret_cast<const GLubyte*>(text);
}

const GLubyte* STDCALL FakeGetString(GLenum name) {
    if (name == GL_VERSION) {
        return Text(VersionReads++ == 0 ? Config.firstVersion : Config.secondVersion);
    }
    return name == GL_EXTENSIONS ? Text(Config.extensions) : nullptr;
}

const GLubyte* STDCALL FakeGetStringi(GLenum name, GLuint index) {
    if (name != GL_EXTENSIONS || index >= static_cast<GLuint>(Config.numExtensions)) {
        return nullptr;
    }
    return Text(Config.indexed[index]);
}

const char* STDCALL FakeWglGetExtensionsString(void* /* device context */) {
    return Config.extensions;
}
#endif

} // namespace

// ---- Public functions -------------------------------------------------------------------------

EXPORT void FakeLibGLConfigure(const FakeLibGLConfig* config) {
    Config = *config;
    VersionReads = 0;
}

EXPORT void STDCALL glClear(GLbitfield) {}

EXPORT void STDCALL glGetIntegerv(GLenum name, GLint* value) {
    if (name == GL_NUM_EXTENSIONS) {
        *value = Config.numExtensions;
    }
}

#ifndef FAKE_LIBGL_NO_RESOLVER
EXPORT Proc STDCALL wglGetProcAddress(const char* name) {
    if (Config.resolverAnswersNothing) {
        return nullptr;
    }
    if (std::strcmp(name, "glGetString") == 0) {
        return reinterpret_cast<Proc>(&FakeGetString);
    }
    if (std::strcmp(name, "glGetStringi") == 0) {
        return reinterpret_cast<Proc>(&FakeGetStringi);
    }
    if (std::strcmp(name, "wglGetExtensionsStringARB") == 0) {
        return reinterpret_cast<Proc>(&FakeWglGetExtensionsString);
    }
    return reinterpret_cast<Proc>(static_cast<std::intptr_t>(Config.notFound));
}
#endif
