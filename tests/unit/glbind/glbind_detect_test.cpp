// SPDX-License-Identifier: MIT
// Which API is current: the detecting entries on real contexts of every kind (EGL on Mesa's
// surfaceless platform, no X server) name the context's API, and leave the binding exactly as the
// explicit entry of that API does, through eglGetProcAddress and through the system library.
// CTest runs the ES 2 case again on a real ES 2.0 context (MESA_GLES_VERSION_OVERRIDE=2.0).
#include "glbind/glbind_context.h"
#include "glbind/glbind_internal.h"

#include "egl_context.h"
#include "support/egl_kind_cases.h"
#include "support/fake_context.h" // ResetBinding

#include <gtest/gtest.h>

#include <cstdlib> // std::getenv
#include <cstring> // std::memcpy
#include <dlfcn.h> // dlopen, dlsym
#include <memory>  // std::unique_ptr
#include <string>  // std::string
#include <vector>  // std::vector

namespace {

TEST(Detect, VersionTextsNameTheirApi) {
    const struct {
        const char* text;
        GlBindApi api;
    } cases[] = {
        {"4.5 (Compatibility Profile) Mesa 22.3.6", GlBindApiGL},
        {"2.1 Mesa 22.3.6", GlBindApiGL},
        {"OpenGL ES-CM 1.1 Mesa 22.3.6", GlBindApiES1},
        {"OpenGL ES-CL 1.0", GlBindApiES1},
        {"OpenGL ES 3.2 Mesa 22.3.6", GlBindApiES2},
        {"OpenGL ES 2.0", GlBindApiES2},
        {"OpenGL ES 1.1", GlBindApiES1},   // ES 1 without its profile's name
        {"OpenGL ES-XX 3.0", GlBindApiGL}, // no prefix the loads skip
        {"", GlBindApiGL},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GlBindApiOfVersion(c.text), c.api) << '"' << c.text << '"';
    }
}

// Everything a load writes that a program reads: the table, every flag, the version.
struct State {
    std::vector<GlBindProc> entries;
    std::vector<int> flags;
    GlBindVersionInfo version{};
    int queryMajor = 0;
};

State Snapshot() {
    State state;
    for (std::size_t i = 0; i < GlBindEntryInfoCount; ++i) {
        GlBindProc entry = nullptr;
        std::memcpy(&entry,
                    reinterpret_cast<const char*>(&GlBindEntryPoints) + GlBindEntryInfos[i].Offset,
                    sizeof entry);
        state.entries.push_back(entry);
    }
    for (const GlBindApiInfo& api : GlBindApis) {
        for (std::size_t i = 0; i < api.FeatureCount; ++i) {
            state.flags.push_back(*api.Features[i].Flag);
        }
    }
    for (std::size_t i = 0; i < GlBindAllExtensionCount; ++i) {
        state.flags.push_back(*GlBindAllExtensions[i].Flag);
    }
    state.version = GlBindVersion;
    state.queryMajor = GlBindQueryMajor;
    return state;
}

// "" when both loads left the same state, else the first difference.
std::string Difference(const State& a, const State& b) {
    for (std::size_t i = 0; i < a.entries.size(); ++i) {
        if (a.entries[i] != b.entries[i]) {
            return std::string("entry ") + GlBindEntryInfos[i].Name;
        }
    }
    if (a.flags != b.flags) {
        return "flags";
    }
    if (a.version.Major != b.version.Major || a.version.Minor != b.version.Minor ||
        a.queryMajor != b.queryMajor) {
        return "version";
    }
    return "";
}

// The system library's lookup, as GlBindLoad makes it, for the explicit ES entries.
void* Library = nullptr;
GlBindLibraryResolverFn LibraryResolver = nullptr;

void* LibraryLookup(const char* name) {
    const GlBindProc proc = LibraryResolver(reinterpret_cast<const GLubyte*>(name));
    return proc != nullptr ? reinterpret_cast<void*>(proc) : dlsym(Library, name);
}

int ExplicitThroughLibrary(GlBindApi api) {
    switch (api) {
    case GlBindApiGL:
        return GlBindLoad();
    case GlBindApiES1:
        return GlBindLoadES1With(&LibraryLookup);
    case GlBindApiES2:
        return GlBindLoadES2With(&LibraryLookup);
    }
    return 0;
}

class DetectOn : public ::testing::TestWithParam<EglKindCase> {
  protected:
    void SetUp() override {
        std::string error;
        context = EglCreateContext(GetParam().kind, &error);
        ASSERT_NE(context, nullptr) << error;
        ASSERT_TRUE(EglMakeCurrent(context.get()));
        Library = dlopen("libGL.so.1", RTLD_NOW | RTLD_GLOBAL);
        ASSERT_NE(Library, nullptr);
        LibraryResolver =
            reinterpret_cast<GlBindLibraryResolverFn>(dlsym(Library, "glXGetProcAddressARB"));
        ASSERT_NE(LibraryResolver, nullptr);
    }
    void TearDown() override {
        EglMakeCurrent(nullptr);
        ResetBinding();
    }
    EglContextPtr context;
};

