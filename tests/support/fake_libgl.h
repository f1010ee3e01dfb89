// SPDX-License-Identifier: MIT
// What the stand-in OpenGL library (fake_libgl.cpp) answers, set through its exported
// FakeLibGLConfigure. Shared by the library and the tests that drive it.
#pragma once

struct FakeLibGLConfig {
    const char* firstVersion;  // first glGetString(GL_VERSION)
    const char* secondVersion; // every later one
    const char* extensions;    // glGetString(GL_EXTENSIONS)
    int numExtensions;
    const char* const* indexed; // numExtensions names, for glGetStringi
    int resolverAnswersNothing; // the resolver answers null for every name
};

using FakeLibGLConfigureFn = void (*)(const FakeLibGLConfig* config);
