// SPDX-License-Identifier: MIT
// Is the extension's command there, whatever the flag says?
#include "glbind/glbind_table.h"

void PlaceInfoLine(void) {
    if (GlBindEntryPoints.glbind_glWindowPos2iARB != NULL) {
        glWindowPos2iARB(10, 20);
    }
}
