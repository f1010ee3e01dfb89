// SPDX-License-Identifier: MIT
// The header compiled as C, before GLU as in C++: a C user must see the same table, flags and
// layouts and link to the entries, so header_test.cpp compares these answers with its own.
#include "glbind/glbind_internal.h"

#include <GL/glu.h> // GLU as C sees it, on the binding's types

const void* HeaderCEntryOfGlClear(void) {
    return &glClear;
}

const int* HeaderCFlagOfGL10(void) {
    return &GLBIND_GL_VERSION_1_0;
}

size_t HeaderCTableSize(void) {
    return sizeof(struct GlBindEntryPointTable);
}

size_t HeaderCApiInfoSize(void) {
    return sizeof(GlBindApiInfo);
}

// Links only while the entries keep C linkage; a null resolver fails before any lookup.
int HeaderCLoadWithNull(void) {
    return GlBindLoadWith(NULL);
}
