// SPDX-License-Identifier: MIT
// The fake context's functions and resolver (see fake_context.h).
#include "support/fake_context.h"

#include <cstring> // std::memset, std::strcmp

// This starts out null in each thread, and the fakes and FakeResolve use it without a check, so a
// thread must point it at a context before it loads anything.
thread_local FakeContext* Fake = nullptr;

namespace {

const GLubyte* FakeGetString(GLenum name) {
    if (name == GL_VERSION) {
        if (Fake->versions.empty()) {
            return nullptr;
        }
        // The counter keeps growing past the end of the script. With two versions, reads 0 and 1
        // take entries 0 and 1, and read 2 gets entry 1 again.
        const std::size_t read = static_cast<std::size_t>(Fake->versionReads++);
        const char* text =
            read < Fake->versions.size() ? Fake->versions[read] : Fake->versions.back();
        return reinterpret_cast<const GLubyte*>(text);
    }
    if (name == GL_EXTENSIONS) {
        // The query is counted even when the scripted answer is null.
        ++Fake->stringQueries;
        return reinterpret_cast<const GLubyte*>(Fake->extensions);
    }
    return nullptr;
}

void FakeGetIntegerv(GLenum name, GLint* value) {
    if (name == GL_NUM_EXTENSIONS) {
        ++Fake->countQueries;
        *value = Fake->numExtensions;
    }
}

// The bound is the number of scripted names, not numExtensions, so a script may announce more
// extensions than it names; the surplus indices answer null.
const GLubyte* FakeGetStringi(GLenum name, GLuint index) {
    if (name != GL_EXTENSIONS || index >= Fake->indexed.size()) {
        return nullptr;
    }
    return reinterpret_cast<const GLubyte*>(Fake->indexed[index]);
}

GLenum FakeGetError() {
    // With one scripted error, the first call returns it and later calls return stuckError. A
    // stuckError other than GL_NO_ERROR therefore never lets a loop that drains errors finish.
    const std::size_t query = static_cast<std::size_t>(Fake->errorQueries++);
    return query < Fake->errors.size() ? Fake->errors[query] : Fake->stuckError;
}

} // namespace

void FakeOtherCommand() {}

void* FakeResolve(const char* name) {
    // Recording comes before the check for missing names, so names answered with null appear in
    // lookups too.
    if (Fake->recordLookups) {
        Fake->lookups.emplace_back(name);
    }
    if (Fake->missing.count(name) != 0) {
        return nullptr;
    }
    if (std::strcmp(name, "glGetString") == 0) {
        return reinterpret_cast<void*>(&FakeGetString);
    }
    if (std::strcmp(name, "glGetIntegerv") == 0) {
        return reinterpret_cast<void*>(&FakeGetIntegerv);
    }
    if (std::strcmp(name, "glGetStringi") == 0) {
        return reinterpret_cast<void*>(&FakeGetStringi);
    }
    if (std::strcmp(name, "glGetError") == 0) {
        return reinterpret_cast<void*>(&FakeGetError);
    }
    return reinterpret_cast<void*>(&FakeOtherCommand);
}

void ResetBinding() {
    std::memset(&GlBindEntryPoints, 0, sizeof GlBindEntryPoints);
    for (const GlBindApiInfo& api : GlBindApis) {
        // The tables hold pointers to the flags, so clearing goes through them and leaves the
        // tables themselves unchanged.
        for (std::size_t i = 0; i < api.FeatureCount; ++i) {
            *api.Features[i].Flag = 0;
        }
    }
    for (std::size_t i = 0; i < GlBindAllExtensionCount; ++i) {
        *GlBindAllExtensions[i].Flag = 0;
    }
    GlBindReleaseExtensions();
    GlBindVersion = GlBindVersionInfo{0, 0};
    GlBindQueryMajor = 0;
    GlBindExtensionString = nullptr;
    GlBindExtensionCount = 0;
    GlBindLastApiMask = 0;
    GlBindLoadOutcome = GlBindReasonNone;
}

int LoadThroughFake(GlBindApi api) {
    switch (api) {
    case GlBindApiGL:
        return GlBindLoadWith(&FakeResolve);
    case GlBindApiES1:
        return GlBindLoadES1With(&FakeResolve);
    case GlBindApiES2:
        return GlBindLoadES2With(&FakeResolve);
    }
    // Reached for a value outside the three cases; no load has run then.
    return -1;
}
