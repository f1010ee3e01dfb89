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
// The table's members (GlBindEntryPoints.glbind_glClear and so on) are declared by
// "glbind/glbind_table.h", which includes this header; only code that reads or sets entries by
// member name needs it. This header leaves the table incomplete, so that a file that only calls
// commands does not pay for reading thousands of members.
//
// This header is written by hand. Section 3 is generated from gl.xml by
// tools/glbind/glbind_gen.py into glbind/glbind_registry.h, which only this header includes.
//
// A binding generated for a chosen selection (glbind-gen --api ..., or glintwork_add_binding in
// CMake) uses this same header over its own glbind_registry.h: that defines GLBIND_SELECTION and,
// per API, GLBIND_SELECTED_GL, GLBIND_SELECTED_GLES1 and GLBIND_SELECTED_GLES2 (1 or 0), and
// declares only the chosen commands, enumerants and flags. The load entries of an API the
// selection leaves out are not declared either. The full binding defines no GLBIND_SELECTION and
// has every API.
//
// Sections, in this order (each uses only what comes before it):
//   1. Include-order check and the claimed guards
//   2. Platform: <stddef.h>, <KHR/khrplatform.h>, the calling convention, GLBIND_API
//   3. The registry (generated): what the binding was generated for (a chosen one only), types,
//      enumerants, a GLBINDPROC_ type per command, the GLBIND_ feature and extension flags and
//      the command-name macros
//   4. The interface: the load entries, the table, GlBindVersion, the diagnostic mode
//   5. What the command names expand to, plainly and with GLBIND_DEBUG
#ifndef GLBIND_GLBIND_H
#define GLBIND_GLBIND_H

// ---- 1. Include-order check and the claimed guards -------------------------------------------

// The guards are the other headers' own names, which the language reserves.
// NOLINTBEGIN(bugprone-reserved-identifier)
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
// NOLINTEND(bugprone-reserved-identifier)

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
// then repeats the same definition. On Windows these are what <windows.h> gives GL/glu.h and the
// like (APIENTRY, CALLBACK, WINGDIAPI), in its spelling, so that they compile without it and a
// <windows.h> included later changes nothing.
// clang-format off
#if defined(_WIN32) && !defined(__CYGWIN__)
#ifndef WINAPI
#define WINAPI __stdcall
#endif
#ifndef CALLBACK
#define CALLBACK __stdcall
#endif
#ifndef DECLSPEC_IMPORT
#define DECLSPEC_IMPORT __declspec (dllimport)
#endif
#ifndef WINGDIAPI
#define WINGDIAPI DECLSPEC_IMPORT
#endif
#ifndef APIENTRY
#define APIENTRY WINAPI
#endif
#endif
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

// Marks what the library exports. Its shared build defines GLBIND_SHARED_BUILD, so that it
// exports these names and nothing else: on Linux it compiles with hidden visibility and the macro
// gives the default one; on Windows the macro is __declspec(dllexport), without which a DLL
// exports every external name. Everywhere else on Linux (the static archive, and every program
// that includes this header) the macro is empty. On Windows a user of the DLL gets
// __declspec(dllimport), which the table and the flags need; a user of the static library gets
// nothing through GLBIND_STATIC, which glintwork::glbind-static and glintwork-glbind-static.pc
// define, as the library's own compilation does.
#if defined(_WIN32) || defined(__CYGWIN__)
#if defined(GLBIND_SHARED_BUILD)
#define GLBIND_API __declspec(dllexport)
#elif defined(GLBIND_STATIC)
#define GLBIND_API
#else
#define GLBIND_API __declspec(dllimport)
#endif
#elif defined(GLBIND_SHARED_BUILD)
#define GLBIND_API __attribute__((visibility("default")))
#else
#define GLBIND_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// ---- 3. The registry (generated) -------------------------------------------------------------

#include "glbind/glbind_registry.h"

#ifndef GLBIND_SELECTION
#define GLBIND_SELECTED_GL 1
#define GLBIND_SELECTED_GLES1 1
#define GLBIND_SELECTED_GLES2 1
#endif

// ---- 4. The interface ------------------------------------------------------------------------

// A lookup: a command name in, its address (or null) out.
typedef void* (*GlBindResolveFn)(const char* name);
// Any command's address, untyped.
typedef void (*GlBindProc)(void);
// A lookup that answers a function's address, as the system's own do, so that they pass as they
// are, with no cast and no wrapper: eglGetProcAddress takes the name as char, glXGetProcAddressARB
// as GLubyte (unsigned char).
typedef GlBindProc (*GlBindProcResolveFn)(const char* name);
typedef GlBindProc (*GlBindUbyteProcResolveFn)(const unsigned char* name);

