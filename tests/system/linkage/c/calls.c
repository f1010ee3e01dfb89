/* SPDX-License-Identifier: MIT */
/* A C program that loads the binding from a scripted lookup and calls through its table: the
 * command name, the entry and the entry's address all reach the scripted glClear. */
#include "glbind/glbind_table.h" /* the entries by name */

#include <stdio.h>

static int Clears = 0;
#define FAKE_GL_CLEARS Clears
#include "fake_gl.h"

int main(void) {
    if (!GlBindLoadWith(FakeResolve) || GlBindVersion.Major != 1 || GlBindVersion.Minor != 1) {
        fprintf(stderr, "GlBindLoadWith failed: version %d.%d\n", GlBindVersion.Major,
                GlBindVersion.Minor);
        return 1;
    }
    glClear(2);
    GlBindEntryPoints.glbind_glClear(3);
    if (Clears != 5 || (void*)GlBindEntryPoints.glbind_glClear != (void*)FakeClear ||
        !GLBIND_GL_VERSION_1_1 || GLBIND_GL_VERSION_1_2) {
        fprintf(stderr, "calls through the table went astray: %d\n", Clears);
        return 1;
    }
    printf("called through the table\n");
    return 0;
}
