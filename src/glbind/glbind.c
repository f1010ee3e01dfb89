// SPDX-License-Identifier: MIT
// Run-time OpenGL binding: opens the system OpenGL library, reads the context's version, decides
// which features and extensions it offers and fills the entry-point table (the tables themselves
// are generated into glbind_generated.c). Nothing here prints; every entry answers 1 or 0 and
// keeps the reason in the calling thread's state, which GlBindLastReason reads.
// The thread model is the header's ("Threads and contexts", glbind.h); the load lock keeps it. The
// context queries go through the table by their entries, never by the command names, so that the
// loader is the same whether or not GLBIND_DEBUG maps the names onto wrappers. Plain C, so that
// the library needs no C++ run-time; what differs per operating system (the library, its
// resolver, the lock, per-thread state) is the platform layer's (glbind_platform.h).
#include "glbind/glbind_internal.h"
#include "glbind/glbind_system_internal.h" // GlBindSystemSetReason

#include <errno.h>  // errno, ERANGE
#include <limits.h> // INT_MAX, INT_MIN
#include <stdlib.h> // malloc, calloc, free, strtol, qsort
#include <string.h> // strlen, memcpy, strstr, strcmp, strncmp

// ---- State ------------------------------------------------------------------------------------

GlBindVersionInfo GlBindVersion;
int GlBindQueryMajor;
void* GlBindLibrary;
int GlBindLibraryLoaded;
GlBindLibraryResolverFn GlBindResolver;
const GLubyte* GlBindExtensionString;
int GlBindExtensionCount;
char** GlBindExtensionList;
unsigned GlBindLastApiMask;
GlBindReason GlBindLoadOutcome;

// ---- Internal helpers -------------------------------------------------------------------------

// The load lock (GlBindLockLoad) is held for the whole of one load, by every load entry, and by
// GlBindHasExtension: the table, the flags and the extension list are shared by every thread,
// and two discoveries at once would free each other's list. Not recursive: what runs under it
// calls only the unlocked helpers.
static void Lock(void) {
    GlBindPlatformLock(GlBindLockLoad);
}
static void Unlock(void) {
    GlBindPlatformUnlock(GlBindLockLoad);
}

// Whether this thread holds the load lock for a load (GlBindThreadState's Loading). The load's
// resolver and the context's own commands run on this thread and may call back into the binding;
// those calls must not wait for the lock their own load holds.
static int LoadingHere(void) {
    const GlBindThreadState* thread = GlBindPlatformThread();
    return thread != NULL && thread->Loading;
}

// Version prefixes of OpenGL ES contexts, tested in this order; at most one is skipped.
static const char* const VersionPrefixes[] = {"OpenGL ES-CM ", "OpenGL ES-CL ", "OpenGL ES "};

// One decimal integer as "%d" reads it (leading white space, optional sign, digits), but held to
// the range of int instead of overflowing. Returns 0, leaving *value alone, when no digits.
static int ScanInt(const char* text, const char** end, int* value) {
    char* stop = NULL;
    errno = 0;
    const long parsed = strtol(text, &stop, 10);
    if (stop == text) {
        return 0;
    }
    *end = stop;
    if (parsed > INT_MAX || (errno == ERANGE && parsed > 0)) {
        *value = INT_MAX;
    } else if (parsed < INT_MIN || (errno == ERANGE && parsed < 0)) {
        *value = INT_MIN;
    } else {
        *value = (int)parsed;
    }
    return 1;
}

// "%d.%d" into major and minor. Whatever is not read stays 0: no digits give 0.0, a lone major
// number gives a minor of 0.
static void ScanVersion(const char* text, int* major, int* minor) {
    *major = 0;
    *minor = 0;
    const char* rest = text;
    if (!ScanInt(text, &rest, major) || *rest != '.') {
        return;
    }
    ScanInt(rest + 1, &rest, minor);
}

static const char* SkipVersionPrefix(const char* text) {
    for (size_t i = 0; i < sizeof VersionPrefixes / sizeof VersionPrefixes[0]; ++i) {
        const size_t length = strlen(VersionPrefixes[i]);
        if (strncmp(text, VersionPrefixes[i], length) == 0) {
            return text + length;
        }
    }
    return text;
}