#if GLBIND_SELECTED_GL
// Opens the system OpenGL library, detects version and extensions and fills the table for the
// gl API. Needs a current context. 1 when every step succeeded and a version was read, else 0.
GLBIND_API int GlBindLoad(void);
// As GlBindLoad for gl, but every command is found through resolve; a null resolve fails.
GLBIND_API int GlBindLoadWith(GlBindResolveFn resolve);
#endif
// The same for OpenGL ES 1.0 (gles1) and OpenGL ES 2.0 to 3.2 (gles2).
#if GLBIND_SELECTED_GLES1
GLBIND_API int GlBindLoadES1With(GlBindResolveFn resolve);
#endif
#if GLBIND_SELECTED_GLES2
GLBIND_API int GlBindLoadES2With(GlBindResolveFn resolve);
#endif

// The APIs a context can be of: desktop OpenGL, OpenGL ES 1 and OpenGL ES 2 and later.
typedef enum GlBindApi { GlBindApiGL = 0, GlBindApiES1 = 1, GlBindApiES2 = 2 } GlBindApi;
// Detection: reads the current context's version text, names its API ("OpenGL ES-CM " or
// "OpenGL ES-CL " gles1, "OpenGL ES " gles2, anything else gl) and runs that API's load, as
// GlBindLoad does through the system library, or as the matching ...With entry through resolve.
// *api (unless null) is the API found, written once the version text was read, even when the
// load fails later; 1 or 0 as the explicit entries answer. A context of an API that a chosen
// selection leaves out loads no feature and no extension.
GLBIND_API int GlBindLoadDetected(GlBindApi* api);
GLBIND_API int GlBindLoadDetectedWith(GlBindResolveFn resolve, GlBindApi* api);

// The ...With entries for those lookups: GlBindLoadWithProc(eglGetProcAddress),
// GlBindLoadWithUbyteProc(glXGetProcAddressARB). Each is the ...With entry of its name in every
// other way: the same lookups, results and reasons; a null resolve fails.
#if GLBIND_SELECTED_GL
GLBIND_API int GlBindLoadWithProc(GlBindProcResolveFn resolve);
GLBIND_API int GlBindLoadWithUbyteProc(GlBindUbyteProcResolveFn resolve);
#endif
#if GLBIND_SELECTED_GLES1
GLBIND_API int GlBindLoadES1WithProc(GlBindProcResolveFn resolve);
GLBIND_API int GlBindLoadES1WithUbyteProc(GlBindUbyteProcResolveFn resolve);
#endif
#if GLBIND_SELECTED_GLES2
GLBIND_API int GlBindLoadES2WithProc(GlBindProcResolveFn resolve);
GLBIND_API int GlBindLoadES2WithUbyteProc(GlBindUbyteProcResolveFn resolve);
#endif
GLBIND_API int GlBindLoadDetectedWithProc(GlBindProcResolveFn resolve, GlBindApi* api);
GLBIND_API int GlBindLoadDetectedWithUbyteProc(GlBindUbyteProcResolveFn resolve, GlBindApi* api);

#if defined(_WIN32) && !defined(__CYGWIN__)
// Windows' lookup, for the ...WithProc entries and record fills (GlBindLoadWithProc(
// GlBindWglResolve), GlBindContextLoadWithProc(&record, GlBindWglResolve)): wglGetProcAddress,
// then opengl32.dll's own export (the OpenGL 1.0 and 1.1 commands are only there), with the
// values some drivers answer for "not found" (1, 2, 3 and -1) taken as null; GlBindLoad looks
// commands up the same way. It answers for the context current on the calling thread: with
// contexts of different pixel formats or drivers, the addresses differ (see "Threads and
// contexts" below). Null until opengl32.dll is in the process.
GLBIND_API GlBindProc GlBindWglResolve(const char* name);
#endif

