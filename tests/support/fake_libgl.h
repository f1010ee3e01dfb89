// SPDX-License-Identifier: MIT
// What the stand-in OpenGL libraries (fake_libgl.cpp for libGL.so.1, fake_opengl32.cpp for
// opengl32.dll) answer, set through their exported FakeLibGLConfigure. Shared by the libraries
// and the tests that drive them.
#pragma once

struct FakeLibGLConfig {
    const char* firstVersion;  // first glGetString(GL_VERSION)
    const char* secondVersion; // every later one
    const char* extensions;    // glGetString(GL_EXTENSIONS)
    int numExtensions;
    const char* const* indexed; // numExtensions names, for glGetStringi
    int resolverAnswersNothing; // the resolver answers null for every name
    // opengl32.dll's only: what wglGetProcAddress answers for a name it does not know, the OpenGL
    // 1.1 exports among them (0, or the 1, 2, 3 or -1 of some drivers).
    long long notFound = 0;
};

using FakeLibGLConfigureFn = void (*)(const FakeLibGLConfig* config);