static int Reaches(int major, int minor, int featureMajor, int featureMinor) {
    return major > featureMajor || (major == featureMajor && minor >= featureMinor);
}

// The string form of the extension test: a whole, space-separated word of the string.
static int StringHasExtension(const char* extensions, const char* name) {
    const size_t length = strlen(name);
    const char* start = extensions;
    const char* hit;
    while ((hit = strstr(start, name)) != NULL) {
        const int startsWord = hit == start || hit[-1] == ' ';
        const int endsWord = hit[length] == '\0' || hit[length] == ' ';
        if (startsWord && endsWord) {
            return 1;
        }
        start = hit + length;
    }
    return 0;
}

static int ListHasExtension(const char* name) {
    for (int i = 0; i < GlBindExtensionCount; ++i) {
        if (GlBindExtensionList[i] != NULL && strcmp(GlBindExtensionList[i], name) == 0) {
            return 1;
        }
    }
    return 0;
}

// A NUL-terminated copy of name, or null when it cannot be allocated; a failed copy is recorded
// as a null entry of the list.
static char* CopyName(const char* name) {
    const size_t size = strlen(name) + 1;
    char* copy = malloc(size);
    if (copy != NULL) {
        memcpy(copy, name, size);
    }
    return copy;
}

// GlBindHasExtension without the lock, for the discovery, which holds it already.
static int HasExtension(const char* name) {
    if (name == NULL) {
        return 0;
    }
    if (GlBindQueryMajor <= 2) {
        // An empty name is no word of the string, and a search for it would never move on.
        if (GlBindExtensionString == NULL || name[0] == '\0') {
            return 0;
        }
        return StringHasExtension((const char*)GlBindExtensionString, name);
    }
    if (GlBindExtensionList == NULL || GlBindExtensionCount <= 0) {
        return 0;
    }
    return ListHasExtension(name);
}

// The indexed form of GlBindGetExtensions: the count, then a copy of every name.
static int GetIndexedExtensions(void) {
    // A list left by an earlier call that was never released would otherwise be lost.
    GlBindReleaseExtensions();
    GlBindExtensionCount = 0;
    // Without the two queries there is no list to build; calling through a null entry would
    // crash, so this fails like a count of 0.
    const GLBINDPROC_glGetIntegerv getIntegerv = GlBindEntryPoints.glbind_glGetIntegerv;
    const GLBINDPROC_glGetStringi getStringi = GlBindEntryPoints.glbind_glGetStringi;
    if (getIntegerv == NULL || getStringi == NULL) {
        return 0;
    }
    getIntegerv(GlBindQueryExtensionCount, &GlBindExtensionCount);
    if (GlBindExtensionCount <= 0) {
        return 0;
    }
    const size_t count = (size_t)GlBindExtensionCount;
    // Zeroed: glGetStringi may call back into GlBindHasExtension, which must see the slots not
    // yet copied as absent names.
    GlBindExtensionList = calloc(count, sizeof(char*));
    if (GlBindExtensionList == NULL) {
        return 0;
    }
    for (size_t i = 0; i < count; ++i) {
        const GLubyte* name = getStringi(GlBindQueryExtensions, (GLuint)i);
        // A null answer is kept as a null entry: that extension counts as absent.
        GlBindExtensionList[i] = name != NULL ? CopyName((const char*)name) : NULL;
    }
    return 1;
}

// Orders the copies by their bytes, nulls first; qsort's form.
static int CompareNames(const void* left, const void* right) {
    const char* a = *(const char* const*)left;
    const char* b = *(const char* const*)right;
    if (a == NULL || b == NULL) {
        return (b == NULL) - (a == NULL);
    }
    return strcmp(a, b);
}

// The list form of the flag step in one pass: the API's names ascend by their bytes, so with
// the names sorted the same way both lists are walked together. The flags are those of
// GlBindHasExtension, without its scan of the whole list for each of several hundred names.
// A record passes its own flags so that its fill writes nothing process-wide; the loads pass
// null, for the flags every extension points at.
void GlBindMatchExtensions(const char** names, size_t count, const GlBindApiInfo* info,
                           int* flags) {
    qsort(names, count, sizeof(char*), CompareNames);
    const char** next = names;
    const char** const end = names + count;
    while (next != end && *next == NULL) {
        ++next;
    }
    for (size_t i = 0; i < info->ExtensionCount; ++i) {
        const GlBindExtensionInfo* extension = &info->Extensions[i];
        while (next != end && strcmp(*next, extension->Name) < 0) {
            ++next;
        }
        const int found = next != end && strcmp(*next, extension->Name) == 0 ? 1 : 0;
        if (flags != NULL) {
            flags[extension->FlagIndex] = found;
        } else {
            *extension->Flag = found;
        }
    }
}

