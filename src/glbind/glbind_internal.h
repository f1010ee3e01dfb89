// SPDX-License-Identifier: MIT
//
// glbind_internal.h: the binding's loader steps and state, for the library's own sources, the
// generated tables, the tests and glbind-info. Internal: it is not installed, and nothing here
// is promised to stay as it is from one version to the next. No name here carries GLBIND_API, so
// a shared build of the library exports none of them; what uses them links the static archive.
#ifndef GLBIND_GLBIND_INTERNAL_H
#define GLBIND_GLBIND_INTERNAL_H

#include "glbind/glbind_table.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- Types -----------------------------------------------------------------------------------

// The shape of the OpenGL library's own resolver, glXGetProcAddressARB.
typedef GlBindProc (*GlBindLibraryResolverFn)(const GLubyte* name);

// One table entry: the command's name and where its address lives in GlBindEntryPoints.
typedef struct GlBindEntryInfo {
    const char* Name;
    size_t Offset;
} GlBindEntryInfo;

// One feature (core version) of an API: its flag and the loader of its commands.
typedef struct GlBindFeatureInfo {
    const char* Name;
    int Major;
    int Minor;
    int* Flag;
    void (*Load)(GlBindResolveFn resolve);
    int Lookups;
} GlBindFeatureInfo;

// One extension of an API: its flag and, when it has commands, their loader (else null).
typedef struct GlBindExtensionInfo {
    const char* Name;
    int* Flag;
    void (*Load)(GlBindResolveFn resolve);
    int Lookups;
} GlBindExtensionInfo;

// Everything an entry needs to know about its API. Features ascend by version, extensions by
// the byte order of their names.
typedef struct GlBindApiInfo {
    const char* Name;
    const GlBindFeatureInfo* Features;
    size_t FeatureCount;
    const GlBindExtensionInfo* Extensions;
    size_t ExtensionCount;
    int CapMajor; // version of the highest feature, at which the query major is capped
    int CapMinor;
} GlBindApiInfo;

// A value's name, as the registry gives it.
typedef struct GlBindEnumName {
    unsigned Value;
    const char* Name;
} GlBindEnumName;

// ---- State -----------------------------------------------------------------------------------

// Every table entry once, in table order (ascending by name); an entry's index is the one its
// command name uses.
extern const GlBindEntryInfo GlBindEntryInfos[];
extern const size_t GlBindEntryInfoCount;
// The APIs' descriptions, indexed by GlBindApi (glbind.h).
extern const GlBindApiInfo GlBindApis[3];
// Every extension flag once, ascending by name (an extension of several APIs has one flag).
extern const GlBindExtensionInfo GlBindAllExtensions[];
extern const size_t GlBindAllExtensionCount;

// Detected major, capped per API; 2 or less selects the extension string, else the list.
extern int GlBindQueryMajor;
// The opened OpenGL library; non-null only while GlBindLoad runs (or after it found no
// resolver in the library).
extern void* GlBindLibrary;
// The library's glXGetProcAddressARB; kept after the library is closed.
extern GlBindLibraryResolverFn GlBindResolver;
// The context's extension string, owned by OpenGL.
extern const GLubyte* GlBindExtensionString;
// Number of extensions the indexed query reported.
extern int GlBindExtensionCount;
// The binding's copies of the indexed extension names; exists only during a discovery.
extern char** GlBindExtensionList;

// The names of the values glGetError answers, ascending by value.
extern const GlBindEnumName GlBindErrorNames[];
extern const size_t GlBindErrorNameCount;

// ---- Steps -----------------------------------------------------------------------------------

// The lookup GlBindLoad uses: the library's resolver, then the library's own symbol.
void* GlBindDefaultLookup(const char* name);
// Reads the version text a second time and sets the API's feature flags, GlBindVersion and
// GlBindQueryMajor from it.
void GlBindParseVersion(GlBindApi api);
// Detection, for every detecting entry (the process-wide table's and a context record's): the
// API a version text names, and the API of the context that getString answers for, read once;
// GlBindReasonLoaded when it was read, else why not (a null getString, a null text).
GlBindApi GlBindApiOfVersion(const char* text);
GlBindReason GlBindDetectApi(GLBINDPROC_glGetString getString, GlBindApi* api);
// Discovery per API: sets the API's extension flags; 0 when the source could not be built.
int GlBindFindExtensionsGL(void);
int GlBindFindExtensionsES1(void);
int GlBindFindExtensionsES2(void);
// The three steps of every discovery. GlBindHasExtension is meant for the discovery itself;
// after a load, ask the flags. In the list form (query major 3 or more) it then answers 0 for
// every name, since each load releases its list; with the extension string it still searches
// the string OpenGL returned. GlBindHasExtension takes the load lock, so it may be called from
// any thread at any time. GlBindQueryMajor, like the flags, is a plain variable: read it after
// a load has returned, never while another thread loads.
int GlBindGetExtensions(void);
int GlBindHasExtension(const char* name);
void GlBindReleaseExtensions(void);
// Library handling of GlBindLoad.
int GlBindOpenLibrary(void);
void GlBindCloseLibrary(void);

#ifdef __cplusplus
}
#endif

#endif // GLBIND_GLBIND_INTERNAL_H
