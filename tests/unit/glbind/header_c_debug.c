// SPDX-License-Identifier: MIT
// The header compiled as C in the diagnostic mode (GLBIND_DEBUG comes from the build): a command
// name is the wrapper function, and glbind_debug_test.cpp sees its callbacks run for this call as
// for its own.
#include "glbind/glbind.h"

#ifndef GLBIND_DEBUG
#error "this file is built with GLBIND_DEBUG"
#endif

void HeaderCDebugClear(void) {
    glClear(GL_COLOR_BUFFER_BIT);
}
