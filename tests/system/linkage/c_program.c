// SPDX-License-Identifier: MIT
// A C program of the binding's, linked by the C compiler alone against the static archive: it
// loads through a resolver of its own, reads the flags and calls commands, plainly and
// (built with GLBIND_DEBUG) through the diagnostic wrappers and their callbacks. Prints what
// went wrong; 0 when nothing did.
#include "glbind/glbind.h"

#include <stdio.h>  // printf, fprintf
#include <string.h> // strcmp

static int Clears;

static const GLubyte* GLBIND_APIENTRY FakeGetString(GLenum name) {
    const char* text = name == GL_VERSION      ? "2.1 C"
                       : name == GL_EXTENSIONS ? "GL_ARB_window_pos"
                                               : NULL;
    return (const GLubyte*)text;
}

static void GLBIND_APIENTRY FakeClear(GLbitfield mask) {
    Clears += mask == GL_COLOR_BUFFER_BIT;
}

static GLenum GLBIND_APIENTRY FakeGetError(void) {
    return GL_NO_ERROR;
}

static void* Resolve(const char* name) {
    if (strcmp(name, "glGetString") == 0) {
        return (void*)&FakeGetString;
    }
    if (strcmp(name, "glClear") == 0) {
        return (void*)&FakeClear;
    }
    if (strcmp(name, "glGetError") == 0) {
        return (void*)&FakeGetError;
    }
    return NULL;
}

#ifdef GLBIND_DEBUG
static int Callbacks;

// Calls a command itself, which runs no callback of its own.
static void CountingPre(const char* name, GlBindProc entry) {
    (void)entry;
    Callbacks += strcmp(name, "glClear") == 0 && glGetString(GL_VERSION) != NULL;
}
#endif

int main(void) {
    int failures = 0;
    if (!GlBindLoadWith(&Resolve) || GlBindVersion.Major != 2 || GlBindVersion.Minor != 1 ||
        !GLBIND_GL_VERSION_2_1 || GLBIND_GL_VERSION_3_0 || !GLBIND_GL_ARB_window_pos) {
        fprintf(stderr, "the load did not give version 2.1 with GL_ARB_window_pos\n");
        ++failures;
    }
#ifdef GLBIND_DEBUG
    GlBindSetPreCallback(&CountingPre);
#endif
    glClear(GL_COLOR_BUFFER_BIT);
    if (Clears != 1) {
        fprintf(stderr, "glClear reached its entry %d times\n", Clears);
        ++failures;
    }
#ifdef GLBIND_DEBUG
    if (Callbacks != 1) {
        fprintf(stderr, "the pre-call callback ran %d times for glClear\n", Callbacks);
        ++failures;
    }
#endif
    printf("%d failures\n", failures);
    return failures != 0;
}