TEST_P(DetectOn, NamesTheApiAndLoadsAsItsEntry) {
    const GlBindApi expected = GetParam().api;
    ResetBinding();
    ASSERT_EQ(EglLoadBinding(expected), 1);
    const State explicitLoad = Snapshot();
    if (const char* forced = std::getenv("MESA_GLES_VERSION_OVERRIDE");
        forced && expected == GlBindApiES2) {
        EXPECT_EQ(std::to_string(GlBindVersion.Major) + "." + std::to_string(GlBindVersion.Minor),
                  forced);
    }

    ResetBinding();
    GlBindApi found = expected == GlBindApiGL ? GlBindApiES2 : GlBindApiGL;
    EXPECT_EQ(GlBindLoadDetectedWith(&EglResolve, &found), 1);
    EXPECT_EQ(GlBindLastReason(), GlBindReasonLoaded);
    EXPECT_EQ(found, expected);
    EXPECT_EQ(Difference(explicitLoad, Snapshot()), "");

    // The same through the system library's resolver.
    ResetBinding();
    ASSERT_EQ(ExplicitThroughLibrary(expected), 1);
    const State explicitLibraryLoad = Snapshot();
    ResetBinding();
    found = expected == GlBindApiGL ? GlBindApiES2 : GlBindApiGL;
    EXPECT_EQ(GlBindLoadDetected(&found), 1);
    EXPECT_EQ(found, expected);
    EXPECT_EQ(Difference(explicitLibraryLoad, Snapshot()), "");
    EXPECT_EQ(GlBindLibrary, nullptr);

    // A call through what the detected load filled.
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    GLfloat color[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, color);
    EXPECT_FLOAT_EQ(color[2], 0.75f);
}

// The explicit record fill of api, through resolve or (null) the system library.
int FillExplicit(GlBindContext* record, GlBindApi api, GlBindResolveFn resolve) {
    switch (api) {
    case GlBindApiGL:
        return resolve != nullptr ? GlBindContextLoadWith(record, resolve)
                                  : GlBindContextLoad(record);
    case GlBindApiES1:
        return GlBindContextLoadES1With(record, resolve != nullptr ? resolve : &LibraryLookup);
    case GlBindApiES2:
        return GlBindContextLoadES2With(record, resolve != nullptr ? resolve : &LibraryLookup);
    }
    return 0;
}

// "" when both records hold the same binding, else the first difference.
std::string RecordDifference(const GlBindContext& a, const GlBindContext& b) {
    for (std::size_t i = 0; i < GLBIND_ENTRY_COUNT; ++i) {
        if (a.Entries[i] != b.Entries[i]) {
            return std::string("entry ") + GlBindEntryInfos[i].Name;
        }
    }
    if (std::memcmp(a.Flags, b.Flags, sizeof a.Flags) != 0) {
        return "flags";
    }
    if (a.Version.Major != b.Version.Major || a.Version.Minor != b.Version.Minor ||
        a.QueryMajor != b.QueryMajor || a.Api != b.Api || a.Reason != b.Reason) {
        return "version, API or reason";
    }
    return "";
}

// A record's detection, through EGL's resolver and the system library's: the API, the record
// the explicit fill of that API makes, and no process-wide state or reason written.
TEST_P(DetectOn, RecordNamesTheApiAndFillsAsItsEntry) {
    const GlBindApi expected = GetParam().api;
    ResetBinding();
    EXPECT_EQ(GlBindLoadWith(nullptr), 0); // a thread's reason no fill here gives
    const State untouched = Snapshot();
    for (const GlBindResolveFn resolve : {&EglResolve, static_cast<GlBindResolveFn>(nullptr)}) {
        SCOPED_TRACE(resolve != nullptr ? "eglGetProcAddress" : "system library");
        std::unique_ptr<GlBindContext> explicitFill{new GlBindContext()};
        ASSERT_EQ(FillExplicit(explicitFill.get(), expected, resolve), 1);
        std::unique_ptr<GlBindContext> detected{new GlBindContext()};
        GlBindApi found = expected == GlBindApiGL ? GlBindApiES2 : GlBindApiGL;
        EXPECT_EQ(resolve != nullptr
                      ? GlBindContextLoadDetectedWith(detected.get(), resolve, &found)
                      : GlBindContextLoadDetected(detected.get(), &found),
                  1);
        EXPECT_EQ(found, expected);
        EXPECT_EQ(detected->Reason, GlBindReasonLoaded);
        EXPECT_EQ(RecordDifference(*explicitFill, *detected), "");
        EXPECT_EQ(Difference(untouched, Snapshot()), "") << "the fill wrote process-wide state";
        EXPECT_EQ(GlBindLastReason(), GlBindReasonNullResolver);
        EXPECT_EQ(GlBindLastApiMask, 1u << GlBindApiGL);

        // A call through the detected record.
        GLBIND_CTX(detected.get(), glClearColor)(0.25f, 0.5f, 0.75f, 1.0f);
        GLfloat color[4] = {};
        GLBIND_CTX(detected.get(), glGetFloatv)(GL_COLOR_CLEAR_VALUE, color);
        EXPECT_FLOAT_EQ(color[2], 0.75f);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, DetectOn, ::testing::ValuesIn(EglKindCases()), &EglKindCaseName);

} // namespace