static int FindExtensions(GlBindApi api) {
    if (!GlBindGetExtensions()) {
        return 0;
    }
    const GlBindApiInfo* info = &GlBindApis[api];
    if (GlBindQueryMajor >= 3) {
        // The copies are the loads' own; only their order changes.
        GlBindMatchExtensions((const char**)GlBindExtensionList, (size_t)GlBindExtensionCount, info,
                              NULL);
    } else {
        for (size_t i = 0; i < info->ExtensionCount; ++i) {
            *info->Extensions[i].Flag = HasExtension(info->Extensions[i].Name);
        }
    }
    GlBindReleaseExtensions();
    return 1;
}

// GlBindParseVersion; 0 when the second read of the version answered null.
static int ParseVersion(GlBindApi api) {
    // The caller has checked the first read; the entry is tested again so that a direct call
    // never goes through null.
    const GLBINDPROC_glGetString getString = GlBindEntryPoints.glbind_glGetString;
    const GLubyte* version = getString != NULL ? getString(GlBindQueryVersion) : NULL;
    if (version == NULL) {
        return 0;
    }
    int major = 0;
    int minor = 0;
    ScanVersion(SkipVersionPrefix((const char*)version), &major, &minor);

    const GlBindApiInfo* info = &GlBindApis[api];
    for (size_t i = 0; i < info->FeatureCount; ++i) {
        const GlBindFeatureInfo* feature = &info->Features[i];
        *feature->Flag = Reaches(major, minor, feature->Major, feature->Minor) ? 1 : 0;
    }
    GlBindVersion.Major = major;
    GlBindVersion.Minor = minor;
    GlBindQueryMajor =
        Reaches(major, minor, info->CapMajor, info->CapMinor) ? info->CapMajor : major;
    return 1;
}

// The start of every entry: GlBindVersion cleared and the glGetString entry looked up.
static GlBindReason BeginLoad(GlBindResolveFn resolve) {
    GlBindVersion.Major = 0;
    GlBindVersion.Minor = 0;
    // An earlier load's string would answer GlBindHasExtension before this load's discovery.
    GlBindExtensionString = NULL;
    // A null resolver finds nothing, like one that answers null for glGetString.
    if (resolve == NULL) {
        return GlBindReasonNullResolver;
    }
    GlBindEntryPoints.glbind_glGetString = (GLBINDPROC_glGetString)resolve("glGetString");
    return GlBindEntryPoints.glbind_glGetString != NULL ? GlBindReasonLoaded
                                                        : GlBindReasonNoGetString;
}

// Steps shared by every entry once it has read the version once: the version, features and
// extensions.
static GlBindReason LoadRest(GlBindApi api, GlBindResolveFn resolve) {
    const int versionRead = ParseVersion(api);

    const GlBindApiInfo* info = &GlBindApis[api];
    for (size_t i = 0; i < info->FeatureCount; ++i) {
        if (*info->Features[i].Flag) {
            info->Features[i].Load(resolve);
        }
    }
    if (!FindExtensions(api)) {
        return GlBindReasonNoExtensionList;
    }
    for (size_t i = 0; i < info->ExtensionCount; ++i) {
        if (info->Extensions[i].Load != NULL) {
            info->Extensions[i].Load(resolve);
        }
    }
    if (GlBindVersion.Major != 0 || GlBindVersion.Minor != 0) {
        return GlBindReasonLoaded;
    }
    return versionRead ? GlBindReasonVersionZero : GlBindReasonVersionLost;
}

// The load of a given API.
static GlBindReason LoadApi(GlBindApi api, GlBindResolveFn resolve) {
    GlBindLastApiMask = 1u << api;
    const GlBindReason begun = BeginLoad(resolve);
    if (begun != GlBindReasonLoaded) {
        return begun;
    }
    if (GlBindEntryPoints.glbind_glGetString(GlBindQueryVersion) == NULL) {
        return GlBindReasonNoVersion;
    }
    return LoadRest(api, resolve);
}

