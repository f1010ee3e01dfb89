// SPDX-License-Identifier: MIT
// Prints every lookup a load makes, in order, on a fake OpenGL 4.5 context, then the table's
// entry names. Built once over the full binding and once over a chosen one, so that
// check_lookup_sequence.py can compare the two loads: the chosen one must make the full one's
// lookups with the names it lacks left out.
#include "glbind/glbind_internal.h"

#include <stdio.h>  // printf, puts
#include <string.h> // strcmp

// The extensions the fake context advertises: two that the chosen binding has, one it lacks.
static const char* const Extensions[] = {"GL_ARB_debug_output", "GL_ARB_texture_storage",
                                         "GL_NV_fence"};
enum { ExtensionCount = sizeof Extensions / sizeof Extensions[0] };

static const GLubyte* GLBIND_APIENTRY FakeGetString(GLenum name) {
    if (name == GlBindQueryVersion) {
        return (const GLubyte*)"4.5 (Core Profile) fake";
    }
    return (const GLubyte*)"";
}

static void GLBIND_APIENTRY FakeGetIntegerv(GLenum name, GLint* value) {
    *value = name == GlBindQueryExtensionCount ? ExtensionCount : 0;
}

static const GLubyte* GLBIND_APIENTRY FakeGetStringi(GLenum name, GLuint index) {
    (void)name;
    return index < ExtensionCount ? (const GLubyte*)Extensions[index] : NULL;
}

// Every other command: an address that is never called.
static void GLBIND_APIENTRY FakeCommand(void) {}

static GlBindProc Answer(const char* name) {
    if (strcmp(name, "glGetString") == 0) {
        return (GlBindProc)FakeGetString;
    }
    if (strcmp(name, "glGetIntegerv") == 0) {
        return (GlBindProc)FakeGetIntegerv;
    }
    if (strcmp(name, "glGetStringi") == 0) {
        return (GlBindProc)FakeGetStringi;
    }
    return FakeCommand;
}

static GlBindProc Lookup(const char* name) {
    printf("lookup %s\n", name);
    return Answer(name);
}

int main(void) {
    if (!GlBindLoadWithProc(Lookup)) {
        printf("load failed: %s\n", GlBindReasonText(GlBindLastReason()));
        return 1;
    }
    for (size_t i = 0; i < GlBindEntryInfoCount; ++i) {
        printf("entry %s\n", GlBindEntryInfos[i].Name);
    }
    return 0;
}
