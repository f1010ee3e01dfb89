// SPDX-License-Identifier: MIT
// Why a load failed, each reason produced for real: stand-in OpenGL libraries found through
// LD_LIBRARY_PATH (StandIn.*, NoResolver.*, NoLibrary.*), the system's library and EGL with no
// context current (NoContext.*), and resolvers of our own (Resolvers.*, any library). CTest runs
// each suite with its own library path.
#include "glbind/glbind_context.h"
#include "glbind/glbind_internal.h"

#include "egl_context.h"
#include "support/fake_context.h" // ResetBinding
#include "support/fake_libgl.h"

#include <gtest/gtest.h>

#include <dlfcn.h> // dlopen, dlsym, dlclose
#include <memory>  // std::unique_ptr
#include <set>     // std::set
#include <string>  // std::string
#include <thread>  // std::thread
#include <utility> // std::pair
#include <vector>  // std::vector

namespace {

// The system library's entries: the process-wide ones and the record fills, explicit and
// detecting.
const char* const SystemEntries[] = {"GlBindLoad", "GlBindLoadDetected", "GlBindContextLoad",
                                     "GlBindContextLoadDetected"};

struct Outcome {
    int result;
    GlBindReason reason;
};

// Runs SystemEntries[entry] from a clean binding; the process-wide reason or the record's. Before
// a record fill the thread's reason is set to one no system entry gives, which the fill must keep.
Outcome RunSystemEntry(int entry, GlBindApi* api) {
    ResetBinding();
    if (entry == 0 || entry == 1) {
        const int result = entry == 1 ? GlBindLoadDetected(api) : GlBindLoad();
        return {result, GlBindLastReason()};
    }
    EXPECT_EQ(GlBindLoadWith(nullptr), 0);
    std::unique_ptr<GlBindContext> record{new GlBindContext()};
    const int result =
        entry == 3 ? GlBindContextLoadDetected(record.get(), api) : GlBindContextLoad(record.get());
    EXPECT_EQ(GlBindLastReason(), GlBindReasonNullResolver) << "the fill wrote the thread's reason";
    return {result, record->Reason};
}

// Every system-library entry must give the same reason.
void ExpectSystemLoadsGive(GlBindReason reason) {
    for (int entry = 0; entry < 4; ++entry) {
        SCOPED_TRACE(SystemEntries[entry]);
        GlBindApi api = GlBindApiES2; // detection of a desktop context rewrites it
        const Outcome outcome = RunSystemEntry(entry, &api);
        EXPECT_EQ(outcome.reason, reason) << GlBindReasonText(outcome.reason);
        EXPECT_EQ(outcome.result, reason == GlBindReasonLoaded ? 1 : 0);
        if (entry % 2 == 1 && reason == GlBindReasonLoaded) {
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
        for (int entry = 0; entry < 4; ++entry) {
            SCOPED_TRACE(SystemEntries[entry]);
            // Each load reads the version anew: the stand-in's reads restart at every configure.
            configure(&c.config);
            GlBindApi api = GlBindApiES2;
            const Outcome outcome = RunSystemEntry(entry, &api);
            EXPECT_EQ(outcome.result, c.reason == GlBindReasonLoaded ? 1 : 0);
            EXPECT_EQ(outcome.reason, c.reason) << GlBindReasonText(outcome.reason);
            // Detected wherever the version was read.
            const bool read =
                c.reason != GlBindReasonNoGetString && c.reason != GlBindReasonNoVersion;
            EXPECT_EQ(api, entry % 2 == 1 && read ? GlBindApiGL : GlBindApiES2);
        }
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

// The record fills through resolvers, the fake context among them: each record keeps the reason
// of its own last fill, and the thread's reason stays that of its last process-wide load.
int FillDetectedFromES1(GlBindContext* record, GlBindResolveFn resolve) {
    GlBindApi api = GlBindApiES1;
    const int result = GlBindContextLoadDetectedWith(record, resolve, &api);
    // Every version below is a desktop one: the API changes exactly when a version was read.
    const bool read = record->Reason != GlBindReasonNullResolver &&
                      record->Reason != GlBindReasonNoGetString &&
                      record->Reason != GlBindReasonNoVersion;
    EXPECT_EQ(api, read ? GlBindApiGL : GlBindApiES1);
    return result;
}

TEST(Resolvers, RecordsKeepTheReasonOfTheirOwnFill) {
    const std::pair<const char*, int (*)(GlBindContext*, GlBindResolveFn)> fills[] = {
        {"GlBindContextLoadWith", &GlBindContextLoadWith},
        {"GlBindContextLoadES1With", &GlBindContextLoadES1With},
        {"GlBindContextLoadES2With", &GlBindContextLoadES2With},
        {"GlBindContextLoadDetectedWith", &FillDetectedFromES1},
    };
    const struct {
        const char* what;
        std::vector<const char*> versions;
        GlBindResolveFn resolve;
        GlBindReason reason;
    } cases[] = {
        {"null resolver", {"2.1"}, nullptr, GlBindReasonNullResolver},
        {"resolver answering null", {"2.1"}, &AnswerNothing, GlBindReasonNoGetString},
        {"no version", {nullptr}, &FakeResolve, GlBindReasonNoVersion},
        {"second read null", {"2.1", nullptr}, &FakeResolve, GlBindReasonVersionLost},
        {"odd version text", {"OpenGL four"}, &FakeResolve, GlBindReasonVersionZero},
        {"loads", {"2.1"}, &FakeResolve, GlBindReasonLoaded},
    };
    FakeContext fake;
    Fake = &fake;
    std::unique_ptr<GlBindContext> record{new GlBindContext()};
    std::unique_ptr<GlBindContext> other{new GlBindContext()};
    EXPECT_EQ(record->Reason, GlBindReasonNone);
    for (const auto& [name, fill] : fills) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(name) + ": " + c.what);
            ResetBinding();
            // A thread's reason the fill does not give, and another record's.
            const bool nullFill = c.reason == GlBindReasonNullResolver;
            EXPECT_EQ(GlBindLoadWith(nullFill ? &AnswerNothing : nullptr), 0);
            const GlBindReason thread = GlBindLastReason();
            EXPECT_EQ(GlBindContextLoadWith(other.get(), nullFill ? &AnswerNothing : nullptr), 0);
            fake.versions = c.versions;
            fake.versionReads = 0;
            record->Version = GlBindVersionInfo{4, 5};
            EXPECT_EQ(fill(record.get(), c.resolve), c.reason == GlBindReasonLoaded ? 1 : 0);
            EXPECT_EQ(record->Reason, c.reason) << GlBindReasonText(record->Reason);
            EXPECT_EQ(record->Version.Major, c.reason == GlBindReasonLoaded ? 2 : 0);
            EXPECT_EQ(GlBindLastReason(), thread) << "the fill wrote the thread's reason";
            EXPECT_EQ(other->Reason, thread) << "the fill wrote another record";
            EXPECT_EQ(GlBindVersion.Major, 0);
            EXPECT_EQ(GlBindEntryPoints.glbind_glGetString, nullptr);
        }
    }
    Fake = nullptr;
    ResetBinding();
}

TEST(Resolvers, EachReasonHasATextOfItsOwn) {
    std::set<std::string> texts;
    for (int value = GlBindReasonNone; value <= GlBindReasonNoExtensionString; ++value) {
        const std::string text = GlBindReasonText(static_cast<GlBindReason>(value));
        EXPECT_FALSE(text.empty());
        EXPECT_TRUE(texts.insert(text).second) << text;
    }
    EXPECT_EQ(texts.count(GlBindReasonText(static_cast<GlBindReason>(15))), 0u);
}

} // namespace
