// SPDX-License-Identifier: MIT
// The binding's platform layer on POSIX systems: dlopen and dlsym, the OpenGL library's
// glXGetProcAddressARB, POSIX mutexes and _Thread_local state.
#include "glbind/glbind_platform.h"

#include <dlfcn.h>   // dlopen, dlsym, dlclose, RTLD_NOW, RTLD_GLOBAL
#include <pthread.h> // pthread_mutex_t, pthread_mutex_lock, pthread_mutex_unlock

enum { DlopenFlags = RTLD_NOW | RTLD_GLOBAL };
_Static_assert(DlopenFlags == 0x102, "the library is opened resolving everything, globally");

static pthread_mutex_t Locks[GlBindLockCount] = {PTHREAD_MUTEX_INITIALIZER,
                                                 PTHREAD_MUTEX_INITIALIZER};

static _Thread_local GlBindThreadState ThreadState;

// POSIX's dlsym answers data pointers; a function's address converts back unchanged.
static GlBindProc AsProc(void* address) {
    return (GlBindProc)address;
}

void* GlBindPlatformOpenGL(int* loaded) {
    // dlopen counts references, so every handle it gives is this call's to close.
    *loaded = 1;
    void* handle = dlopen("libGL.so.1", DlopenFlags);
    return handle != NULL ? handle : dlopen("libGL.so", DlopenFlags);
}

void GlBindPlatformCloseGL(void* library, int loaded) {
    if (library != NULL && loaded) {
        dlclose(library);
    }
}

GlBindLibraryResolverFn GlBindPlatformGLResolver(void* library) {
    return (GlBindLibraryResolverFn)dlsym(library, "glXGetProcAddressARB");
}

void* GlBindPlatformLookup(void* library, GlBindLibraryResolverFn resolver, const char* name) {
    if (resolver != NULL) {
        const GlBindProc proc = resolver((const GLubyte*)name);
        if (proc != NULL) {
            return (void*)proc;
        }
    }
    return dlsym(library, name);
}

const char* GlBindPlatformReasonText(GlBindReason reason) {
    switch (reason) {
    case GlBindReasonNoLibrary:
        return "neither libGL.so.1 nor libGL.so could be opened";
    case GlBindReasonNoLibraryResolver:
        return "the OpenGL library has no glXGetProcAddressARB";
    case GlBindReasonNoVersion:
        return "glGetString(GL_VERSION) answered null: is a context current on this thread?";
    default:
        return NULL;
    }
}

void* GlBindPlatformOpenNamed(const char* name) {
    return dlopen(name, DlopenFlags);
}

GlBindProc GlBindPlatformSymbol(void* library, const char* name) {
    return AsProc(dlsym(library, name));
}

GlBindProc GlBindPlatformResolve(GlBindLibraryResolverFn resolver, const char* name) {
    return resolver((const GLubyte*)name);
}

void GlBindPlatformLock(GlBindLock lock) {
    pthread_mutex_lock(&Locks[lock]);
}

void GlBindPlatformUnlock(GlBindLock lock) {
    pthread_mutex_unlock(&Locks[lock]);
}

GlBindThreadState* GlBindPlatformThread(void) {
    return &ThreadState;
}
