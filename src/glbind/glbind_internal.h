// SPDX-License-Identifier: MIT
//
// glbind_internal.h: the binding's loader steps and state, for the library's own sources, the
// generated tables, the tests and glbind-info. Internal: it is not installed, and nothing here
// is promised to stay as it is from one version to the next. No name here carries GLBIND_API, so
// a shared build of the library exports none of them; what uses them links the static archive.
#ifndef GLBIND_GLBIND_INTERNAL_H
#define GLBIND_GLBIND_INTERNAL_H

#include "glbind/glbind_platform.h"
#include "glbind/glbind_table.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- Types -----------------------------------------------------------------------------------

// One table entry: the command's name and where its address lives in GlBindEntryPoints.
typedef struct GlBindEntryInfo {
    const char* Name;
    size_t Offset;
} GlBindEntryInfo;

// One feature (core version) of an API: its flag and the loader of its commands, which looks up
// Commands (Lookups entry indices, in registry order) into the process-wide table. FlagIndex is
// the flag's place in GlBindFlagAddresses and in a context record's flags.
typedef struct GlBindFeatureInfo {
    const char* Name;
    int Major;
    int Minor;
    int* Flag;
    void (*Load)(GlBindResolveFn resolve);
    int Lookups;
    const unsigned short* Commands;
    unsigned short FlagIndex;
} GlBindFeatureInfo;

// One extension of an API: its flag and, when it has commands, their loader and list (else
// null), as for a feature.
typedef struct GlBindExtensionInfo {
    const char* Name;
    int* Flag;
    void (*Load)(GlBindResolveFn resolve);
    int Lookups;
    const unsigned short* Commands;
    unsigned short FlagIndex;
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

// The values the loader's own queries pass and the diagnostic mode compares with, under names of
// the binding's: a chosen selection declares only its own enumerants (ES 1 has no
// GL_NUM_EXTENSIONS), and these are the same in every API.
enum {
    GlBindQueryNoError = 0,            // GL_NO_ERROR
    GlBindQueryVersion = 0x1F02,       // GL_VERSION
    GlBindQueryExtensions = 0x1F03,    // GL_EXTENSIONS
    GlBindQueryExtensionCount = 0x821D // GL_NUM_EXTENSIONS
};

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
// resolver in the library). GlBindLibraryLoaded: whether the load itself loaded it.
extern void* GlBindLibrary;
extern int GlBindLibraryLoaded;
// The library's resolver (glXGetProcAddressARB, wglGetProcAddress); kept after the library is
// closed.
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

// ---- Flags, providers and aliases, by index ----------------------------------------------------

// Every flag once, by flag index: the features of gl, gles1 and gles2 in ascending order, then
// every extension ascending by name. GlBindFlagApis has a bit (1 << GlBindApi) per API the flag
// belongs to.
extern int* const GlBindFlagAddresses[];
extern const unsigned char GlBindFlagApis[];
extern const size_t GlBindFlagCount;
// What looks each entry up: the flags of the features that require it and of the extensions
// that list it, GlBindProviderFlags[GlBindProviderStart[i]] up to [GlBindProviderStart[i + 1]]
// for entry i.
extern const unsigned short GlBindProviderStart[];
extern const unsigned short GlBindProviderFlags[];
// The registry's aliases as entry indices, grouped by canonical command in table order; a
// group's aliases in the order they fill a null canonical entry (core, ARB, EXT, the others).
typedef struct GlBindAlias {
    unsigned short Canonical;
    unsigned short Alias;
} GlBindAlias;
extern const GlBindAlias GlBindAliases[];
extern const size_t GlBindAliasCount;
// The diagnostic mode's names of the flags ("GL 4.6", "GL_ARB_gl_spirv"), and what provides
// each entry for its report: the entry's own providers, and the extensions of its aliases.
extern const char* const GlBindFlagLabels[];
extern const unsigned short GlBindReportStart[];
extern const unsigned short GlBindReportFlags[];

// The bit (1 << GlBindApi) of the last load's API, whose flags the alias fill and the
// diagnostic mode go by (the other APIs' flags keep what earlier loads left); 0 before any load.
extern unsigned GlBindLastApiMask;
// The reason of the last load to finish, on whichever thread; GlBindReasonNone before any. The
// diagnostic mode's report on a null entry starts from it.
extern GlBindReason GlBindLoadOutcome;

// Where the alias fill reads flags: a record's values by flag index, or (Values null) the
// process-wide flags through their addresses; only flags of the APIs in ApiMask count.
typedef struct GlBindFlagSource {
    const int* Values;
    int* const* Addresses;
    unsigned ApiMask;
} GlBindFlagSource;

// Looks up commands[0] to commands[count - 1] into the table at entries (the process-wide one,
// or a record's), each entry GlBindProc-sized at its index.
void GlBindLoadCommands(void* entries, const unsigned short* commands, size_t count,
                        GlBindResolveFn resolve);
// 1 when entry index holds an address and one of its providers' flags is set.
int GlBindEntryAvailable(const void* entries, const GlBindFlagSource* flags, size_t index);
// The alias fill over the table at entries; the number of entries filled.
size_t GlBindFillAliasesIn(void* entries, const GlBindFlagSource* flags);

// A lookup that answers a function's address, of either shape (the other one null).
typedef struct GlBindProcResolver {
    GlBindProcResolveFn ByName;
    GlBindUbyteProcResolveFn ByUbyte;
} GlBindProcResolver;
// The loads' steps take a GlBindResolveFn, which carries no state: this makes resolver the
// calling thread's current one and answers the GlBindResolveFn that calls it (null for a null
// resolver). *saved receives the one it replaced, which GlBindRestoreProcResolver puts back, so
// that a load called from inside another's lookup leaves the outer one's in place.
GlBindResolveFn GlBindUseProcResolver(GlBindProcResolver resolver, GlBindProcResolver* saved);
void GlBindRestoreProcResolver(GlBindProcResolver saved);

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
// any thread at any time; on a thread inside a load (from its resolver or the context's
// commands) it answers from what that load has reached, without the lock: 0 before the
// discovery, then the names the discovery has copied. GlBindQueryMajor, like the flags, is a plain
// variable: read it after a load has returned, never while another thread loads.
int GlBindGetExtensions(void);
int GlBindHasExtension(const char* name);
void GlBindReleaseExtensions(void);
// Library handling of GlBindLoad, through the platform layer (glbind_platform.h).
int GlBindOpenLibrary(void);
void GlBindCloseLibrary(void);

// The steps' pure parts, for context records: the version text read as the loads read it (prefix
// skipped, "%d.%d"); whether a version reaches a feature; the string form's word search.
void GlBindScanVersionText(const char* text, int* major, int* minor);
int GlBindReaches(int major, int minor, int featureMajor, int featureMinor);
int GlBindStringHasWord(const char* extensions, const char* name);

// The extension flags from a list of names (sorted here, nulls skipped) walked against the API's
// sorted extensions: written to flags[FlagIndex] when flags is not null (a record's), else through
// each extension's Flag (the process-wide ones).
void GlBindMatchExtensions(const char** names, size_t count, const GlBindApiInfo* info, int* flags);

#ifdef __cplusplus
}
#endif

#endif // GLBIND_GLBIND_INTERNAL_H
