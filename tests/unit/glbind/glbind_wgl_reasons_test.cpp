// SPDX-License-Identifier: MIT
// Why a load failed on Windows, each reason produced for real: stand-in opengl32.dll files that
// the test loads first, so that the loader finds them among the process's modules (StandIn.*,
// NoResolver.*; Wine's opengl32=n), opengl32.dll disabled (NoLibrary.*; opengl32=d), the system's
// opengl32.dll with no context current (NoContext.*), and a stand-in planted where a plain
// LoadLibrary would find it first (Planted.*; opengl32=n,b). CTest runs each suite with its own
// overrides. The program imports no OpenGL library of its own.
#include "glbind/glbind_context.h"
#include "glbind/glbind_internal.h"

#include "support/fake_context.h" // ResetBinding
#include "support/fake_libgl.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring> // std::memcpy, std::strstr
#include <memory>  // std::unique_ptr
#include <string>  // std::string

namespace {

// The folder of a stand-in, beside this program.
std::string StandInFolder(const char* name) {
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    return folder.substr(0, folder.find_last_of('\\') + 1) + name;
}

// Loads stand-in folder\opengl32.dll: the module, or null.
HMODULE LoadStandIn(const char* folder) {
    return LoadLibraryA((StandInFolder(folder) + "\\opengl32.dll").c_str());
}

// The system library's entries and the shipped resolver's: the process-wide ones and the record
// fills, explicit and detecting.
const char* const Entries[] = {"GlBindLoad",
                               "GlBindLoadDetected",
                               "GlBindContextLoad",
                               "GlBindContextLoadDetected",
                               "GlBindLoadWithProc(GlBindWglResolve)",
                               "GlBindContextLoadWithProc(GlBindWglResolve)"};
constexpr int SystemEntryCount = 4;

struct Outcome {
    int result;
    GlBindReason reason;
};

// Runs Entries[entry] from a clean binding; the process-wide reason or the record's.
Outcome RunEntry(int entry, GlBindApi* api) {
    ResetBinding();
    switch (entry) {
    case 0:
        return {GlBindLoad(), GlBindLastReason()};
    case 1:
        return {GlBindLoadDetected(api), GlBindLastReason()};
    case 4:
        return {GlBindLoadWithProc(GlBindWglResolve), GlBindLastReason()};
    default:
        break;
    }
    std::unique_ptr<GlBindContext> record{new GlBindContext()};
    const int result = entry == 3   ? GlBindContextLoadDetected(record.get(), api)
                       : entry == 5 ? GlBindContextLoadWithProc(record.get(), GlBindWglResolve)
                                    : GlBindContextLoad(record.get());
    return {result, record->Reason};
}

// Every system-library entry must give the same reason, with the Windows text that names what
// is missing.
void ExpectSystemLoadsGive(GlBindReason reason, const char* textNames) {
    EXPECT_NE(std::strstr(GlBindReasonText(reason), textNames), nullptr)
        << GlBindReasonText(reason);
    for (int entry = 0; entry < SystemEntryCount; ++entry) {
        SCOPED_TRACE(Entries[entry]);
        GlBindApi api = GlBindApiES2;
        const Outcome outcome = RunEntry(entry, &api);
        EXPECT_EQ(outcome.reason, reason) << GlBindReasonText(outcome.reason);
        EXPECT_EQ(outcome.result, 0);
        EXPECT_EQ(api, GlBindApiES2);
        GlBindCloseLibrary(); // kept open by the no-resolver failure
    }
}

// No table entry holds one of the values that mean "not found".
void ExpectNoNotFoundValues(const void* entries, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        std::intptr_t value = 0;
        std::memcpy(&value, static_cast<const char*>(entries) + i * sizeof(GlBindProc),
                    sizeof value);
        EXPECT_TRUE(value == 0 || value > 3) << GlBindEntryInfos[i].Name << " holds " << value;
    }
}

