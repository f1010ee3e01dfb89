// SPDX-License-Identifier: MIT
//
// glbind.h: the run-time OpenGL binding, a C interface (usable from C and C++).
//
// Supplies the registry's types and enumerants, one table entry per OpenGL command (gl 1.0 to
// 4.6, gles1 1.0, gles2 2.0 to 3.2 and their extensions), the version and extension flags, and
// the entries that fill them. Every standard command name is a macro for a call through its
// table entry. No OpenGL library is linked: GlBindLoad opens the one in the process and looks
// each command up at run time.
//
// Include order: include this header before any other GL header. It claims the include guards
// of the system's own GL and GL ES headers (GL/gl.h, GL/glext.h, GLES2/gl2.h, GLES3/gl32.h and
// the like), so that GLU and GLUT headers included afterwards see these declarations and none of
// the system's prototypes, and an ES header included afterwards adds nothing. A GL or GL ES
// header included earlier is an error here.
//
//     #include "glbind/glbind.h"
//     #include <GL/freeglut.h>
//     ...with a context current:
//     if (!GlBindLoad()) { /* the binding could not be loaded */ }
//     if (GLBIND_GL_VERSION_3_0) { glGenerateMipmap(GL_TEXTURE_2D); }
//
// This header is written by hand. The registry's part, section 4, is generated from gl.xml by
// tools/glbind/glbind_gen.py into glbind/glbind_registry.h, which only this header includes.
//
// Sections, in this order (each uses only what comes before it):
//   1. Include-order check and the claimed guards
//   2. Platform: <stddef.h>, <KHR/khrplatform.h>, the calling convention
//   3. The lookup type, which the registry's extension loaders take
//   4. The registry (generated): types, enumerants, a GLBINDPROC_ type per command, the table
//      struct GlBindEntryPointTable, the GLBIND_ feature and extension flags, the
//      GlBindLoadExtension_ loaders and the command-name macros
//   5. Interface types, some made of registry types
//   6. State
//   7. Entries
//   8. The diagnostic mode's interface, and with GLBIND_DEBUG its wrappers (generated into
//      glbind/glbind_debug.h, which nothing reads without GLBIND_DEBUG)
#ifndef GLBIND_GLBIND_H
#define GLBIND_GLBIND_H

// ---- 1. Include-order check and the claimed guards -------------------------------------------

#if defined(__gl_h_) || defined(__GL_H__) || defined(__gl_glext_h_) || defined(__glext_h_) ||      \
    defined(__gl_glcorearb_h_) || defined(__gl_glcompatibility_h_)
#error "glbind/glbind.h must be included before any other OpenGL header"
#endif
#define __gl_h_ 1
#define __GL_H__ 1
#define __gl_glext_h_ 1
#define __glext_h_ 1
#define __gl_glcorearb_h_ 1
#define __gl_glcompatibility_h_ 1
// The same for OpenGL ES: GLES/gl.h and GLES/glext.h (ES 1), GLES2/gl2.h and GLES2/gl2ext.h,
// GLES3/gl3.h, gl31.h and gl32.h. Their platform headers declare no command and stay open.
#if defined(__gles1_gl_h_) || defined(__gles1_glext_h_) || defined(__gles2_gl2_h_) ||              \
    defined(__gles2_gl2ext_h_) || defined(__gles2_gl3_h_) || defined(__gles2_gl31_h_) ||           \
    defined(__gles2_gl32_h_)
#error "glbind/glbind.h must be included before any OpenGL ES header"
#endif
#define __gles1_gl_h_ 1
#define __gles1_glext_h_ 1
#define __gles2_gl2_h_ 1
#define __gles2_gl2ext_h_ 1
#define __gles2_gl3_h_ 1
#define __gles2_gl31_h_ 1
#define __gles2_gl32_h_ 1

// ---- 2. Platform -----------------------------------------------------------------------------

#include <stddef.h>          // size_t
#include <KHR/khrplatform.h> // the khronos_ sized types the GL types are made of

