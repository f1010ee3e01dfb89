// SPDX-License-Identifier: MIT
// Context records (see glbind_context.h): the load steps of glbind.c, written into a record
// instead of the process-wide state. The API descriptions, their command lists and the version
// and extension tests are the process-wide loads' own, so both make the same lookups in the same
// order. Nothing here writes a variable outside the record, so no lock is needed.
#include "glbind/glbind_context.h"

#include "glbind/glbind_internal.h"

#include <stdlib.h> // malloc, free

_Static_assert(GLBIND_CONTEXT_GL == 1u << GlBindApiGL && GLBIND_CONTEXT_ES1 == 1u << GlBindApiES1 &&
                   GLBIND_CONTEXT_ES2 == 1u << GlBindApiES2,
               "a record's API is the bit the flag tables use");

static void SetFeatureFlags(GlBindContext* context, const GlBindApiInfo* info,
                            const char* version) {
    int major = 0;
    int minor = 0;
    GlBindScanVersionText(version, &major, &minor);
    for (size_t i = 0; i < info->FeatureCount; ++i) {
        const GlBindFeatureInfo* feature = &info->Features[i];
        context->Flags[feature->FlagIndex] =
            GlBindReaches(major, minor, feature->Major, feature->Minor);
    }
    context->Version.Major = major;
    context->Version.Minor = minor;
    context->QueryMajor =
        GlBindReaches(major, minor, info->CapMajor, info->CapMinor) ? info->CapMajor : major;
}

// The indexed form of discovery: the names GL answers (no copies: they live as long as the
// context), sorted, walked together with the API's names, which ascend the same way.
static int SetFlagsFromList(GlBindContext* context, const GlBindApiInfo* info) {
    const GLBINDPROC_glGetIntegerv getIntegerv =
        (GLBINDPROC_glGetIntegerv)context->Entries[GLBIND_INDEX_glGetIntegerv];
    const GLBINDPROC_glGetStringi getStringi =
        (GLBINDPROC_glGetStringi)context->Entries[GLBIND_INDEX_glGetStringi];
    if (getIntegerv == NULL || getStringi == NULL) {
        return 0;
    }
    GLint count = 0;
    getIntegerv(GlBindQueryExtensionCount, &count);
    if (count <= 0) {
        return 0;
    }
    const char** names = malloc((size_t)count * sizeof(char*));
    if (names == NULL) {
        return 0;
    }
    for (GLint i = 0; i < count; ++i) {
        names[i] = (const char*)getStringi(GlBindQueryExtensions, (GLuint)i);
    }
    GlBindMatchExtensions(names, (size_t)count, info, context->Flags);
    free(names);
    return 1;
}

static int FindExtensions(GlBindContext* context, const GlBindApiInfo* info) {
    if (context->QueryMajor >= 3) {
        return SetFlagsFromList(context, info);
    }
    const GLBINDPROC_glGetString getString =
        (GLBINDPROC_glGetString)context->Entries[GLBIND_INDEX_glGetString];
    const GLubyte* extensions = getString(GlBindQueryExtensions);
    for (size_t i = 0; i < info->ExtensionCount; ++i) {
        context->Flags[info->Extensions[i].FlagIndex] =
            extensions != NULL &&
            GlBindStringHasWord((const char*)extensions, info->Extensions[i].Name);
    }
    return 1;
}

// The start of every fill, as of every load: the version cleared and glGetString looked up.
static GlBindReason Begin(GlBindContext* context, GlBindResolveFn resolve) {
    context->Version.Major = 0;
    context->Version.Minor = 0;
    if (resolve == NULL) {
        return GlBindReasonNullResolver;
    }
    const GlBindProc getString = (GlBindProc)resolve("glGetString");
    context->Entries[GLBIND_INDEX_glGetString] = getString;
    return getString != NULL ? GlBindReasonLoaded : GlBindReasonNoGetString;
}

