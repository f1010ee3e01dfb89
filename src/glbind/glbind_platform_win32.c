// SPDX-License-Identifier: MIT
// The binding's platform layer on Windows: opengl32.dll and its wglGetProcAddress, slim
// reader/writer locks and fiber-local state; and GlBindWglResolve, the same lookup for programs.
#include "glbind/glbind_platform.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h> // GetModuleHandleA, LoadLibraryExA, GetProcAddress, FreeLibrary, SRWLOCK, Fls*

#include <stdint.h> // intptr_t

static SRWLOCK Locks[GlBindLockCount] = {SRWLOCK_INIT, SRWLOCK_INIT};

// A library the process holds already, else the system folder's: never one from the program's
// folder or the working directory, where a planted copy would be found first.
static HMODULE OpenSystemLibrary(const char* name, int* loaded) {
    HMODULE module = GetModuleHandleA(name);
    *loaded = 0;
    if (module == NULL) {
        module = LoadLibraryExA(name, NULL, LOAD_LIBRARY_SEARCH_SYSTEM32);
        *loaded = module != NULL;
    }
    return module;
}

// GetProcAddress answers FARPROC, a function of no declared parameters; void (*)(void) is the
// shape every other function pointer converts through unchanged.
static GlBindProc Export(HMODULE module, const char* name) {
    return (GlBindProc)(void (*)(void))GetProcAddress(module, name);
}

// wglGetProcAddress answers 1, 2, 3 or -1 for "not found" on some drivers.
static GlBindProc Filtered(GlBindProc proc) {
    const intptr_t value = (intptr_t)proc;
    return value >= -1 && value <= 3 ? NULL : proc;
}

void* GlBindPlatformOpenGL(int* loaded) {
    return OpenSystemLibrary("opengl32.dll", loaded);
}

void GlBindPlatformCloseGL(void* library, int loaded) {
    if (library != NULL && loaded) {
        FreeLibrary((HMODULE)library);
    }
}

GlBindLibraryResolverFn GlBindPlatformGLResolver(void* library) {
    return (GlBindLibraryResolverFn)Export((HMODULE)library, "wglGetProcAddress");
}

// The resolver, then the export: the OpenGL 1.0 and 1.1 commands are only the library's exports.
static GlBindProc Lookup(HMODULE library, GlBindLibraryResolverFn resolver, const char* name) {
    const GlBindProc proc = resolver != NULL ? GlBindPlatformResolve(resolver, name) : NULL;
    return proc != NULL ? proc : Export(library, name);
}

void* GlBindPlatformLookup(void* library, GlBindLibraryResolverFn resolver, const char* name) {
    return (void*)Lookup((HMODULE)library, resolver, name);
}

const char* GlBindPlatformReasonText(GlBindReason reason) {
    switch (reason) {
    case GlBindReasonNoLibrary:
        return "opengl32.dll is neither loaded in the process nor loadable from the system folder";
    case GlBindReasonNoLibraryResolver:
        return "opengl32.dll has no wglGetProcAddress";
    case GlBindReasonNoVersion:
        return "glGetString(GL_VERSION) answered null: is a WGL context current on this thread "
               "(wglMakeCurrent)?";
    default:
        return NULL;
    }
}

void* GlBindPlatformOpenNamed(const char* name) {
    int loaded = 0;
    return OpenSystemLibrary(name, &loaded);
}

GlBindProc GlBindPlatformSymbol(void* library, const char* name) {
    return Export((HMODULE)library, name);
}

GlBindProc GlBindPlatformResolve(GlBindLibraryResolverFn resolver, const char* name) {
    return Filtered(resolver((const GLubyte*)name));
}

void GlBindPlatformLock(GlBindLock lock) {
    AcquireSRWLockExclusive(&Locks[lock]);
}

void GlBindPlatformUnlock(GlBindLock lock) {
    ReleaseSRWLockExclusive(&Locks[lock]);
}

// ---- Per-thread state -------------------------------------------------------------------------

static INIT_ONCE StateOnce = INIT_ONCE_STATIC_INIT;
static DWORD StateIndex = FLS_OUT_OF_INDEXES;

// Runs as each thread (fiber) ends, with what it stored.
static void WINAPI FreeState(void* state) {
    HeapFree(GetProcessHeap(), 0, state);
}

static BOOL CALLBACK AllocateIndex(INIT_ONCE* once, void* parameter, void** context) {
    (void)once;
    (void)parameter;
    (void)context;
    StateIndex = FlsAlloc(&FreeState);
    return StateIndex != FLS_OUT_OF_INDEXES;
}

GlBindThreadState* GlBindPlatformThread(void) {
    if (!InitOnceExecuteOnce(&StateOnce, &AllocateIndex, NULL, NULL)) {
        return NULL;
    }
    GlBindThreadState* state = FlsGetValue(StateIndex);
    if (state == NULL) {
        state = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof *state);
        if (state != NULL && !FlsSetValue(StateIndex, state)) {
            HeapFree(GetProcessHeap(), 0, state);
            state = NULL;
        }
    }
    return state;
}

// ---- The public resolver ----------------------------------------------------------------------

static INIT_ONCE ResolveOnce = INIT_ONCE_STATIC_INIT;
static HMODULE ResolveLibrary;
static GlBindLibraryResolverFn ResolveResolver;

// Found once opengl32.dll is in the process (a program with a WGL context has it); pinned, so that
// the addresses handed out stay valid. Until then every call looks again.
static BOOL CALLBACK FindLibrary(INIT_ONCE* once, void* parameter, void** context) {
    (void)once;
    (void)parameter;
    (void)context;
    HMODULE module = NULL;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN, "opengl32.dll", &module)) {
        return FALSE;
    }
    ResolveLibrary = module;
    ResolveResolver = GlBindPlatformGLResolver(module);
    return TRUE;
}

GlBindProc GlBindWglResolve(const char* name) {
    if (name == NULL || !InitOnceExecuteOnce(&ResolveOnce, &FindLibrary, NULL, NULL)) {
        return NULL;
    }
    return Lookup(ResolveLibrary, ResolveResolver, name);
}
