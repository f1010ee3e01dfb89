// SPDX-License-Identifier: MIT
//
// glbind_platform.h: what the binding's load steps need from the operating system, one source
// file per platform behind it (glbind_platform_posix.c, glbind_platform_win32.c; the build picks
// one per target). The steps in glbind.c, glbind_context.c and glbind_system.c call only this.
// Internal: not installed, nothing here exported.
#ifndef GLBIND_GLBIND_PLATFORM_H
#define GLBIND_GLBIND_PLATFORM_H

#include "glbind/glbind.h"

#ifdef __cplusplus
extern "C" {
#endif

// The shape of the OpenGL library's own resolver (glXGetProcAddressARB, wglGetProcAddress).
typedef GlBindProc (*GlBindLibraryResolverFn)(const GLubyte* name);

// ---- The system OpenGL library ----------------------------------------------------------------

// Opens the system OpenGL library (libGL.so.1 or libGL.so; opengl32.dll, the one already in the
// process or else the system folder's): the handle, or null. *loaded says whether this call
// loaded it, so that GlBindPlatformCloseGL unloads only what the loader brought in.
void* GlBindPlatformOpenGL(int* loaded);
void GlBindPlatformCloseGL(void* library, int loaded);
// The library's own resolver, null when it has none.
GlBindLibraryResolverFn GlBindPlatformGLResolver(void* library);
// What the loads call every command through: the resolver's answer when it gives an address
// (null, and the values some drivers answer for "not found", count as none), else the library's
// own export of that name.
void* GlBindPlatformLookup(void* library, GlBindLibraryResolverFn resolver, const char* name);

// The texts of the reasons whose wording names the platform's library, resolver or context
// (GlBindReasonNoLibrary, GlBindReasonNoLibraryResolver, GlBindReasonNoVersion); null for the
// others, whose text GlBindReasonText gives the same everywhere.
const char* GlBindPlatformReasonText(GlBindReason reason);

// ---- Window-system libraries ------------------------------------------------------------------

// Opens a library by name for good (the window-system tables point into it): null when it
// cannot be opened.
void* GlBindPlatformOpenNamed(const char* name);
// A library's export; a resolver's answer for a name, filtered as GlBindPlatformLookup does.
GlBindProc GlBindPlatformSymbol(void* library, const char* name);
GlBindProc GlBindPlatformResolve(GlBindLibraryResolverFn resolver, const char* name);

// ---- Locks and per-thread state ---------------------------------------------------------------

// The binding's locks, each process-wide and not recursive, usable with no set-up.
typedef enum GlBindLock {
    GlBindLockLoad = 0,   // every load entry, GlBindHasExtension, GlBindFillAliases
    GlBindLockSystem = 1, // the window-system loads
    GlBindLockCount = 2
} GlBindLock;
void GlBindPlatformLock(GlBindLock lock);
void GlBindPlatformUnlock(GlBindLock lock);

// What each thread keeps of its own: its last load's reason, whether it is inside a load (which
// a call back into the binding must not wait for), and the library a record fill looks commands
// up in while it runs (GlBindResolveFn carries no state of its own).
typedef struct GlBindThreadState {
    GlBindReason Reason;
    int Loading;
    void* Library;
    GlBindLibraryResolverFn Resolver;
} GlBindThreadState;
// The calling thread's state, all zero at first; null only when it could not be allocated.
GlBindThreadState* GlBindPlatformThread(void);

#ifdef __cplusplus
}
#endif

#endif // GLBIND_GLBIND_PLATFORM_H
