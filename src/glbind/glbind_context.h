// SPDX-License-Identifier: MIT
//
// glbind_context.h: context records, a whole binding of its own per record, beside the
// process-wide table of glbind/glbind.h.
//
// A record holds an entry per command (with the registry's prototype), a flag per feature and
// per extension, the version and the query major, for whichever API filled it last. A library
// that renders inside someone else's program keeps its own record instead of trusting or
// overwriting the host's table; a program with contexts of several kinds keeps one record per
// context. Calls go through the record by the command's name:
//
//     #include "glbind/glbind_context.h"
//     static GlBindContext gl; // zeroed: every entry null, every flag 0
//     ...with a context current on this thread:
//     if (!GlBindContextLoadWithProc(&gl, eglGetProcAddress)) { /* not loaded */ }
//     GLBIND_CTX(&gl, glClear)(GL_COLOR_BUFFER_BIT);
//     if (GLBIND_CTX_HAS(&gl, GL_ARB_gl_spirv)) { ... }
//
// A shorthand of the program's own over GLBIND_CTX needs the command names left undefined, since
// a macro's argument is expanded before it is pasted: define GLBIND_NO_COMMAND_NAMES before the
// first include of this header or glbind/glbind.h (the program then calls only through records):
//
//     #define GLBIND_NO_COMMAND_NAMES
//     #include "glbind/glbind_context.h"
//     #define GL(name) GLBIND_CTX(&gl, name)
//     GL(glClear)(GL_COLOR_BUFFER_BIT);
//
// The fills run the same steps, the same lookups in the same order and the same generated
// command lists as GlBindLoad, GlBindLoadWith, GlBindLoadES1With, GlBindLoadES2With and the
// detecting GlBindLoadDetected and GlBindLoadDetectedWith, and leave the record as those leave
// the process-wide state: entries of features and extensions the context lacks keep their earlier
// values, and each fill writes only its own API's flags. They
// touch no process-wide state and take no lock (GlBindContextLoad opens the system library, which
// is safe from any thread): any number of threads may fill and call their own records at once.
// A record is used from one thread at a time; its fill needs the record's context current.
//
// Diagnostic mode: with GLBIND_DEBUG a call through a record checks that the entry is loaded
// and, if it is not, stops the program with the same report as a process-wide call, judged by
// the record's own flags (before any fill of the record, or after a failed one, it says so and
// gives the fill's reason instead). The pre-call and post-call callbacks do not run: GLBIND_CTX
// gives the entry itself, so that a call stays one indirect call after the check, and the
// callbacks' error report asks glGetError through the process-wide table, which a program that
// keeps its own records never fills.
#ifndef GLBIND_GLBIND_CONTEXT_H
#define GLBIND_GLBIND_CONTEXT_H

#include "glbind/glbind.h"
#include "glbind/glbind_context_names.h" // GLBIND_INDEX_ of every command and flag, the counts