// The detecting entries' steps: the first read of the version names the API, and the rest is
// that API's load, so that lookups, reads and results are those of its explicit entry.
static GlBindReason LoadDetected(GlBindResolveFn resolve, GlBindApi* found) {
    const GlBindReason begun = BeginLoad(resolve);
    if (begun != GlBindReasonLoaded) {
        return begun;
    }
    GlBindApi api = GlBindApiGL;
    const GlBindReason detected = GlBindDetectApi(GlBindEntryPoints.glbind_glGetString, &api);
    if (detected != GlBindReasonLoaded) {
        return detected;
    }
    if (found != NULL) {
        *found = api;
    }
    GlBindLastApiMask = 1u << api;
    return LoadRest(api, resolve);
}

// GlBindLoad's steps, under the lock; with detect, the detecting entry's.
static GlBindReason LoadSystemLibrary(int detect, GlBindApi* found) {
    if (!GlBindOpenLibrary()) {
        return GlBindReasonNoLibrary;
    }
    GlBindResolver = GlBindPlatformGLResolver(GlBindLibrary);
    if (GlBindResolver == NULL) {
        return GlBindReasonNoLibraryResolver;
    }
    const GlBindReason reason = detect ? LoadDetected(&GlBindDefaultLookup, found)
                                       : LoadApi(GlBindApiGL, &GlBindDefaultLookup);
    GlBindCloseLibrary();
    return reason;
}

// Records the calling thread's reason (each thread its own, so that no lock is needed and a load
// on one thread does not hide another's failure); the entries' 1 or 0.
static int Finish(GlBindReason reason) {
    GlBindThreadState* thread = GlBindPlatformThread();
    if (thread != NULL) {
        thread->Reason = reason;
    }
    return reason == GlBindReasonLoaded;
}

// What one load entry asked for: the system library (detecting or not), or one API's load or
// the detecting one through resolve.
typedef enum LoadKind { LoadSystem, LoadSystemDetected, LoadApiWith, LoadDetectedWith } LoadKind;

static GlBindReason RunLoad(LoadKind kind, GlBindApi api, GlBindResolveFn resolve,
                            GlBindApi* found) {
    switch (kind) {
    case LoadSystem:
        return LoadSystemLibrary(0, NULL);
    case LoadSystemDetected:
        return LoadSystemLibrary(1, found);
    case LoadApiWith:
        return LoadApi(api, resolve);
    case LoadDetectedWith:
        break;
    }
    return LoadDetected(resolve, found);
}

// Every load entry: the load, whole, under the lock; a load called back from inside one on this
// thread returns at once instead of waiting for itself.
static int LoadLocked(LoadKind kind, GlBindApi api, GlBindResolveFn resolve, GlBindApi* found) {
    GlBindThreadState* thread = GlBindPlatformThread();
    if (thread != NULL && thread->Loading) {
        return Finish(GlBindReasonLoadInProgress);
    }
    Lock();
    if (thread != NULL) {
        thread->Loading = 1;
    }
    const GlBindReason reason = RunLoad(kind, api, resolve, found);
    GlBindLoadOutcome = reason;
    if (thread != NULL) {
        thread->Loading = 0;
    }
    Unlock();
    return Finish(reason);
}

// ---- Public functions -------------------------------------------------------------------------

int GlBindOpenLibrary(void) {
    int loaded = 0;
    void* handle = GlBindPlatformOpenGL(&loaded);
    if (handle == NULL) {
        return 0;
    }
    GlBindLibrary = handle;
    GlBindLibraryLoaded = loaded;
    return 1;
}

void GlBindCloseLibrary(void) {
    GlBindPlatformCloseGL(GlBindLibrary, GlBindLibraryLoaded);
    GlBindLibrary = NULL;
    GlBindLibraryLoaded = 0;
}

void* GlBindDefaultLookup(const char* name) {
    if (GlBindLibrary == NULL) {
        return NULL;
    }
    return GlBindPlatformLookup(GlBindLibrary, GlBindResolver, name);
}

void GlBindParseVersion(GlBindApi api) {
    ParseVersion(api);
}