// ---- Stand-in libraries -------------------------------------------------------------------------

const char* const Indexed[] = {"GL_KHR_debug", "GL_ARB_window_pos"};

class StandIn : public ::testing::Test {
  protected:
    void SetUp() override {
        library = LoadStandIn("fakegl32");
        ASSERT_NE(library, nullptr) << "no stand-in beside the program, or run without opengl32=n";
        ASSERT_EQ(GetModuleHandleA("opengl32.dll"), library) << "the stand-in is not opengl32.dll";
        configure = reinterpret_cast<FakeLibGLConfigureFn>(
            reinterpret_cast<void (*)(void)>(GetProcAddress(library, "FakeLibGLConfigure")));
        ASSERT_NE(configure, nullptr) << "opengl32.dll is not the stand-in library";
    }
    void TearDown() override {
        ResetBinding();
        if (library != nullptr) {
            FreeLibrary(library);
        }
    }
    HMODULE library = nullptr;
    FakeLibGLConfigureFn configure = nullptr;
};

TEST_F(StandIn, EachFailureOfTheLibraryStepsHasItsReason) {
    const struct {
        const char* what;
        FakeLibGLConfig config;
        GlBindReason reason;
    } cases[] = {
        // A core profile on a real driver: no extension string, the indexed list instead.
        {"loads, with no extension string",
         {"4.6", "4.6", nullptr, 2, Indexed, 0, 0},
         GlBindReasonLoaded},
        {"a version below 1.0 still loads",
         {"0.9", "0.9", "GL_KHR_debug", 0, Indexed, 0, 0},
         GlBindReasonLoaded},
        {"resolver lacks glGetString, which the library does not export",
         {"3.3", "3.3", nullptr, 1, Indexed, 1, 0},
         GlBindReasonNoGetString},
        {"version null", {nullptr, "3.3", nullptr, 1, Indexed, 0, 0}, GlBindReasonNoVersion},
        {"second version read null",
         {"3.3", nullptr, "GL_KHR_debug", 0, Indexed, 0, 0},
         GlBindReasonVersionLost},
        {"version text without numbers",
         {"OpenGL four", "OpenGL four", "GL_KHR_debug", 0, Indexed, 0, 0},
         GlBindReasonVersionZero},
        {"indexed count 0", {"3.3", "3.3", nullptr, 0, Indexed, 0, 0}, GlBindReasonNoExtensionList},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int entry = 0; entry < static_cast<int>(sizeof Entries / sizeof Entries[0]); ++entry) {
            SCOPED_TRACE(Entries[entry]);
            configure(&c.config);
            GlBindApi api = GlBindApiES2;
            const Outcome outcome = RunEntry(entry, &api);
            EXPECT_EQ(outcome.result, c.reason == GlBindReasonLoaded ? 1 : 0);
            EXPECT_EQ(outcome.reason, c.reason) << GlBindReasonText(outcome.reason);
            const bool read =
                c.reason != GlBindReasonNoGetString && c.reason != GlBindReasonNoVersion;
            EXPECT_EQ(api, (entry == 1 || entry == 3) && read ? GlBindApiGL : GlBindApiES2);
        }
    }
    EXPECT_EQ(GetModuleHandleA("opengl32.dll"), library) << "a load freed what it did not load";
}