// The calling convention of every command; APIENTRY and GLAPIENTRY for GLU and GLUT headers
// that expect the system's GL/gl.h to have defined them.
#if defined(_WIN32) && !defined(__CYGWIN__)
#define GLBIND_APIENTRY __stdcall
#else
#define GLBIND_APIENTRY
#endif
// Spelled as the system's headers spell them: a header that defines them again without a check
// then repeats the same definition.
// clang-format off
#ifndef APIENTRY
#define APIENTRY GLBIND_APIENTRY
#endif
#ifndef APIENTRYP
#define APIENTRYP APIENTRY *
#endif
#ifndef GLAPIENTRY
#define GLAPIENTRY GLBIND_APIENTRY
#endif
#ifndef GLAPIENTRYP
#define GLAPIENTRYP GLAPIENTRY *
#endif
// clang-format on

#ifdef __cplusplus
extern "C" {
#endif

// ---- 3. The lookup type ----------------------------------------------------------------------

// The form of every lookup: a command name in, its address (or null) out.
typedef void* (*GlBindResolveFn)(const char* name);

// ---- 4. The registry (generated) -------------------------------------------------------------

#include "glbind/glbind_registry.h"

// ---- 5. Interface types ----------------------------------------------------------------------

// The shape of the OpenGL library's own resolver, glXGetProcAddressARB.
typedef void (*GlBindProc)(void);
typedef GlBindProc (*GlBindLibraryResolverFn)(const GLubyte* name);

// The APIs the binding knows, as indices of GlBindApis.
typedef enum GlBindApi { GlBindApiGL = 0, GlBindApiES1 = 1, GlBindApiES2 = 2 } GlBindApi;

// The detected context version; (0, 0) when no version was read.
typedef struct GlBindVersionInfo {
    int Major;
    int Minor;
} GlBindVersionInfo;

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

// ---- 6. State --------------------------------------------------------------------------------

// The table every command name calls through; an entry is null until a load finds it.
extern struct GlBindEntryPointTable GlBindEntryPoints;
// Every table entry once, in table order (ascending by name).
extern const GlBindEntryInfo GlBindEntryInfos[];
extern const size_t GlBindEntryInfoCount;
// The APIs' descriptions, indexed by GlBindApi.
extern const GlBindApiInfo GlBindApis[3];
// Every extension flag once, ascending by name (an extension of several APIs has one flag).
extern const GlBindExtensionInfo GlBindAllExtensions[];
extern const size_t GlBindAllExtensionCount;

// The version the last load read.
extern GlBindVersionInfo GlBindVersion;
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

// ---- 7. Entries ------------------------------------------------------------------------------

// Threads and contexts: any number of threads may call the four load entries at once; one
// process-wide lock makes each load run whole, one after another. The table, the flags and
// GlBindVersion are process-wide too, not per thread or per context: the last load to finish
// leaves its results, and a thread that calls commands while another loads reads entries being
// rewritten. A program with several contexts either keeps to one API and version for all of
// them (then every load writes the same answers), or loads again after each switch of context
// and calls nothing from other threads meanwhile. The flags, GlBindVersion and GlBindQueryMajor
// are plain variables: a program reads them after its own load has returned, never while
// another thread loads. GlBindHasExtension takes the load lock, so it may be called from any
// thread at any time.

// Opens the system OpenGL library, detects version and extensions and fills the table for the
// gl API. Needs a current context. 1 when every step succeeded and a version was read, else 0.
int GlBindLoad(void);
// As GlBindLoad for gl, but every command is found through resolve; a null resolve fails.
int GlBindLoadWith(GlBindResolveFn resolve);
// The same for OpenGL ES 1.0 (gles1) and OpenGL ES 2.0 to 3.2 (gles2).
int GlBindLoadES1With(GlBindResolveFn resolve);
int GlBindLoadES2With(GlBindResolveFn resolve);

// The lookup GlBindLoad uses: the library's resolver, then the library's own symbol.
void* GlBindDefaultLookup(const char* name);
// Reads the version text a second time and sets the API's feature flags, GlBindVersion and
// GlBindQueryMajor from it.
void GlBindParseVersion(GlBindApi api);
// Discovery per API: sets the API's extension flags; 0 when the source could not be built.
int GlBindFindExtensionsGL(void);
int GlBindFindExtensionsES1(void);
int GlBindFindExtensionsES2(void);
// The three steps of every discovery. GlBindHasExtension is meant for the discovery itself;
// after a load, ask the flags. In the list form (query major 3 or more) it then answers 0 for
// every name, since each load releases its list; with the extension string it still searches
// the string OpenGL returned.
int GlBindGetExtensions(void);
int GlBindHasExtension(const char* name);
void GlBindReleaseExtensions(void);
// Library handling of GlBindLoad.
int GlBindOpenLibrary(void);
void GlBindCloseLibrary(void);

// ---- 8. Diagnostic mode ----------------------------------------------------------------------

// Defined before this header is included, GLBIND_DEBUG maps every command name onto a wrapper
// instead of its bare entry. The wrapper stops the program with a report on standard error when
// the entry is null ("glbind: glSpecializeShader is not loaded; it comes with GL 4.6,
// GL_ARB_gl_spirv") and calls the pre-call and post-call callbacks around the entry, except for
// glGetError, which the callbacks may use. The default post-call callback is GlBindReportErrors.
// Without GLBIND_DEBUG none of this reaches the caller: names are direct calls through the table.
//
// In C++ a command name is then an object that, as a value, is null exactly when its entry is
// (`if (glWindowPos2iARB != nullptr)` and `return glWindowPos2iARB;` keep working); in C it is
// the wrapper function, so a C caller tests GlBindEntryPoints.glbind_glFoo, or the flags,
// instead of the name.

// A callback: the command's name and its entry.
typedef void (*GlBindCallbackFn)(const char* name, GlBindProc entry);
// A value's name, as the registry gives it.
typedef struct GlBindEnumName {
    unsigned Value;
    const char* Name;
} GlBindEnumName;

// Set which callback runs before, and which after, every command; null runs none. Before the
// first call: no pre-call callback, GlBindReportErrors after. A callback may call any command:
// what it calls on its own thread goes straight to the entry, with no callbacks around it.
void GlBindSetPreCallback(GlBindCallbackFn callback);
void GlBindSetPostCallback(GlBindCallbackFn callback);
// Reports each pending error after a command ("glbind: GL_INVALID_ENUM after glTexParameteri"),
// at most 16 per call so that a lost context cannot hold the program, and returns. Between
// glBegin and glEnd, where asking for errors is itself an error, it asks nothing and reports
// after glEnd. The wrappers follow that pair per thread, whatever callback is set meanwhile.
void GlBindReportErrors(const char* name, GlBindProc entry);

// What the wrappers call. A null entry is reported and the process aborts.
void GlBindDebugRequire(const char* name, GlBindProc entry);
void GlBindDebugBefore(const char* name, GlBindProc entry);
void GlBindDebugAfter(const char* name, GlBindProc entry);

// What provides each table entry, parallel to GlBindEntryInfos ("GL 4.6, GL_ARB_gl_spirv"), and
// the names of the values glGetError answers, ascending by value.
extern const char* const GlBindEntryProviders[];
extern const GlBindEnumName GlBindErrorNames[];
extern const size_t GlBindErrorNameCount;

#ifdef __cplusplus
}
#endif

