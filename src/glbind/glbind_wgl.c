// SPDX-License-Identifier: MIT
// The WGL load entry: every extension command through wglGetProcAddress, and the extension flags
// of a device context, all of which need the thread's current context.
#include <windows.h> // HDC, before glbind_wgl.h

#include "glbind/glbind_system_internal.h"
#include "glbind/glbind_wgl.h"

#include <stddef.h> // NULL

// The extension list: the ARB query names the device context's, the EXT one (older drivers) the
// current context's. Either entry is null when no context was current at the lookup.
static GlBindReason ReadExtensions(HDC dc, const char** extensions) {
    if (wglGetExtensionsStringARB == NULL && wglGetExtensionsStringEXT == NULL) {
        return GlBindReasonNoExtensionQuery;
    }
    *extensions = wglGetExtensionsStringARB != NULL ? wglGetExtensionsStringARB(dc) : NULL;
    if (*extensions == NULL && wglGetExtensionsStringEXT != NULL) {
        *extensions = wglGetExtensionsStringEXT();
    }
    return *extensions != NULL ? GlBindReasonLoaded : GlBindReasonNoExtensionString;
}

static GlBindReason LoadLocked(HDC dc) {
    GlBindReason reason = GlBindSystemResolveAll(&GlBindWGLApi);
    const char* extensions = NULL;
    if (reason == GlBindReasonLoaded) {
        reason = ReadExtensions(dc, &extensions);
    }
    if (reason == GlBindReasonLoaded) {
        // WGL has no version query: every opengl32.dll implements 1.0.
        GlBindSystemSetVersion(&GlBindWGLApi, 1, 0);
        GlBindSystemSetExtensions(&GlBindWGLApi, extensions, NULL);
    }
    return reason;
}

int GlBindLoadWGL(HDC dc) {
    GlBindSystemLock();
    // A failed load leaves no flag of an earlier one standing.
    GlBindSystemSetVersion(&GlBindWGLApi, 0, 0);
    GlBindSystemSetExtensions(&GlBindWGLApi, NULL, NULL);
    const GlBindReason reason = LoadLocked(dc);
    GlBindSystemUnlock();
    GlBindSystemSetReason(reason);
    return reason == GlBindReasonLoaded;
}
