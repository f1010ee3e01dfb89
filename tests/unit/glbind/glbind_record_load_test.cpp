// SPDX-License-Identifier: MIT
// GlBindContextLoad against the stand-ins for the OpenGL library, each found through
// LD_LIBRARY_PATH (the suites run one at a time, beside glbind_load_test.cpp's): the record gets
// what GlBindLoad gets, the process-wide state stays as it was, and the library's reference is
// given back on every path.
#include "glbind/glbind_context.h"

#include "glbind/glbind_internal.h"
#include "support/fake_context.h" // ResetBinding
#include "support/fake_libgl.h"

#include <gtest/gtest.h>

#include <cstring> // std::memcmp
#include <dlfcn.h> // dlopen, dlsym, dlclose
#include <memory>  // std::unique_ptr

namespace {

const char* const Indexed[] = {"GL_KHR_debug", "GL_ARB_window_pos"};

bool TableIsNull() {
    static const unsigned char zero[sizeof(GlBindEntryPoints)] = {};
    return std::memcmp(&GlBindEntryPoints, zero, sizeof zero) == 0;
}

// Whether the library is still loaded once the test has given back its own reference. The
// sanitizer runs preload a dlclose that unloads nothing; there the question has no answer, and
// the library counts as unloaded.
bool StillLoaded() {
    void* probe = dlopen(PROBE_LIBRARY, RTLD_NOW);
    if (probe == nullptr) {
        return false;
    }
    dlclose(probe);
    probe = dlopen(PROBE_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    if (probe != nullptr) {
        dlclose(probe);
        return false;
    }
    void* handle = dlopen("libGL.so.1", RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) {
        dlclose(handle);
    }
    return handle != nullptr;
}

TEST(FakeLibraryRecord, GetsWhatGlBindLoadGetsAndLeavesTheTableAlone) {
    ResetBinding();
    GlBindResolver = nullptr;
    void* library = dlopen("libGL.so.1", RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(library, nullptr) << "run with LD_LIBRARY_PATH at the stand-in library";
    const auto configure =
        reinterpret_cast<FakeLibGLConfigureFn>(dlsym(library, "FakeLibGLConfigure"));
    ASSERT_NE(configure, nullptr);
    const FakeLibGLConfig config{"4.6", "4.6", nullptr, 2, Indexed, 0};
    configure(&config);

    std::unique_ptr<GlBindContext> record{new GlBindContext()};
    ASSERT_EQ(GlBindContextLoad(record.get()), 1);
    EXPECT_TRUE(TableIsNull());
    EXPECT_EQ(GlBindLibrary, nullptr);
    EXPECT_EQ(GlBindResolver, nullptr);
    EXPECT_EQ(GlBindVersion.Major, 0);
    EXPECT_EQ(record->Version.Major, 4);
    EXPECT_EQ(GLBIND_CTX_HAS(record.get(), GL_ARB_window_pos), 1);
    // The resolver does not know glClear; the library's own symbol is the answer.
    EXPECT_EQ(reinterpret_cast<void*>(record->Entries[GLBIND_INDEX_glClear]),
              dlsym(library, "glClear"));

    ASSERT_EQ(GlBindLoad(), 1);
    EXPECT_EQ(std::memcmp(record->Entries, &GlBindEntryPoints, sizeof record->Entries), 0);
    for (std::size_t i = 0; i < GlBindFlagCount; ++i) {
        EXPECT_EQ(record->Flags[i], *GlBindFlagAddresses[i]) << "flag " << i;
    }
    ResetBinding();
    dlclose(library);
    EXPECT_FALSE(StillLoaded()) << "the record's load kept a reference to the library";
}

// Without glXGetProcAddressARB, or without a library: 0, the record untouched, no handle kept.
TEST(NoResolverRecord, ReturnsZeroAndKeepsNoHandle) {
    ResetBinding();
    std::unique_ptr<GlBindContext> record{new GlBindContext()};
    record->Version = GlBindVersionInfo{7, 7};
    EXPECT_EQ(GlBindContextLoad(record.get()), 0);
    EXPECT_EQ(record->Version.Major, 7);
    EXPECT_EQ(record->Entries[GLBIND_INDEX_glGetString], nullptr);
    EXPECT_EQ(GlBindLibrary, nullptr);
    EXPECT_FALSE(StillLoaded());
}

TEST(NoLibraryRecord, ReturnsZero) {
    ResetBinding();
    std::unique_ptr<GlBindContext> record{new GlBindContext()};
    EXPECT_EQ(GlBindContextLoad(record.get()), 0);
    EXPECT_EQ(record->Api, 0u);
    EXPECT_TRUE(TableIsNull());
}

} // namespace
