/* SPDX-License-Identifier: MIT */
/* A scripted OpenGL 1.1 behind a lookup function, for programs that load the binding with no
 * context: glGetString answers the version and an empty extension list, and glClear counts its
 * calls in the counter the including file names. */
#ifndef LINKAGE_FAKE_GL_H
#define LINKAGE_FAKE_GL_H

#include <string.h>

static const GLubyte* GLBIND_APIENTRY FakeGetString(GLenum name) {
    return (const GLubyte*)(name == GL_VERSION ? "1.1 fake" : "");
}

static void GLBIND_APIENTRY FakeClear(GLbitfield mask) {
    FAKE_GL_CLEARS += (int)mask;
}

static void* FakeResolve(const char* name) {
    if (strcmp(name, "glGetString") == 0) {
        return (void*)FakeGetString;
    }
    if (strcmp(name, "glClear") == 0) {
        return (void*)FakeClear;
    }
    return NULL;
}

#endif /* LINKAGE_FAKE_GL_H */
