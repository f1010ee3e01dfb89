// SPDX-License-Identifier: MIT
// The steps the EGL, GLX and WGL load entries share: the library, the lookups and the flags.
#include "glbind/glbind_system_internal.h"

#include "glbind/glbind_platform.h"

#include <stdlib.h> // strtol
#include <string.h> // memcpy, strlen, strstr

void GlBindSystemLock(void) {
    GlBindPlatformLock(GlBindLockSystem);
}

void GlBindSystemUnlock(void) {
    GlBindPlatformUnlock(GlBindLockSystem);
}

// A whole, space-separated word of a list.
static int HasWord(const char* list, const char* name) {
    if (list == NULL) {
        return 0;
    }
    const size_t length = strlen(name);
    for (const char* hit = strstr(list, name); hit != NULL; hit = strstr(hit + length, name)) {
        const int starts = hit == list || hit[-1] == ' ';
        const int ends = hit[length] == '\0' || hit[length] == ' ';
        if (starts && ends) {
            return 1;
        }
    }
    return 0;
}

GlBindReason GlBindSystemResolveAll(const GlBindSystemApi* api) {
    // Never closed, since the table points into it; opening it again gives the same handle.
    void* library = GlBindPlatformOpenNamed(api->Library);
    if (library == NULL) {
        return GlBindReasonNoLibrary;
    }
    // The resolvers (eglGetProcAddress, glXGetProcAddressARB, wglGetProcAddress) take a name of
    // char-sized characters and answer a function's address; the call goes through one shape.
    const GlBindLibraryResolverFn resolve =
        (GlBindLibraryResolverFn)GlBindPlatformSymbol(library, api->Resolver);
    if (resolve == NULL) {
        return GlBindReasonNoLibraryResolver;
    }
    for (size_t i = 0; i < api->EntryCount; ++i) {
        GlBindSystemProc proc = GlBindPlatformSymbol(library, api->Entries[i].Name);
        if (proc == NULL) {
            proc = GlBindPlatformResolve(resolve, api->Entries[i].Name);
        }
        memcpy((char*)api->Table + api->Entries[i].Offset, &proc, sizeof proc);
    }
    return GlBindReasonLoaded;
}

void GlBindSystemSetVersion(const GlBindSystemApi* api, int major, int minor) {
    for (size_t i = 0; i < api->FeatureCount; ++i) {
        const GlBindSystemFeature* f = &api->Features[i];
        *f->Flag = major > f->Major || (major == f->Major && minor >= f->Minor);
    }
}

int GlBindSystemParseVersion(const char* text, int* major, int* minor) {
    char* end = NULL;
    const long parsedMajor = strtol(text, &end, 10);
    if (end == text || *end != '.' || end[1] < '0' || end[1] > '9') {
        return 0;
    }
    const long parsedMinor = strtol(end + 1, NULL, 10);
    // Versions are small; anything out of int's range reads as the largest one.
    *major = parsedMajor < 0 ? 0 : parsedMajor > 0xFFFF ? 0xFFFF : (int)parsedMajor;
    *minor = parsedMinor > 0xFFFF ? 0xFFFF : (int)parsedMinor;
    return 1;
}

void GlBindSystemSetExtensions(const GlBindSystemApi* api, const char* first, const char* second) {
    for (size_t i = 0; i < api->ExtensionCount; ++i) {
        const char* name = api->Extensions[i].Name;
        *api->Extensions[i].Flag = HasWord(first, name) || HasWord(second, name);
    }
}