// Why the calling thread's last load ended as it did, and a short text for it. Every load entry
// sets it, on its own thread only; the entries themselves never print.
typedef enum GlBindReason {
    GlBindReasonNone = 0,              // no load has run on this thread
    GlBindReasonLoaded = 1,            // the load returned 1
    GlBindReasonNoLibrary = 2,         // neither libGL.so.1 nor libGL.so opens (no opengl32.dll)
    GlBindReasonNoLibraryResolver = 3, // no glXGetProcAddressARB (wglGetProcAddress) in it
    GlBindReasonNullResolver = 4,      // the resolver passed in is null
    GlBindReasonNoGetString = 5,       // glGetString is not found
    GlBindReasonNoVersion = 6,         // glGetString(GL_VERSION) answers null: no current context
    GlBindReasonVersionLost = 7,       // the second read of the version answers null
    GlBindReasonVersionZero = 8,       // the version text reads as 0.0 (or has no number)
    GlBindReasonNoExtensionList = 9,   // the extension source cannot be built
    GlBindReasonLoadInProgress = 10,   // called back from inside a load on the same thread
    // GlBindLoadWGL ("glbind/glbind_wgl.h") also sets these two, beside the library's rows.
    GlBindReasonNoExtensionQuery = 11, // no wglGetExtensionsString ARB or EXT: no current context
    GlBindReasonNoExtensionString = 12 // the extension query answered null
} GlBindReason;
GLBIND_API GlBindReason GlBindLastReason(void);
GLBIND_API const char* GlBindReasonText(GlBindReason reason);

// Aliases, on request: after a load, fills null entries from loaded commands that the registry
// names as the same command (glSpecializeShader from glSpecializeShaderARB, and a null suffixed
// entry from its loaded canonical command). Where several forms are loaded, the core command
// comes first, then ARB, then EXT, then the others in registry order. A command counts as
// loaded when its entry holds an address and a flag of the last load's API that provides it is
// set; an entry filled by the same call is no source, and no entry that holds an address is
// written. Returns the number of entries filled. Without this call no entry is ever written
// except by its own lookup.
GLBIND_API int GlBindFillAliases(void);

// The table every command name calls through: member glbind_X holds command X's address, null
// until a load finds it (its members are in glbind/glbind_table.h). Beside it, section 4 declares
// a flag per feature (GLBIND_GL_VERSION_3_0, ...), 1 when the context's version reaches it, and
// per extension (GLBIND_GL_ARB_window_pos, ...), 1 when the context advertises it.
struct GlBindEntryPointTable;
extern GLBIND_API struct GlBindEntryPointTable GlBindEntryPoints;

// The detected context version; (0, 0) when no version was read.
typedef struct GlBindVersionInfo {
    int Major;
    int Minor;
} GlBindVersionInfo;
// The version the last load read.
extern GLBIND_API GlBindVersionInfo GlBindVersion;

// Threads and contexts (the binding's one statement of its thread model; the docs point here): any
// number of threads may call the load entries at once; one process-wide lock makes each load run
// whole, one after another (GlBindLastReason is each thread's own). The table, the flags and
// GlBindVersion are process-wide too, not per thread or per context: the last load to finish leaves
// its results, and a thread that calls commands while another loads reads entries being rewritten.
// A program with several contexts either keeps to one API and version for all of them (then every
// load writes the same answers), or loads again after each switch of context and calls nothing from
// other threads meanwhile, or keeps a context record per context ("glbind/glbind_context.h"), a
// whole binding of its own that no other load touches. The flags and GlBindVersion are plain
// variables: a program reads them after its own load has returned, never while another thread
// loads. A resolver, or a command of the context that it answers, may call back into the binding
// on the loading thread without waiting for its own load: a load entry called so returns 0 at
// once (GlBindReasonLoadInProgress), GlBindFillAliases returns 0 and writes nothing, and
// GlBindHasExtension answers from what the load has reached (0 before its discovery). Other
// threads wait for the load to finish, as they do for any load.
//
// On Windows the function pointers themselves are per context: wglGetProcAddress answers for the
// context current on the calling thread, and contexts of different pixel formats or drivers (two
// adapters, a hardware and a software format) may get different addresses, valid only for
// contexts like the one they were looked up in. One process-wide table then serves only contexts
// that share a pixel format on one driver; a program with others keeps a context record per
// context, each filled through GlBindWglResolve while its own context is current, and calls each
// context's commands through its own record.

// The diagnostic mode. Defined before this header is included, GLBIND_DEBUG maps every command
// name onto a wrapper instead of its bare entry. The wrapper stops the program with a report on
// standard error when the entry is null ("glbind: glSpecializeShader is not loaded; it comes with
// GL 4.6, GL_ARB_gl_spirv": what provides it that the last load's API lacks, and any loaded
// alias that GlBindFillAliases would copy into it; before any load it says that no load has run,
// and after a failed load that the last load failed and why, "glbind: glClear is not loaded: the
// last load failed: glGetString was not found") and calls the pre-call and post-call
// callbacks around the entry, except for glGetError, which the callbacks may use. The default
// post-call callback is GlBindReportErrors. Without GLBIND_DEBUG none of this reaches the
// caller: names are direct calls through the table.
//
// In C++ a command name is then an object that, as a value, is null exactly when its entry is
// (`if (glWindowPos2iARB != nullptr)` and `return glWindowPos2iARB;` keep working); in C it is
// the wrapper function, so a C caller tests the flags, or GlBindEntryPoints.glbind_glFoo (from
// glbind/glbind_table.h), instead of the name.