// Everything after the first read of the version: the version again, features, extensions.
static GlBindReason FillRest(GlBindContext* context, GlBindApi api, GlBindResolveFn resolve) {
    const GLBINDPROC_glGetString getString =
        (GLBINDPROC_glGetString)context->Entries[GLBIND_INDEX_glGetString];
    const GlBindApiInfo* info = &GlBindApis[api];
    const GLubyte* version = getString(GlBindQueryVersion);
    if (version != NULL) {
        SetFeatureFlags(context, info, (const char*)version);
    }
    for (size_t i = 0; i < info->FeatureCount; ++i) {
        const GlBindFeatureInfo* feature = &info->Features[i];
        if (context->Flags[feature->FlagIndex]) {
            GlBindLoadCommands(context->Entries, feature->Commands, (size_t)feature->Lookups,
                               resolve);
        }
    }
    if (!FindExtensions(context, info)) {
        return GlBindReasonNoExtensionList;
    }
    for (size_t i = 0; i < info->ExtensionCount; ++i) {
        const GlBindExtensionInfo* extension = &info->Extensions[i];
        if (extension->Commands != NULL && context->Flags[extension->FlagIndex]) {
            GlBindLoadCommands(context->Entries, extension->Commands, (size_t)extension->Lookups,
                               resolve);
        }
    }
    if (context->Options & GLBIND_CONTEXT_FILL_ALIASES) {
        GlBindContextFillAliases(context);
    }
    if (context->Version.Major != 0 || context->Version.Minor != 0) {
        return GlBindReasonLoaded;
    }
    return version != NULL ? GlBindReasonVersionZero : GlBindReasonVersionLost;
}

static GlBindReason Fill(GlBindContext* context, GlBindApi api, GlBindResolveFn resolve) {
    context->Api = 1u << api;
    const GlBindReason begun = Begin(context, resolve);
    if (begun != GlBindReasonLoaded) {
        return begun;
    }
    const GLBINDPROC_glGetString getString =
        (GLBINDPROC_glGetString)context->Entries[GLBIND_INDEX_glGetString];
    return getString(GlBindQueryVersion) != NULL ? FillRest(context, api, resolve)
                                                 : GlBindReasonNoVersion;
}

// The detecting fills: GlBindDetectApi's read names the API, then that API's fill goes on, so
// that lookups, reads and results are those of the explicit fill. A fill that reads no version
// leaves Api as it was, as the detecting loads leave the process-wide one.
static GlBindReason FillDetected(GlBindContext* context, GlBindResolveFn resolve,
                                 GlBindApi* found) {
    const GlBindReason begun = Begin(context, resolve);
    if (begun != GlBindReasonLoaded) {
        return begun;
    }
    GlBindApi api = GlBindApiGL;
    const GlBindReason detected =
        GlBindDetectApi((GLBINDPROC_glGetString)context->Entries[GLBIND_INDEX_glGetString], &api);
    if (detected != GlBindReasonLoaded) {
        return detected;
    }
    if (found != NULL) {
        *found = api;
    }
    context->Api = 1u << api;
    return FillRest(context, api, resolve);
}

// Each entry's end: the record keeps its reason (never the thread's, which is the process-wide
// loads' own), and the entry answers 1 or 0.
static int Finish(GlBindContext* context, GlBindReason reason) {
    context->Reason = reason;
    return reason == GlBindReasonLoaded;
}

// GlBindContextLoad's lookup: the library's resolver, then its own symbol, as
// GlBindDefaultLookup does. The library is the thread's (GlBindThreadState), since
// GlBindResolveFn carries no state of its own.
static void* LibraryLookup(const char* name) {
    const GlBindThreadState* thread = GlBindPlatformThread();
    return GlBindPlatformLookup(thread->Library, thread->Resolver, name);
}

// The system library's fills; with detect, the detecting one.
static GlBindReason FillFromLibrary(GlBindContext* context, int detect, GlBindApi* found) {
    GlBindThreadState* thread = GlBindPlatformThread();
    int loaded = 0;
    void* library = thread != NULL ? GlBindPlatformOpenGL(&loaded) : NULL;
    if (library == NULL) {
        return GlBindReasonNoLibrary;
    }
    thread->Library = library;
    thread->Resolver = GlBindPlatformGLResolver(library);
    GlBindReason reason = GlBindReasonNoLibraryResolver;
    if (thread->Resolver != NULL) {
        reason = detect ? FillDetected(context, &LibraryLookup, found)
                        : Fill(context, GlBindApiGL, &LibraryLookup);
    }
    GlBindPlatformCloseGL(library, loaded);
    thread->Library = NULL;
    thread->Resolver = NULL;
    return reason;
}

#if GLBIND_SELECTED_GL
int GlBindContextLoad(GlBindContext* context) {
    return Finish(context, FillFromLibrary(context, 0, NULL));
}
#endif