GlBindApi GlBindApiOfVersion(const char* text) {
    if (strncmp(text, "OpenGL ES-CM ", 13) == 0 || strncmp(text, "OpenGL ES-CL ", 13) == 0) {
        return GlBindApiES1;
    }
    if (strncmp(text, "OpenGL ES ", 10) != 0) {
        return GlBindApiGL;
    }
    // OpenGL ES 1 names its profile; a plain "OpenGL ES 1.1" is taken as ES 1 all the same.
    int major = 0;
    int minor = 0;
    ScanVersion(text + 10, &major, &minor);
    return major == 1 ? GlBindApiES1 : GlBindApiES2;
}

GlBindReason GlBindDetectApi(GLBINDPROC_glGetString getString, GlBindApi* api) {
    if (getString == NULL) {
        return GlBindReasonNoGetString;
    }
    const GLubyte* version = getString(GlBindQueryVersion);
    if (version == NULL) {
        return GlBindReasonNoVersion;
    }
    *api = GlBindApiOfVersion((const char*)version);
    return GlBindReasonLoaded;
}

int GlBindGetExtensions(void) {
    if (GlBindQueryMajor >= 3) {
        return GetIndexedExtensions();
    }
    const GLBINDPROC_glGetString getString = GlBindEntryPoints.glbind_glGetString;
    GlBindExtensionString = getString != NULL ? getString(GlBindQueryExtensions) : NULL;
    return 1;
}

int GlBindHasExtension(const char* name) {
    // Called back from inside a load: the state that load has reached, which this thread owns.
    if (LoadingHere()) {
        return HasExtension(name);
    }
    // A discovery on another thread builds and frees what this reads.
    Lock();
    const int result = HasExtension(name);
    Unlock();
    return result;
}

void GlBindReleaseExtensions(void) {
    if (GlBindExtensionList == NULL) {
        return;
    }
    for (int i = 0; i < GlBindExtensionCount; ++i) {
        free(GlBindExtensionList[i]);
    }
    free(GlBindExtensionList);
    GlBindExtensionList = NULL;
}

int GlBindFindExtensionsGL(void) {
    return FindExtensions(GlBindApiGL);
}
int GlBindFindExtensionsES1(void) {
    return FindExtensions(GlBindApiES1);
}
int GlBindFindExtensionsES2(void) {
    return FindExtensions(GlBindApiES2);
}

#if GLBIND_SELECTED_GL
int GlBindLoad(void) {
    return LoadLocked(LoadSystem, GlBindApiGL, NULL, NULL);
}
#endif

#if GLBIND_SELECTED_GL
int GlBindLoadWith(GlBindResolveFn resolve) {
    return LoadLocked(LoadApiWith, GlBindApiGL, resolve, NULL);
}
#endif
#if GLBIND_SELECTED_GLES1
int GlBindLoadES1With(GlBindResolveFn resolve) {
    return LoadLocked(LoadApiWith, GlBindApiES1, resolve, NULL);
}
#endif
#if GLBIND_SELECTED_GLES2
int GlBindLoadES2With(GlBindResolveFn resolve) {
    return LoadLocked(LoadApiWith, GlBindApiES2, resolve, NULL);
}
#endif

int GlBindLoadDetected(GlBindApi* api) {
    return LoadLocked(LoadSystemDetected, GlBindApiGL, NULL, api);
}

int GlBindLoadDetectedWith(GlBindResolveFn resolve, GlBindApi* api) {
    return LoadLocked(LoadDetectedWith, GlBindApiGL, resolve, api);
}

// The entries for lookups that answer a function's address: the ...With entries through the
// adapter.
static int LoadWithProcs(LoadKind kind, GlBindApi api, GlBindProcResolver resolver,
                         GlBindApi* found) {
    GlBindProcResolver saved;
    const GlBindResolveFn resolve = GlBindUseProcResolver(resolver, &saved);
    const int result = LoadLocked(kind, api, resolve, found);
    GlBindRestoreProcResolver(saved);
    return result;
}

