// SPDX-License-Identifier: MIT
// Why a load failed, each reason produced for real: stand-in OpenGL libraries found through
// LD_LIBRARY_PATH (StandIn.*, NoResolver.*, NoLibrary.*), the system's library and EGL with no
// context current (NoContext.*), and resolvers of our own (Resolvers.*, any library). CTest runs
// each suite with its own library path.
#include "glbind/glbind_internal.h"

#include "egl_context.h"
#include "support/fake_context.h" // ResetBinding
#include "support/fake_libgl.h"

#include <gtest/gtest.h>

#include <dlfcn.h> // dlopen, dlsym, dlclose
#include <set>     // std::set
#include <string>  // std::string
#include <thread>  // std::thread
#include <utility> // std::pair

namespace {

// Both system-library entries, each from a clean binding: the explicit one and the detecting one
// must give the same reason.
void ExpectSystemLoadsGive(GlBindReason reason) {
    for (const bool detect : {false, true}) {
        SCOPED_TRACE(detect ? "GlBindLoadDetected" : "GlBindLoad");
        ResetBinding();
        GlBindApi api = GlBindApiES2; // detection of a desktop context rewrites it
        const int result = detect ? GlBindLoadDetected(&api) : GlBindLoad();
        EXPECT_EQ(GlBindLastReason(), reason) << GlBindReasonText(GlBindLastReason());
        EXPECT_EQ(result, reason == GlBindReasonLoaded ? 1 : 0);
        if (detect && reason == GlBindReasonLoaded) {
            EXPECT_EQ(api, GlBindApiGL);
        }
        GlBindCloseLibrary(); // kept open by the no-resolver failure
    }
}

// ---- Stand-in libraries -------------------------------------------------------------------------

const char* const Indexed[] = {"GL_KHR_debug", "GL_ARB_window_pos"};

TEST(StandIn, EachFailureOfTheLibraryStepsHasItsReason) {
    void* library = dlopen("libGL.so.1", RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(library, nullptr) << "run with LD_LIBRARY_PATH at the stand-in library";
    const auto configure =
        reinterpret_cast<FakeLibGLConfigureFn>(dlsym(library, "FakeLibGLConfigure"));
    ASSERT_NE(configure, nullptr) << "libGL.so.1 is not the stand-in library";
    const struct {
        const char* what;
        FakeLibGLConfig config;
        GlBindReason reason;
    } cases[] = {
        {"loads", {"4.6", "4.6", nullptr, 2, Indexed, 0}, GlBindReasonLoaded},
        {"a version below 1.0 still loads",
         {"0.9", "0.9", "GL_KHR_debug", 0, Indexed, 0},
         GlBindReasonLoaded},
        {"resolver and library lack glGetString",
         {"3.3", "3.3", nullptr, 1, Indexed, 1},
         GlBindReasonNoGetString},
        {"version null", {nullptr, "3.3", nullptr, 1, Indexed, 0}, GlBindReasonNoVersion},
        {"second version read null",
         {"3.3", nullptr, "GL_KHR_debug", 0, Indexed, 0},
         GlBindReasonVersionLost},
        {"version text without numbers",
         {"OpenGL four", "OpenGL four", "GL_KHR_debug", 0, Indexed, 0},
         GlBindReasonVersionZero},
        {"version 0.0",
         {"0.0 Mesa", "0.0 Mesa", "GL_KHR_debug", 0, Indexed, 0},
         GlBindReasonVersionZero},
        {"indexed count 0", {"3.3", "3.3", nullptr, 0, Indexed, 0}, GlBindReasonNoExtensionList},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each load reads the version anew: the stand-in's reads restart at every configure.
        configure(&c.config);
        ResetBinding();
        EXPECT_EQ(GlBindLoad(), c.reason == GlBindReasonLoaded ? 1 : 0);
        EXPECT_EQ(GlBindLastReason(), c.reason) << GlBindReasonText(GlBindLastReason());
        configure(&c.config);
        ResetBinding();
        GlBindApi api = GlBindApiES2;
        EXPECT_EQ(GlBindLoadDetected(&api), c.reason == GlBindReasonLoaded ? 1 : 0);
        EXPECT_EQ(GlBindLastReason(), c.reason) << GlBindReasonText(GlBindLastReason());
        // Detected wherever the version was read.
        const bool read = c.reason != GlBindReasonNoGetString && c.reason != GlBindReasonNoVersion;
        EXPECT_EQ(api, read ? GlBindApiGL : GlBindApiES2);
    }
    ResetBinding();
    dlclose(library);
}

TEST(NoResolver, TheLibraryWithoutItsResolver) {
    ExpectSystemLoadsGive(GlBindReasonNoLibraryResolver);
}

TEST(NoLibrary, NeitherNameOpens) {
    ExpectSystemLoadsGive(GlBindReasonNoLibrary);
}

// ---- No current context -------------------------------------------------------------------------

TEST(NoContext, TheSystemLibraryAnswersNoVersion) {
    ExpectSystemLoadsGive(GlBindReasonNoVersion);
}

// EGL's resolver with no context current on this thread, while another thread loads on its own
// context: each thread keeps the reason of its own last load.
TEST(NoContext, ReasonsAreTheCallingThreads) {
    std::string error;
    EglContextPtr context = EglCreateContext(EglKind::ES3, &error);
    ASSERT_NE(context, nullptr) << error;
    ResetBinding();
    GlBindApi api = GlBindApiGL;
    EXPECT_EQ(GlBindLoadDetectedWith(&EglResolve, &api), 0);
    EXPECT_EQ(GlBindLastReason(), GlBindReasonNoVersion);
    EXPECT_EQ(api, GlBindApiGL);
    EXPECT_EQ(GlBindLoadES2With(&EglResolve), 0);
    EXPECT_EQ(GlBindLastReason(), GlBindReasonNoVersion);

    GlBindReason before = GlBindReasonLoaded;
    GlBindReason after = GlBindReasonNone;
    std::thread loader([&] {
        before = GlBindLastReason();
        if (EglMakeCurrent(context.get())) {
            GlBindLoadDetectedWith(&EglResolve, &api);
            after = GlBindLastReason();
            EglMakeCurrent(nullptr);
        }
    });
    loader.join();
    EXPECT_EQ(before, GlBindReasonNone);
    EXPECT_EQ(after, GlBindReasonLoaded) << GlBindReasonText(after);
    EXPECT_EQ(api, GlBindApiES2);
    EXPECT_EQ(GlBindLastReason(), GlBindReasonNoVersion);
    ResetBinding();
}

// ---- Resolvers of our own -----------------------------------------------------------------------

void* AnswerNothing(const char*) {
    return nullptr;
}

TEST(Resolvers, NullAndSilentResolversHaveTheirReasons) {
    GlBindApi api = GlBindApiES1;
    const std::pair<const char*, int (*)(GlBindResolveFn)> entries[] = {
        {"GlBindLoadWith", &GlBindLoadWith},
        {"GlBindLoadES1With", &GlBindLoadES1With},
        {"GlBindLoadES2With", &GlBindLoadES2With},
    };
    for (const auto& [name, entry] : entries) {
        SCOPED_TRACE(name);
        EXPECT_EQ(entry(nullptr), 0);
        EXPECT_EQ(GlBindLastReason(), GlBindReasonNullResolver);
        EXPECT_EQ(entry(&AnswerNothing), 0);
        EXPECT_EQ(GlBindLastReason(), GlBindReasonNoGetString);
    }
    EXPECT_EQ(GlBindLoadDetectedWith(nullptr, &api), 0);
    EXPECT_EQ(GlBindLastReason(), GlBindReasonNullResolver);
    EXPECT_EQ(GlBindLoadDetectedWith(&AnswerNothing, &api), 0);
    EXPECT_EQ(GlBindLastReason(), GlBindReasonNoGetString);
    EXPECT_EQ(api, GlBindApiES1); // no version, so nothing detected
    EXPECT_EQ(GlBindVersion.Major, 0);
    EXPECT_EQ(GlBindEntryPoints.glbind_glGetString, nullptr);
}

TEST(Resolvers, EachReasonHasATextOfItsOwn) {
    std::set<std::string> texts;
    for (int value = GlBindReasonNone; value <= GlBindReasonNoExtensionList; ++value) {
        const std::string text = GlBindReasonText(static_cast<GlBindReason>(value));
        EXPECT_FALSE(text.empty());
        EXPECT_TRUE(texts.insert(text).second) << text;
    }
    EXPECT_EQ(texts.count(GlBindReasonText(static_cast<GlBindReason>(15))), 0u);
}

} // namespace
