// SPDX-License-Identifier: MIT
// Every command's name on standard error before it runs, and no error check after it.
#include "glbind/glbind.h"
#include <stdio.h>

static void Trace(const char* name, GlBindProc entry) {
    (void)entry;
    fprintf(stderr, "gl: %s\n", name);
}

void TraceEveryCommand(void) {
    GlBindSetPreCallback(&Trace);
    GlBindSetPostCallback(NULL);
}
