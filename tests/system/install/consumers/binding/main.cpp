// SPDX-License-Identifier: MIT
// Prints what its binding was generated for, and loads it through a lookup that finds nothing.
#include "glbind/glbind.h"

#include <cstdio>

static GlBindProc FindNothing(const char*) {
    return nullptr;
}

int main() {
    std::printf("%s\n", GLBIND_SELECTION);
    if (GlBindLoadWithProc(FindNothing) || GlBindLastReason() != GlBindReasonNoGetString) {
        return 1;
    }
    // Nothing was found: glDrawArrays (core 3.3) stays null, GL_KHR_debug unset.
    return glDrawArrays == nullptr && GLBIND_GL_KHR_debug == 0 ? 0 : 1;
}
