// SPDX-License-Identifier: MIT
// GlBindLoad's library steps against stand-in libraries found through LD_LIBRARY_PATH: a
// library with a resolver (FakeLibrary.*), one without (NoResolver.*) and a folder whose
// libGL.so.1 and libGL.so do not load (NoLibrary.*). CTest runs each suite in its folder.
#include "glbind/glbind_internal.h"

#include "support/fake_context.h"
#include "support/fake_libgl.h"

#include <gtest/gtest.h>

#include <dlfcn.h> // dlopen, dlsym, dlclose

namespace {

const char* const Indexed[] = {"GL_KHR_debug", "GL_ARB_window_pos"};

class FakeLibrary : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetBinding();
        GlBindResolver = nullptr;
        library = dlopen("libGL.so.1", RTLD_NOW | RTLD_GLOBAL);
        ASSERT_NE(library, nullptr) << "run with LD_LIBRARY_PATH at the stand-in library";
        configure = reinterpret_cast<FakeLibGLConfigureFn>(dlsym(library, "FakeLibGLConfigure"));
        ASSERT_NE(configure, nullptr) << "libGL.so.1 is not the stand-in library";
    }
    void TearDown() override {
        ResetBinding();
        ASSERT_EQ(GlBindLibrary, nullptr);
        dlclose(library);
        // GlBindLoad gave back its own reference: ours was the last one. (The sanitizer runs
        // preload a dlclose that unloads nothing; there the check cannot be made.)
        if (DlcloseUnloads()) {
            EXPECT_EQ(dlopen("libGL.so.1", RTLD_NOW | RTLD_NOLOAD), nullptr);
        }
    }
    static bool DlcloseUnloads() {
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
        return true;
    }
    void* Symbol(const char* name) const { return dlsym(library, name); }

    void* library = nullptr;
    FakeLibGLConfigureFn configure = nullptr;
};

TEST_F(FakeLibrary, LoadsThroughTheResolverAndTheLibraryAndCloses) {
    const FakeLibGLConfig config{
        "4.6 (Compatibility Profile)", "4.6 (Compatibility Profile)", nullptr, 2, Indexed, 0};
    configure(&config);
    EXPECT_EQ(GlBindLoad(), 1);
    EXPECT_EQ(GlBindLibrary, nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(GlBindResolver), Symbol("glXGetProcAddressARB"));
    EXPECT_EQ(GlBindVersion.Major, 4);
    EXPECT_EQ(GlBindVersion.Minor, 6);
    EXPECT_EQ(GLBIND_GL_VERSION_4_6, 1);
    EXPECT_EQ(GLBIND_GL_ARB_window_pos, 1);
    EXPECT_NE(GlBindEntryPoints.glbind_glWindowPos2iARB, nullptr);
    // The resolver does not know glClear; the library's own symbol is the answer.
    EXPECT_EQ(reinterpret_cast<void*>(GlBindEntryPoints.glbind_glClear), Symbol("glClear"));
    // After the load the library has no handle of ours, and lookups find nothing.
    EXPECT_EQ(GlBindDefaultLookup("glClear"), nullptr);
}

struct FailureCase {
    const char* what;
    FakeLibGLConfig config;
    bool glGetStringFound;
    int version; // expected GlBindVersion.Major
};

TEST_F(FakeLibrary, FailuresReturnZeroAndCloseTheLibrary) {
    const FailureCase cases[] = {
        {"no glGetString anywhere", {"3.3", "3.3", nullptr, 1, Indexed, 1}, false, 0},
        {"version read null", {nullptr, "3.3", nullptr, 1, Indexed, 0}, true, 0},
        {"second version read null", {"3.3", nullptr, "GL_KHR_debug", 0, Indexed, 0}, true, 0},
        {"indexed count 0", {"3.3", "3.3", nullptr, 0, Indexed, 0}, true, 3},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        ResetBinding();
        configure(&c.config);
        GLBIND_GL_KHR_debug = 1; // an earlier value the failures must keep

        EXPECT_EQ(GlBindLoad(), 0);
        EXPECT_EQ(GlBindLibrary, nullptr);
        EXPECT_NE(GlBindResolver, nullptr); // kept after the library is closed
        EXPECT_EQ(GlBindVersion.Major, c.version);
        EXPECT_EQ(GlBindEntryPoints.glbind_glGetString != nullptr, c.glGetStringFound);
        EXPECT_EQ(GLBIND_GL_KHR_debug, 1);
        EXPECT_EQ(GLBIND_GL_ARB_window_pos, 0);
        EXPECT_EQ(GlBindEntryPoints.glbind_glWindowPos2iARB, nullptr);
    }
    // The count-0 case had loaded its features before discovery failed.
    EXPECT_NE(GlBindEntryPoints.glbind_glGetStringi, nullptr);
}

// A library without glXGetProcAddressARB: 0, and the handle is kept.
TEST(NoResolver, ReturnsZeroAndKeepsTheLibraryOpen) {
    ResetBinding();
    GlBindVersion = GlBindVersionInfo{7, 7};
    EXPECT_EQ(GlBindLoad(), 0);
    ASSERT_NE(GlBindLibrary, nullptr);
    EXPECT_NE(dlsym(GlBindLibrary, "FakeLibGLConfigure"), nullptr);
    EXPECT_EQ(GlBindResolver, nullptr);
    EXPECT_EQ(GlBindVersion.Major, 7);
    EXPECT_EQ(GlBindEntryPoints.glbind_glGetString, nullptr);
    // With no resolver the lookup falls back on the library's symbols.
    EXPECT_EQ(GlBindDefaultLookup("glClear"), dlsym(GlBindLibrary, "glClear"));
    GlBindCloseLibrary();
    EXPECT_EQ(GlBindLibrary, nullptr);
}

// Neither libGL.so.1 nor libGL.so loads: 0 and nothing touched.
TEST(NoLibrary, ReturnsZeroAndChangesNothing) {
    ResetBinding();
    GlBindVersion = GlBindVersionInfo{7, 7};
    GlBindResolver = reinterpret_cast<GlBindLibraryResolverFn>(&FakeOtherCommand);
    EXPECT_EQ(GlBindLoad(), 0);
    EXPECT_EQ(GlBindLibrary, nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(GlBindResolver), reinterpret_cast<void*>(&FakeOtherCommand));
    EXPECT_EQ(GlBindVersion.Major, 7);
    EXPECT_EQ(GlBindEntryPoints.glbind_glGetString, nullptr);
    GlBindResolver = nullptr;
}

} // namespace