// A callback: the command's name and its entry.
typedef void (*GlBindCallbackFn)(const char* name, GlBindProc entry);
// Set which callback runs before, and which after, every command; null runs none. Before the
// first call: no pre-call callback, GlBindReportErrors after. A callback may call any command:
// what it calls on its own thread goes straight to the entry, with no callbacks around it.
GLBIND_API void GlBindSetPreCallback(GlBindCallbackFn callback);
GLBIND_API void GlBindSetPostCallback(GlBindCallbackFn callback);
// Reports each pending error after a command ("glbind: GL_INVALID_ENUM after glTexParameteri"),
// at most 16 per call so that a lost context cannot hold the program, and returns. Between
// glBegin and glEnd, where asking for errors is itself an error, it asks nothing and reports
// after glEnd. The wrappers follow that pair per thread, whatever callback is set meanwhile.
GLBIND_API void GlBindReportErrors(const char* name, GlBindProc entry);

// What the wrappers call around the entry: GlBindDebugRequire reports a null entry and aborts the
// process; GlBindDebugBefore requires the entry, then runs the pre-call callback; GlBindDebugAfter
// runs the post-call callback.
GLBIND_API void GlBindDebugRequire(const char* name, GlBindProc entry);
GLBIND_API void GlBindDebugBefore(const char* name, GlBindProc entry);
GLBIND_API void GlBindDebugAfter(const char* name, GlBindProc entry);
// What provides each table entry, in table order ("GL 4.6, GL_ARB_gl_spirv").
extern GLBIND_API const char* const GlBindEntryProviders[];

// ---- 5. What the command names expand to ------------------------------------------------------

// GLBIND_NO_COMMAND_NAMES, defined before this header is first included, leaves the command names
// undefined: a program that calls only through context records ("glbind/glbind_context.h") then
// keeps glClear a plain word, so that its own macros over GLBIND_CTX receive the name itself
// (#define GL(name) GLBIND_CTX(&gl, name)), plainly and with GLBIND_DEBUG. The types, enumerants,
// flags and the table stay as they are.

// The entry at a place in the table, as an lvalue of its own type: a call through it is one
// indirect call, and &glClear is &GlBindEntryPoints.glbind_glClear.
#ifdef __cplusplus
// A template argument such as reinterpret_cast's type cannot be parenthesised.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define GLBIND_ENTRY(type, index)                                                                  \
    (*reinterpret_cast<type*>(reinterpret_cast<char*>(&GlBindEntryPoints) +                        \
                              (index) * sizeof(GlBindProc)))
// NOLINTEND(bugprone-macro-parentheses)
#else
#define GLBIND_ENTRY(type, index)                                                                  \
    (*(type*)((char*)&GlBindEntryPoints + (index) * sizeof(GlBindProc)))
#endif

#ifndef GLBIND_DEBUG
#define GLBIND_COMMAND(name, index) GLBIND_ENTRY(GLBINDPROC_##name, index)
#else
// The wrappers, GlBindDebug_X for command X, are the library's; without the names nothing calls
// them.
#ifndef GLBIND_NO_COMMAND_NAMES
#include "glbind/glbind_debug.h"
#endif
#ifdef __cplusplus
#define GLBIND_COMMAND(name, index)                                                                \
    (GlBindDebugCommand<GLBINDPROC_##name, &GlBindDebug_##name, index>{})
#else
#define GLBIND_COMMAND(name, index) GlBindDebug_##name
#endif
#endif

#ifdef __cplusplus
}
#endif

#if defined(GLBIND_DEBUG) && defined(__cplusplus)
// A command name in C++: calls the wrapper with the command's own parameter types (so that a
// literal 0 still converts to a pointer). As a value it is the wrapper while the entry is
// loaded and null while it is not, so that tests and copies of the name behave as the entry's.
template <typename Proc, Proc Wrapper, size_t Index> struct GlBindDebugCommand;
template <typename R, typename... A, R(GLBIND_APIENTRY* Wrapper)(A...), size_t Index>
struct GlBindDebugCommand<R(GLBIND_APIENTRY*)(A...), Wrapper, Index> {
    typedef R(GLBIND_APIENTRY* Proc)(A...);
    R operator()(A... args) const { return Wrapper(args...); }
    operator Proc() const { return GLBIND_ENTRY(Proc, Index) != nullptr ? Wrapper : nullptr; }
};
#endif

#endif // GLBIND_GLBIND_H
