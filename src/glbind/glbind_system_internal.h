// SPDX-License-Identifier: MIT
//
// glbind_system_internal.h: what the EGL, GLX and WGL load entries share, for the library's own
// sources and the generated descriptions (glbind_egl_generated.c, glbind_glx_generated.c,
// glbind_wgl_generated.c).
// Internal: not installed, no compatibility promise, nothing here exported.
#ifndef GLBIND_GLBIND_SYSTEM_INTERNAL_H
#define GLBIND_GLBIND_SYSTEM_INTERNAL_H

#include "glbind/glbind.h" // GlBindReason

#include <stddef.h> // size_t

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*GlBindSystemProc)(void);

// One table entry: the command's name and where its address lives in the API's table.
typedef struct GlBindSystemEntry {
    const char* Name;
    size_t Offset;
} GlBindSystemEntry;

typedef struct GlBindSystemFeature {
    const char* Name;
    int Major;
    int Minor;
    int* Flag;
} GlBindSystemFeature;

typedef struct GlBindSystemExtension {
    const char* Name;
    int* Flag;
} GlBindSystemExtension;

// A window-system API as the generator describes it: its library, the library's own lookup
// (eglGetProcAddress, glXGetProcAddressARB, wglGetProcAddress), its table, and its flags. Features
// ascend by version, entries and extensions by name.
typedef struct GlBindSystemApi {
    const char* Library;
    const char* Resolver;
    void* Table;
    const GlBindSystemEntry* Entries;
    size_t EntryCount;
    const GlBindSystemFeature* Features;
    size_t FeatureCount;
    const GlBindSystemExtension* Extensions;
    size_t ExtensionCount;
} GlBindSystemApi;

extern const GlBindSystemApi GlBindEGLApi;
extern const GlBindSystemApi GlBindGLXApi;
extern const GlBindSystemApi GlBindWGLApi;

// The steps, each to be run under GlBindSystemLock. The library is opened once and stays open
// (its addresses are in the table). GlBindSystemResolveAll writes every entry, dlsym first and
// then the library's lookup: GlBindReasonLoaded, else GlBindReasonNoLibrary or
// GlBindReasonNoLibraryResolver with the table untouched.
void GlBindSystemLock(void);
void GlBindSystemUnlock(void);
GlBindReason GlBindSystemResolveAll(const GlBindSystemApi* api);
// Sets each version flag that (major, minor) reaches, clears the others.
void GlBindSystemSetVersion(const GlBindSystemApi* api, int major, int minor);
// "1.5 Mesa" and the like into major and minor; 0 when the text does not start so.
int GlBindSystemParseVersion(const char* text, int* major, int* minor);
// Sets each extension flag whose name is a whole word of first or second (either may be null).
void GlBindSystemSetExtensions(const GlBindSystemApi* api, const char* first, const char* second);
// Records the calling thread's GlBindLastReason, for the loads that report one (WGL).
void GlBindSystemSetReason(GlBindReason reason);

#ifdef __cplusplus
}
#endif

#endif // GLBIND_GLBIND_SYSTEM_INTERNAL_H