// Some drivers answer 1, 2, 3 or -1 for a name they do not know, the OpenGL 1.1 exports among
// them: each is "not found", so the export is taken, and no entry holds the value.
TEST_F(StandIn, NotFoundAnswersAreNull) {
    const GlBindProc getIntegerv =
        reinterpret_cast<GlBindProc>(GetProcAddress(library, "glGetIntegerv"));
    ASSERT_NE(getIntegerv, nullptr);
    for (const long long notFound : {1LL, 2LL, 3LL, -1LL}) {
        SCOPED_TRACE(notFound);
        const FakeLibGLConfig config{"4.6", "4.6", nullptr, 2, Indexed, 0, notFound};
        configure(&config);
        ResetBinding();
        ASSERT_EQ(GlBindLoad(), 1) << GlBindReasonText(GlBindLastReason());
        EXPECT_EQ(reinterpret_cast<GlBindProc>(GlBindEntryPoints.glbind_glGetIntegerv),
                  getIntegerv);
        EXPECT_EQ(GLBIND_GL_KHR_debug, 1);
        ExpectNoNotFoundValues(&GlBindEntryPoints, GlBindEntryInfoCount);

        configure(&config);
        std::unique_ptr<GlBindContext> record{new GlBindContext()};
        ASSERT_EQ(GlBindContextLoad(record.get()), 1) << GlBindReasonText(record->Reason);
        EXPECT_EQ(record->Entries[GLBIND_INDEX_glGetIntegerv], getIntegerv);
        ExpectNoNotFoundValues(record->Entries, GlBindEntryInfoCount);

        EXPECT_EQ(GlBindWglResolve("glGetIntegerv"), getIntegerv);
        EXPECT_EQ(GlBindWglResolve("glGenerateMipmap"), nullptr);
    }
}

TEST(NoResolver, TheLibraryWithoutItsResolver) {
    const HMODULE library = LoadStandIn("fakegl32-noresolver");
    ASSERT_NE(library, nullptr) << "no stand-in beside the program, or run without opengl32=n";
    ExpectSystemLoadsGive(GlBindReasonNoLibraryResolver, "wglGetProcAddress");
    FreeLibrary(library);
}

TEST(NoLibrary, OpenGL32CannotBeLoaded) {
    ASSERT_EQ(LoadLibraryA("opengl32.dll"), nullptr) << "run with opengl32=d";
    ExpectSystemLoadsGive(GlBindReasonNoLibrary, "opengl32.dll");
    EXPECT_EQ(GlBindWglResolve("glClear"), nullptr);
}

// ---- The system's opengl32.dll ------------------------------------------------------------------

// With no context current the version is null. A load frees the library only when it loaded it.
TEST(NoContext, TheSystemLibraryAnswersNoVersion) {
    ASSERT_EQ(GetModuleHandleA("opengl32.dll"), nullptr);
    ExpectSystemLoadsGive(GlBindReasonNoVersion, "wglMakeCurrent");
    EXPECT_EQ(GetModuleHandleA("opengl32.dll"), nullptr) << "a load kept what it loaded";

    // The shipped resolver answers once the library is in the process, not before.
    EXPECT_EQ(GlBindWglResolve("glClear"), nullptr);
    const HMODULE library = LoadLibraryA("opengl32.dll");
    ASSERT_NE(library, nullptr);
    ExpectSystemLoadsGive(GlBindReasonNoVersion, "wglMakeCurrent");
    EXPECT_EQ(GetModuleHandleA("opengl32.dll"), library) << "a load freed what it did not load";
    EXPECT_EQ(GlBindWglResolve("glClear"),
              reinterpret_cast<GlBindProc>(GetProcAddress(library, "glClear")));
    FreeLibrary(library);
}

// A stand-in in a folder that a plain LoadLibrary searches before the system folder: the loads
// never take it.
TEST(Planted, OnlyTheSystemFolderIsSearched) {
    ASSERT_TRUE(SetDllDirectoryA(StandInFolder("fakegl32-noresolver").c_str()));
    const HMODULE planted = LoadLibraryA("opengl32.dll");
    ASSERT_NE(planted, nullptr);
    ASSERT_NE(GetProcAddress(planted, "FakeLibGLConfigure"), nullptr)
        << "the folder is not searched first: run with opengl32=n,b";
    FreeLibrary(planted);
    ASSERT_EQ(GetModuleHandleA("opengl32.dll"), nullptr);
    ExpectSystemLoadsGive(GlBindReasonNoVersion, "wglMakeCurrent");
    SetDllDirectoryA(nullptr);
}

} // namespace
