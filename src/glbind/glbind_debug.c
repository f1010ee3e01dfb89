// SPDX-License-Identifier: MIT
// The diagnostic mode's run-time part: what the wrappers of glbind_debug.h call around every
// command. Only programs built with GLBIND_DEBUG call into it, so only they link this object and
// the provider lists of glbind_debug_generated.cpp.
#include "glbind/glbind_internal.h"

#include "glbind/glbind_context.h" // GlBindContextRequire

#include <stdatomic.h> // _Atomic, atomic_load_explicit, atomic_store
#include <stdio.h>     // fprintf, fflush
#include <stdlib.h>    // abort, bsearch
#include <string.h>    // strcmp

// glGetError after a lost context may answer errors for ever; a few more than the distinct
// error codes is enough for any real backlog.
enum { MaxErrorsPerCall = 16 };

// glGetError between glBegin and glEnd is itself an error (GL_INVALID_OPERATION), so the error
// check waits for glEnd there. Followed by every wrapper, whatever callback is set, so that a
// callback replaced between the two cannot leave it set. Per thread, as the current context is.
static _Thread_local int InsideBeginEnd;

// Set while a callback runs on this thread: the commands it calls run no callbacks of their
// own, which would otherwise call the same callback again without end.
static _Thread_local int InCallback;

// Atomic because threads with contexts of their own may call commands while another sets them.
static _Atomic(GlBindCallbackFn) PreCallback; // none
static _Atomic(GlBindCallbackFn) PostCallback = &GlBindReportErrors;

static void RunCallback(GlBindCallbackFn callback, const char* name, GlBindProc entry) {
    InCallback = 1;
    callback(name, entry);
    InCallback = 0;
}

// Whether name is command, decided mostly by the third byte (every name starts with "gl").
static int IsNamed(const char* name, const char* command) {
    return name[2] == command[2] && strcmp(name, command) == 0;
}

static int CompareEntryName(const void* key, const void* info) {
    return strcmp((const char*)key, ((const GlBindEntryInfo*)info)->Name);
}

// The table index of name, or GlBindEntryInfoCount when it names no entry. The infos ascend by
// the names' bytes.
static size_t EntryIndex(const char* name) {
    const GlBindEntryInfo* found = bsearch(name, GlBindEntryInfos, GlBindEntryInfoCount,
                                           sizeof(GlBindEntryInfo), CompareEntryName);
    return found != NULL ? (size_t)(found - GlBindEntryInfos) : GlBindEntryInfoCount;
}

static const char* ErrorName(GLenum error) {
    for (size_t i = 0; i < GlBindErrorNameCount; ++i) {
        if (GlBindErrorNames[i].Value == error) {
            return GlBindErrorNames[i].Name;
        }
    }
    return NULL;
}

void GlBindSetPreCallback(GlBindCallbackFn callback) {
    atomic_store(&PreCallback, callback);
}

void GlBindSetPostCallback(GlBindCallbackFn callback) {
    atomic_store(&PostCallback, callback);
}

void GlBindReportErrors(const char* name, GlBindProc entry) {
    (void)entry;
    // Inside glBegin/glEnd only the vertex commands are allowed and the error query is not: an
    // error of a command there (or of glBegin itself) is reported after glEnd.
    if (InsideBeginEnd) {
        return;
    }
    // Called through the entry: the name glGetError may be a wrapper, which would check it again.
    const GLBINDPROC_glGetError getError = GlBindEntryPoints.glbind_glGetError;
    if (getError == NULL) {
        return;
    }
    for (int i = 0; i < MaxErrorsPerCall; ++i) {
        const GLenum error = getError();
        if (error == GlBindQueryNoError) {
            return;
        }
        const char* errorName = ErrorName(error);
        if (errorName != NULL) {
            fprintf(stderr, "glbind: %s after %s\n", errorName, name);
        } else {
            fprintf(stderr, "glbind: error 0x%04X after %s\n", error, name);
        }
    }
    fprintf(stderr, "glbind: still errors after %s; stopped asking after %d\n", name,
            MaxErrorsPerCall);
}

static int HasFlag(const GlBindFlagSource* flags, size_t flag) {
    if ((GlBindFlagApis[flag] & flags->ApiMask) == 0) {
        return 0;
    }
    return flags->Values != NULL ? flags->Values[flag] : *flags->Addresses[flag];
}