#if GLBIND_SELECTED_GL
int GlBindContextLoadWith(GlBindContext* context, GlBindResolveFn resolve) {
    return Finish(context, Fill(context, GlBindApiGL, resolve));
}
#endif

#if GLBIND_SELECTED_GLES1
int GlBindContextLoadES1With(GlBindContext* context, GlBindResolveFn resolve) {
    return Finish(context, Fill(context, GlBindApiES1, resolve));
}
#endif

#if GLBIND_SELECTED_GLES2
int GlBindContextLoadES2With(GlBindContext* context, GlBindResolveFn resolve) {
    return Finish(context, Fill(context, GlBindApiES2, resolve));
}
#endif

int GlBindContextLoadDetected(GlBindContext* context, GlBindApi* api) {
    return Finish(context, FillFromLibrary(context, 1, api));
}

int GlBindContextLoadDetectedWith(GlBindContext* context, GlBindResolveFn resolve, GlBindApi* api) {
    return Finish(context, FillDetected(context, resolve, api));
}

// The fills for lookups that answer a function's address: the ...With fills through the adapter.
// With no API given, the detecting fill.
static int FillWithProcs(GlBindContext* context, const GlBindApi* api, GlBindProcResolver resolver,
                         GlBindApi* found) {
    GlBindProcResolver saved;
    const GlBindResolveFn resolve = GlBindUseProcResolver(resolver, &saved);
    const GlBindReason reason =
        api != NULL ? Fill(context, *api, resolve) : FillDetected(context, resolve, found);
    GlBindRestoreProcResolver(saved);
    return Finish(context, reason);
}

#if GLBIND_SELECTED_GL
static const GlBindApi ApiGL = GlBindApiGL;
#endif
#if GLBIND_SELECTED_GLES1
static const GlBindApi ApiES1 = GlBindApiES1;
#endif
#if GLBIND_SELECTED_GLES2
static const GlBindApi ApiES2 = GlBindApiES2;
#endif

#if GLBIND_SELECTED_GL
int GlBindContextLoadWithProc(GlBindContext* context, GlBindProcResolveFn resolve) {
    return FillWithProcs(context, &ApiGL, (GlBindProcResolver){resolve, NULL}, NULL);
}
#endif
#if GLBIND_SELECTED_GLES1
int GlBindContextLoadES1WithProc(GlBindContext* context, GlBindProcResolveFn resolve) {
    return FillWithProcs(context, &ApiES1, (GlBindProcResolver){resolve, NULL}, NULL);
}
#endif
#if GLBIND_SELECTED_GLES2
int GlBindContextLoadES2WithProc(GlBindContext* context, GlBindProcResolveFn resolve) {
    return FillWithProcs(context, &ApiES2, (GlBindProcResolver){resolve, NULL}, NULL);
}
#endif
int GlBindContextLoadDetectedWithProc(GlBindContext* context, GlBindProcResolveFn resolve,
                                      GlBindApi* api) {
    return FillWithProcs(context, NULL, (GlBindProcResolver){resolve, NULL}, api);
}
#if GLBIND_SELECTED_GL
int GlBindContextLoadWithUbyteProc(GlBindContext* context, GlBindUbyteProcResolveFn resolve) {
    return FillWithProcs(context, &ApiGL, (GlBindProcResolver){NULL, resolve}, NULL);
}
#endif
#if GLBIND_SELECTED_GLES1
int GlBindContextLoadES1WithUbyteProc(GlBindContext* context, GlBindUbyteProcResolveFn resolve) {
    return FillWithProcs(context, &ApiES1, (GlBindProcResolver){NULL, resolve}, NULL);
}
#endif
#if GLBIND_SELECTED_GLES2
int GlBindContextLoadES2WithUbyteProc(GlBindContext* context, GlBindUbyteProcResolveFn resolve) {
    return FillWithProcs(context, &ApiES2, (GlBindProcResolver){NULL, resolve}, NULL);
}
#endif
int GlBindContextLoadDetectedWithUbyteProc(GlBindContext* context, GlBindUbyteProcResolveFn resolve,
                                           GlBindApi* api) {
    return FillWithProcs(context, NULL, (GlBindProcResolver){NULL, resolve}, api);
}

int GlBindContextFillAliases(GlBindContext* context) {
    const GlBindFlagSource flags = {context->Flags, NULL, context->Api};
    return (int)GlBindFillAliasesIn(context->Entries, &flags);
}
