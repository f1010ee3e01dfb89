// SPDX-License-Identifier: MIT
// A fake OpenGL context for the binding's tests: a resolver that records every name it is asked
// for, and glGetString, glGetIntegerv, glGetStringi and glGetError answering from a script. No
// GL is used.
#pragma once

#include "glbind/glbind_internal.h"

#include <set>    // std::set
#include <string> // std::string
#include <vector> // std::vector

struct FakeContext {
    // Answers of glGetString(GL_VERSION), read by read; past the end the last one repeats.
    std::vector<const char*> versions;
    const char* extensions = nullptr; // glGetString(GL_EXTENSIONS)
    int numExtensions = 0;            // glGetIntegerv(GL_NUM_EXTENSIONS)
    std::vector<const char*> indexed; // glGetStringi(GL_EXTENSIONS, i)
    std::vector<GLenum> errors;       // glGetError, one per call; then stuckError for ever
    GLenum stuckError = GL_NO_ERROR;
    std::set<std::string> missing;    // names the resolver answers null for
    std::vector<std::string> lookups; // every name the resolver was asked for
    bool recordLookups = true;        // off where only speed matters (fuzzing)
    int versionReads = 0;
    int stringQueries = 0; // glGetString(GL_EXTENSIONS) calls
    int countQueries = 0;  // glGetIntegerv(GL_NUM_EXTENSIONS) calls
    int errorQueries = 0;  // glGetError calls
};

// The context that the fake functions answer from; the fixture owns it. One per thread, so that
// threads loading at the same time each answer from their own script.
extern thread_local FakeContext* Fake;

// What the resolver answers for commands that have no scripted fake.
void FakeOtherCommand();

// The resolver handed to the binding's entries.
void* FakeResolve(const char* name);

// The entry of api (GlBindLoadWith, GlBindLoadES1With or GlBindLoadES2With)
// run through FakeResolve; its result.
int LoadThroughFake(GlBindApi api);

// Puts every flag, entry and piece of binding state back to zero or null.
void ResetBinding();
