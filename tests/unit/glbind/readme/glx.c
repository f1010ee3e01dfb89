// SPDX-License-Identifier: MIT
// With a GLX context current: glXGetProcAddressARB takes the name as GLubyte.
#include "glbind/glbind.h"
#include <GL/glx.h>

int BindThroughGlx(void) {
    return GlBindLoadWithUbyteProc(glXGetProcAddressARB);
}