// "glbind: X is not loaded", what of X's providers the context lacks (judged by the flags of the
// API whose load came last: the other APIs' flags keep what earlier loads left), and each alias
// or canonical form of X that is loaded, which GlBindFillAliases would copy into X's entry.
static void ReportNotLoaded(const char* name, size_t index, const void* entries,
                            const GlBindFlagSource* flags) {
    fprintf(stderr, "glbind: %s is not loaded", name);
    int lacking = 0;
    for (size_t k = GlBindReportStart[index]; k < GlBindReportStart[index + 1]; ++k) {
        if (!HasFlag(flags, GlBindReportFlags[k])) {
            fprintf(stderr, "%s%s", lacking++ ? ", " : "; it comes with ",
                    GlBindFlagLabels[GlBindReportFlags[k]]);
        }
    }
    int aliasLoaded = 0;
    for (size_t i = 0; i < GlBindAliasCount; ++i) {
        const GlBindAlias* alias = &GlBindAliases[i];
        const size_t other = alias->Canonical == index ? alias->Alias
                             : alias->Alias == index   ? alias->Canonical
                                                       : GlBindEntryInfoCount;
        if (other < GlBindEntryInfoCount && GlBindEntryAvailable(entries, flags, other)) {
            fprintf(stderr,
                    "; %s, the same command, is loaded: GlBindFillAliases fills this "
                    "entry from it",
                    GlBindEntryInfos[other].Name);
            aliasLoaded = 1;
        }
    }
    if (!lacking && !aliasLoaded) {
        fprintf(stderr, "; the context has what provides it, but its lookup found nothing");
    }
    fprintf(stderr, "\n");
    fflush(stderr);
}

// Before any load, or after a failed one, what provides the command says nothing of why its
// entry is null: the report says what happened to the load instead. 1 when it reported.
static int ReportLoadOutcome(const char* name, GlBindReason outcome, const char* never,
                             const char* failed) {
    if (outcome == GlBindReasonLoaded) {
        return 0;
    }
    if (outcome == GlBindReasonNone) {
        fprintf(stderr, "glbind: %s is not loaded: %s\n", name, never);
    } else {
        fprintf(stderr, "glbind: %s is not loaded: %s: %s\n", name, failed,
                GlBindReasonText(outcome));
    }
    fflush(stderr);
    return 1;
}

void GlBindDebugRequire(const char* name, GlBindProc entry) {
    if (entry != NULL) {
        return;
    }
    const size_t index = EntryIndex(name);
    if (ReportLoadOutcome(name, GlBindLoadOutcome,
                          "no load has run (GlBindLoad, GlBindLoadWith, GlBindLoadES1With, "
                          "GlBindLoadES2With, GlBindLoadDetected, GlBindLoadDetectedWith or a "
                          "...Proc form of them fills the table)",
                          "the last load failed")) {
        abort();
    }
    if (index < GlBindEntryInfoCount) {
        const GlBindFlagSource flags = {NULL, GlBindFlagAddresses, GlBindLastApiMask};
        ReportNotLoaded(name, index, &GlBindEntryPoints, &flags);
    } else {
        fprintf(stderr, "glbind: %s is not loaded\n", name);
        fflush(stderr);
    }
    abort();
}

GlBindProc GlBindContextRequire(const GlBindContext* context, size_t index) {
    const GlBindProc entry = context->Entries[index];
    if (entry == NULL) {
        if (ReportLoadOutcome(GlBindEntryInfos[index].Name, context->Reason,
                              "no fill of this record has run (GlBindContextLoad, "
                              "GlBindContextLoadWith, GlBindContextLoadES1With, "
                              "GlBindContextLoadES2With, GlBindContextLoadDetected, "
                              "GlBindContextLoadDetectedWith or a ...Proc form of them fills it)",
                              "the record's last fill failed")) {
            abort();
        }
        const GlBindFlagSource flags = {context->Flags, NULL, context->Api};
        ReportNotLoaded(GlBindEntryInfos[index].Name, index, context->Entries, &flags);
        abort();
    }
    return entry;
}

void GlBindDebugBefore(const char* name, GlBindProc entry) {
    GlBindDebugRequire(name, entry);
    if (InCallback) {
        return;
    }
    const GlBindCallbackFn callback = atomic_load_explicit(&PreCallback, memory_order_relaxed);
    if (callback != NULL) {
        RunCallback(callback, name, entry);
    }
}

void GlBindDebugAfter(const char* name, GlBindProc entry) {
    if (IsNamed(name, "glBegin")) {
        InsideBeginEnd = 1;
    } else if (IsNamed(name, "glEnd")) {
        InsideBeginEnd = 0;
    }
    if (InCallback) {
        return;
    }
    const GlBindCallbackFn callback = atomic_load_explicit(&PostCallback, memory_order_relaxed);
    if (callback != NULL) {
        RunCallback(callback, name, entry);
    }
}
