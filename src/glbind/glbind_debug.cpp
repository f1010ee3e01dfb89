// SPDX-License-Identifier: MIT
// The diagnostic mode's run-time part: what the wrappers of glbind_debug.h call around every
// command. Only programs built with GLBIND_DEBUG call into it, so only they link this object and
// the provider lists of glbind_debug_generated.cpp.
#include "glbind/glbind_internal.h"

#include <algorithm> // std::lower_bound
#include <atomic>    // std::atomic
#include <cstdio>    // std::fprintf, std::fflush
#include <cstdlib>   // std::abort
#include <cstring>   // std::strcmp

namespace {

// glGetError after a lost context may answer errors for ever; a few more than the distinct
// error codes is enough for any real backlog.
constexpr int MaxErrorsPerCall = 16;

// glGetError between glBegin and glEnd is itself an error (GL_INVALID_OPERATION), so the error
// check waits for glEnd there. Per thread, as the current context is.
thread_local bool InsideBeginEnd = false;

// Atomic because threads with contexts of their own may call commands while another sets them.
std::atomic<GlBindCallbackFn> PreCallback{nullptr};
std::atomic<GlBindCallbackFn> PostCallback{&GlBindReportErrors};

// The table index of name, or GlBindEntryInfoCount when it names no entry. The infos ascend by
// the names' bytes.
std::size_t EntryIndex(const char* name) {
    const GlBindEntryInfo* const end = GlBindEntryInfos + GlBindEntryInfoCount;
    const GlBindEntryInfo* const found = std::lower_bound(
        GlBindEntryInfos, end, name, [](const GlBindEntryInfo& info, const char* key) {
            return std::strcmp(info.Name, key) < 0;
        });
    return found != end && std::strcmp(found->Name, name) == 0
               ? static_cast<std::size_t>(found - GlBindEntryInfos)
               : GlBindEntryInfoCount;
}

const char* ErrorName(GLenum error) {
    for (std::size_t i = 0; i < GlBindErrorNameCount; ++i) {
        if (GlBindErrorNames[i].Value == error) {
            return GlBindErrorNames[i].Name;
        }
    }
    return nullptr;
}

} // namespace

void GlBindSetPreCallback(GlBindCallbackFn callback) {
    PreCallback.store(callback);
}

void GlBindSetPostCallback(GlBindCallbackFn callback) {
    PostCallback.store(callback);
}

void GlBindReportErrors(const char* name, GlBindProc) {
    // Inside glBegin/glEnd only the vertex commands are allowed and the error query is not: an
    // error of a command there (or of glBegin itself) is reported after glEnd.
    if (std::strcmp(name, "glBegin") == 0) {
        InsideBeginEnd = true;
        return;
    }
    if (InsideBeginEnd) {
        if (std::strcmp(name, "glEnd") != 0) {
            return;
        }
        InsideBeginEnd = false;
    }
    // Called through the entry: the name glGetError may be a wrapper, which would check it again.
    const GLBINDPROC_glGetError getError = GlBindEntryPoints.glbind_glGetError;
    if (getError == nullptr) {
        return;
    }
    for (int i = 0; i < MaxErrorsPerCall; ++i) {
        const GLenum error = getError();
        if (error == GL_NO_ERROR) {
            return;
        }
        if (const char* errorName = ErrorName(error)) {
            std::fprintf(stderr, "glbind: %s after %s\n", errorName, name);
        } else {
            std::fprintf(stderr, "glbind: error 0x%04X after %s\n", error, name);
        }
    }
    std::fprintf(stderr, "glbind: still errors after %s; stopped asking after %d\n", name,
                 MaxErrorsPerCall);
}

void GlBindDebugRequire(const char* name, GlBindProc entry) {
    if (entry != nullptr) {
        return;
    }
    const std::size_t index = EntryIndex(name);
    if (index < GlBindEntryInfoCount) {
        std::fprintf(stderr, "glbind: %s is not loaded; it comes with %s\n", name,
                     GlBindEntryProviders[index]);
    } else {
        std::fprintf(stderr, "glbind: %s is not loaded\n", name);
    }
    std::fflush(stderr);
    std::abort();
}

void GlBindDebugBefore(const char* name, GlBindProc entry) {
    GlBindDebugRequire(name, entry);
    if (const GlBindCallbackFn callback = PreCallback.load(std::memory_order_relaxed)) {
        callback(name, entry);
    }
}

void GlBindDebugAfter(const char* name, GlBindProc entry) {
    if (const GlBindCallbackFn callback = PostCallback.load(std::memory_order_relaxed)) {
        callback(name, entry);
    }
}
