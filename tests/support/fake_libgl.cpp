// SPDX-License-Identifier: MIT
// A stand-in for the system OpenGL library, built as libGL.so.1 in a folder of its own and
// found through LD_LIBRARY_PATH, so that GlBindLoad's library steps run without a display.
// Its resolver maps the three context queries onto scripted answers; glClear is exported but
// unknown to the resolver, to show the library-symbol fallback. Built without the resolver
// (FAKE_LIBGL_NO_RESOLVER) it stands for a library that lacks glXGetProcAddressARB.
#include "support/fake_libgl.h"

#include <cstring> // std::strcmp

// ---- Types ------------------------------------------------------------------------------------

typedef unsigned int GLenum;
typedef int GLint;
typedef unsigned int GLuint;
typedef unsigned char GLubyte;
typedef unsigned int GLbitfield;
typedef void (*Proc)(void);

// ---- State ------------------------------------------------------------------------------------

namespace {

FakeLibGLConfig Config;
int VersionReads;

// ---- Internal helpers -------------------------------------------------------------------------

#ifndef FAKE_LIBGL_NO_RESOLVER
constexpr GLenum GL_VERSION = 0x1F02;
constexpr GLenum GL_EXTENSIONS = 0x1F03;
constexpr GLenum GL_NUM_EXTENSIONS = 0x821D;

const GLubyte* Text(const char* text) {
    return reinterpret_cast<const GLubyte*>(text);
}

const GLubyte* FakeGetString(GLenum name) {
    if (name == GL_VERSION) {
        return Text(VersionReads++ == 0 ? Config.firstVersion : Config.secondVersion);
    }
    return name == GL_EXTENSIONS ? Text(Config.extensions) : nullptr;
}

void FakeGetIntegerv(GLenum name, GLint* value) {
    if (name == GL_NUM_EXTENSIONS) {
        *value = Config.numExtensions;
    }
}

const GLubyte* FakeGetStringi(GLenum name, GLuint index) {
    if (name != GL_EXTENSIONS || index >= static_cast<GLuint>(Config.numExtensions)) {
        return nullptr;
    }
    return Text(Config.indexed[index]);
}

void FakeOther() {}
#endif

} // namespace

// ---- Public functions -------------------------------------------------------------------------

extern "C" {

void FakeLibGLConfigure(const FakeLibGLConfig* config) {
    Config = *config;
    VersionReads = 0;
}

void glClear(GLbitfield) {}

#ifndef FAKE_LIBGL_NO_RESOLVER
Proc glXGetProcAddressARB(const GLubyte* name) {
    const char* text = reinterpret_cast<const char*>(name);
    if (Config.resolverAnswersNothing || std::strcmp(text, "glClear") == 0) {
        return nullptr;
    }
    if (std::strcmp(text, "glGetString") == 0) {
        return reinterpret_cast<Proc>(&FakeGetString);
    }
    if (std::strcmp(text, "glGetIntegerv") == 0) {
        return reinterpret_cast<Proc>(&FakeGetIntegerv);
    }
    if (std::strcmp(text, "glGetStringi") == 0) {
        return reinterpret_cast<Proc>(&FakeGetStringi);
    }
    return &FakeOther;
}
#endif

} // extern "C"