#ifdef GLBIND_DEBUG
#ifdef __cplusplus
// A command name in C++: calls the wrapper with the command's own parameter types (so that a
// literal 0 still converts to a pointer). As a value it is the wrapper while the entry is
// loaded and null while it is not, so that tests and copies of the name behave as the entry's.
template <typename Proc, Proc Wrapper, Proc GlBindEntryPointTable::*Entry>
struct GlBindDebugCommand;
template <typename R, typename... A, R(GLBIND_APIENTRY* Wrapper)(A...),
          R (GLBIND_APIENTRY* GlBindEntryPointTable::*Entry)(A...)>
struct GlBindDebugCommand<R(GLBIND_APIENTRY*)(A...), Wrapper, Entry> {
    typedef R(GLBIND_APIENTRY* Proc)(A...);
    R operator()(A... args) const { return Wrapper(args...); }
    operator Proc() const { return GlBindEntryPoints.*Entry != nullptr ? Wrapper : nullptr; }
};
#define GLBIND_DEBUG_NAME(name)                                                                    \
    (GlBindDebugCommand<GLBINDPROC_##name, &GlBindDebug_##name,                                    \
                        &GlBindEntryPointTable::glbind_##name>{})
#else
#define GLBIND_DEBUG_NAME(name) GlBindDebug_##name
#endif
#include "glbind/glbind_debug.h"
#endif

#endif // GLBIND_GLBIND_H