#if GLBIND_SELECTED_GL
int GlBindLoadWithProc(GlBindProcResolveFn resolve) {
    return LoadWithProcs(LoadApiWith, GlBindApiGL, (GlBindProcResolver){resolve, NULL}, NULL);
}
#endif
#if GLBIND_SELECTED_GLES1
int GlBindLoadES1WithProc(GlBindProcResolveFn resolve) {
    return LoadWithProcs(LoadApiWith, GlBindApiES1, (GlBindProcResolver){resolve, NULL}, NULL);
}
#endif
#if GLBIND_SELECTED_GLES2
int GlBindLoadES2WithProc(GlBindProcResolveFn resolve) {
    return LoadWithProcs(LoadApiWith, GlBindApiES2, (GlBindProcResolver){resolve, NULL}, NULL);
}
#endif
int GlBindLoadDetectedWithProc(GlBindProcResolveFn resolve, GlBindApi* api) {
    return LoadWithProcs(LoadDetectedWith, GlBindApiGL, (GlBindProcResolver){resolve, NULL}, api);
}
#if GLBIND_SELECTED_GL
int GlBindLoadWithUbyteProc(GlBindUbyteProcResolveFn resolve) {
    return LoadWithProcs(LoadApiWith, GlBindApiGL, (GlBindProcResolver){NULL, resolve}, NULL);
}
#endif
#if GLBIND_SELECTED_GLES1
int GlBindLoadES1WithUbyteProc(GlBindUbyteProcResolveFn resolve) {
    return LoadWithProcs(LoadApiWith, GlBindApiES1, (GlBindProcResolver){NULL, resolve}, NULL);
}
#endif
#if GLBIND_SELECTED_GLES2
int GlBindLoadES2WithUbyteProc(GlBindUbyteProcResolveFn resolve) {
    return LoadWithProcs(LoadApiWith, GlBindApiES2, (GlBindProcResolver){NULL, resolve}, NULL);
}
#endif
int GlBindLoadDetectedWithUbyteProc(GlBindUbyteProcResolveFn resolve, GlBindApi* api) {
    return LoadWithProcs(LoadDetectedWith, GlBindApiGL, (GlBindProcResolver){NULL, resolve}, api);
}

GlBindReason GlBindLastReason(void) {
    const GlBindThreadState* thread = GlBindPlatformThread();
    return thread != NULL ? thread->Reason : GlBindReasonNone;
}

void GlBindSystemSetReason(GlBindReason reason) {
    Finish(reason);
}

const char* GlBindReasonText(GlBindReason reason) {
    switch (reason) {
    case GlBindReasonNone:
        return "no load has run on this thread";
    case GlBindReasonLoaded:
        return "loaded";
    case GlBindReasonNoLibrary:
    case GlBindReasonNoLibraryResolver:
    case GlBindReasonNoVersion:
        // Their wording names the platform's library, resolver or context.
        return GlBindPlatformReasonText(reason);
    case GlBindReasonNullResolver:
        return "the resolver passed in is null";
    case GlBindReasonNoGetString:
        return "glGetString was not found";
    case GlBindReasonVersionLost:
        return "the second read of the version answered null";
    case GlBindReasonVersionZero:
        return "the version text gives no version (0.0)";
    case GlBindReasonNoExtensionList:
        return "the extension list could not be built (no extension count, or no memory)";
    case GlBindReasonLoadInProgress:
        return "a load is in progress on this thread";
    case GlBindReasonNoExtensionQuery:
        return "neither wglGetExtensionsStringARB nor wglGetExtensionsStringEXT was found: is a "
               "context current on this thread?";
    case GlBindReasonNoExtensionString:
        return "wglGetExtensionsStringARB and wglGetExtensionsStringEXT answered null";
    }
    return "unknown reason";
}

int GlBindFillAliases(void) {
    // Inside a load the table is that load's to write.
    if (LoadingHere()) {
        return 0;
    }
    // The table is written as a load writes it.
    Lock();
    const GlBindFlagSource flags = {NULL, GlBindFlagAddresses, GlBindLastApiMask};
    const size_t filled = GlBindFillAliasesIn(&GlBindEntryPoints, &flags);
    Unlock();
    return (int)filled;
}

// ---- The steps' pure parts, for context records ----------------------------------------------

void GlBindScanVersionText(const char* text, int* major, int* minor) {
    ScanVersion(SkipVersionPrefix(text), major, minor);
}

int GlBindReaches(int major, int minor, int featureMajor, int featureMinor) {
    return Reaches(major, minor, featureMajor, featureMinor);
}

int GlBindStringHasWord(const char* extensions, const char* name) {
    return name[0] != '\0' && StringHasExtension(extensions, name);
}