#ifdef __cplusplus
extern "C" {
#endif

// The API a record was last filled for, as GlBindContext.Api holds it.
#define GLBIND_CONTEXT_GL 1u
#define GLBIND_CONTEXT_ES1 2u
#define GLBIND_CONTEXT_ES2 4u

// GlBindContext.Options: after each fill, fill null entries from loaded aliases, as
// GlBindContextFillAliases does.
#define GLBIND_CONTEXT_FILL_ALIASES 1u

typedef struct GlBindContext {
    GlBindProc Entries[GLBIND_ENTRY_COUNT]; // by GLBIND_INDEX_ of the command
    int Flags[GLBIND_FLAG_COUNT];           // by GLBIND_INDEX_ of the feature or extension
    GlBindVersionInfo Version;              // (0, 0) when the last fill read none
    int QueryMajor;                         // the version's major, capped at the API's highest
    unsigned Api;                           // GLBIND_CONTEXT_GL, _ES1 or _ES2; 0 before a fill
    unsigned Options;                       // the caller's: GLBIND_CONTEXT_FILL_ALIASES or 0
    GlBindReason Reason;                    // why the last fill ended as it did; 0 before one
} GlBindContext;

// As GlBindLoad, GlBindLoadWith, GlBindLoadES1With and GlBindLoadES2With, into the record: 1 when
// every step succeeded and a version was read, else 0. A null resolve fails. Each fill leaves
// its reason in the record's Reason, with the values GlBindLastReason gives for the same steps;
// the calling thread's GlBindLastReason stays as it was.
#if GLBIND_SELECTED_GL
GLBIND_API int GlBindContextLoad(GlBindContext* context);
GLBIND_API int GlBindContextLoadWith(GlBindContext* context, GlBindResolveFn resolve);
#endif
#if GLBIND_SELECTED_GLES1
GLBIND_API int GlBindContextLoadES1With(GlBindContext* context, GlBindResolveFn resolve);
#endif
#if GLBIND_SELECTED_GLES2
GLBIND_API int GlBindContextLoadES2With(GlBindContext* context, GlBindResolveFn resolve);
#endif
// As GlBindLoadDetected and GlBindLoadDetectedWith, into the record: the first read of the
// version names the API (*api, when it was read) and the rest is that API's fill above.
GLBIND_API int GlBindContextLoadDetected(GlBindContext* context, GlBindApi* api);
GLBIND_API int GlBindContextLoadDetectedWith(GlBindContext* context, GlBindResolveFn resolve,
                                             GlBindApi* api);
// The same fills for lookups that answer a function's address, as GlBindLoadWithProc and
// GlBindLoadWithUbyteProc take them: GlBindContextLoadWithProc(&gl, eglGetProcAddress).
#if GLBIND_SELECTED_GL
GLBIND_API int GlBindContextLoadWithProc(GlBindContext* context, GlBindProcResolveFn resolve);
#endif
#if GLBIND_SELECTED_GLES1
GLBIND_API int GlBindContextLoadES1WithProc(GlBindContext* context, GlBindProcResolveFn resolve);
#endif
#if GLBIND_SELECTED_GLES2
GLBIND_API int GlBindContextLoadES2WithProc(GlBindContext* context, GlBindProcResolveFn resolve);
#endif
GLBIND_API int GlBindContextLoadDetectedWithProc(GlBindContext* context,
                                                 GlBindProcResolveFn resolve, GlBindApi* api);
#if GLBIND_SELECTED_GL
GLBIND_API int GlBindContextLoadWithUbyteProc(GlBindContext* context,
                                              GlBindUbyteProcResolveFn resolve);
#endif
#if GLBIND_SELECTED_GLES1
GLBIND_API int GlBindContextLoadES1WithUbyteProc(GlBindContext* context,
                                                 GlBindUbyteProcResolveFn resolve);
#endif
#if GLBIND_SELECTED_GLES2
GLBIND_API int GlBindContextLoadES2WithUbyteProc(GlBindContext* context,
                                                 GlBindUbyteProcResolveFn resolve);
#endif
GLBIND_API int GlBindContextLoadDetectedWithUbyteProc(GlBindContext* context,
                                                      GlBindUbyteProcResolveFn resolve,
                                                      GlBindApi* api);

// As GlBindFillAliases, in the record, judged by its own flags of the API it was filled for; the
// number of entries filled.
GLBIND_API int GlBindContextFillAliases(GlBindContext* context);

// The diagnostic mode's check of a call through a record: the entry, or a report and abort.
GLBIND_API GlBindProc GlBindContextRequire(const GlBindContext* context, size_t index);

// Command name through a record: GLBIND_CTX(&gl, glDrawArrays)(GL_TRIANGLES, 0, 3).
#ifndef GLBIND_DEBUG
#define GLBIND_CTX(context, name) ((GLBINDPROC_##name)(context)->Entries[GLBIND_INDEX_##name])
#else
#define GLBIND_CTX(context, name)                                                                  \
    ((GLBINDPROC_##name)GlBindContextRequire((context), GLBIND_INDEX_##name))
#endif
// A feature or extension flag of a record: GLBIND_CTX_HAS(&gl, GL_VERSION_4_5).
#define GLBIND_CTX_HAS(context, flag) ((context)->Flags[GLBIND_INDEX_##flag])

#ifdef __cplusplus
}
#endif

#endif // GLBIND_GLBIND_CONTEXT_H
