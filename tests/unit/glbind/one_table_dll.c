// SPDX-License-Identifier: MIT
// The test's DLL on the binding's DLL (see one_table_dll.h).
#include "one_table_dll.h"

#include "glbind/glbind_table.h" // the entries' member names

const void* OneTableAddress(void) {
    return &GlBindEntryPoints;
}

GlBindProc OneTableClearEntry(void) {
    return (GlBindProc)GlBindEntryPoints.glbind_glClear;
}

void OneTableClear(GLbitfield mask) {
    glClear(mask);
}

int OneTableLoad(void) {
    return GlBindLoad();
}

int OneTableMajor(void) {
    return GlBindVersion.Major;
}

int OneTableHasVersion11(void) {
    return GLBIND_GL_VERSION_1_1;
}
