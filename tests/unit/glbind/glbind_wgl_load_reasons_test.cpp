// SPDX-License-Identifier: MIT
// Why GlBindLoadWGL failed, each reason produced for real against opengl32.dll: the stand-ins
// (tests/support/fake_opengl32.cpp) that the test loads first with Wine's opengl32=n (WglStandIn.*,
// WglNoResolver.*) and opengl32.dll disabled (WglNoLibrary.*; opengl32=d). CTest runs each suite
// with its own overrides; the program imports no OpenGL library of its own. wgl_load.c covers the
// system's opengl32.dll, with and without a current context.
#include <windows.h>

#include "glbind/glbind_system_internal.h" // GlBindWGLApi, to walk every flag and entry
#include "glbind/glbind_wgl.h"

#include "support/fake_libgl.h"

#include <gtest/gtest.h>

#include <cstdint> // std::intptr_t
#include <cstring> // std::memcpy, std::strstr
#include <string>  // std::string

namespace {

// Loads folder\opengl32.dll beside this program: the module, or null.
HMODULE LoadStandIn(const char* folder) {
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string file(path, length);
    file = file.substr(0, file.find_last_of('\\') + 1) + folder + "\\opengl32.dll";
    return LoadLibraryA(file.c_str());
}

int FlagsSet() {
    int set = GLBIND_WGL_VERSION_1_0;
    for (size_t i = 0; i < GlBindWGLApi.ExtensionCount; ++i) {
        set += *GlBindWGLApi.Extensions[i].Flag;
    }
    return set;
}

// The entries that hold an address; none may hold a value that means "not found".
int EntriesSet() {
    int set = 0;
    for (size_t i = 0; i < GlBindWGLApi.EntryCount; ++i) {
        std::intptr_t value = 0;
        std::memcpy(&value,
                    static_cast<const char*>(GlBindWGLApi.Table) + GlBindWGLApi.Entries[i].Offset,
                    sizeof value);
        EXPECT_TRUE(value == 0 || value > 3) << GlBindWGLApi.Entries[i].Name << " holds " << value;
        set += value != 0;
    }
    return set;
}

void ExpectFailure(GlBindReason reason, const char* textNames) {
    EXPECT_EQ(GlBindLoadWGL(nullptr), 0);
    EXPECT_EQ(GlBindLastReason(), reason) << GlBindReasonText(GlBindLastReason());
    EXPECT_NE(std::strstr(GlBindReasonText(reason), textNames), nullptr)
        << GlBindReasonText(reason);
    EXPECT_EQ(FlagsSet(), 0);
}

TEST(WglStandIn, EachOutcomeOfTheExtensionQueryHasItsReason) {
    const HMODULE library = LoadStandIn("fakegl32");
    ASSERT_NE(library, nullptr) << "no stand-in beside the program, or run without opengl32=n";
    const auto configure = reinterpret_cast<FakeLibGLConfigureFn>(
        reinterpret_cast<void (*)(void)>(GetProcAddress(library, "FakeLibGLConfigure")));
    ASSERT_NE(configure, nullptr) << "opengl32.dll is not the stand-in library";
    // In order: each failure follows a success, whose flags it must not leave standing.
    const struct {
        const char* what;
        const char* extensions;
        int resolverAnswersNothing;
        long long notFound;
        GlBindReason reason;
        int entries; // wglGetExtensionsStringARB, or nothing
    } cases[] = {
        {"a list", "WGL_ARB_extensions_string WGL_ARB_create_context  WGL_EXT_swap_controlx", 0, -1,
         GlBindReasonLoaded, 1},
        {"the query answers null", nullptr, 0, 3, GlBindReasonNoExtensionString, 1},
        {"an empty list", "", 0, 0, GlBindReasonLoaded, 1},
        {"a list again", "WGL_ARB_create_context", 0, 2, GlBindReasonLoaded, 1},
        {"no context: the resolver answers nothing", "WGL_ARB_create_context", 1, 0,
         GlBindReasonNoExtensionQuery, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeLibGLConfig config = {
            "4.6", "4.6", c.extensions, 0, nullptr, c.resolverAnswersNothing, c.notFound};
        configure(&config);
        const int result = GlBindLoadWGL(nullptr);
        EXPECT_EQ(GlBindLastReason(), c.reason) << GlBindReasonText(GlBindLastReason());
        EXPECT_EQ(result, c.reason == GlBindReasonLoaded);
        EXPECT_EQ(EntriesSet(), c.entries);
        EXPECT_EQ(wglGetExtensionsStringARB != nullptr, c.entries == 1);
        if (c.reason != GlBindReasonLoaded) {
            EXPECT_EQ(FlagsSet(), 0);
        }
    }
    EXPECT_NE(std::strstr(GlBindReasonText(GlBindReasonNoExtensionQuery), "current"), nullptr);
    EXPECT_NE(std::strstr(GlBindReasonText(GlBindReasonNoExtensionString), "null"), nullptr);
    // The flags of the lists: whole words only, and 1.0 with every load that read one.
    FakeLibGLConfig config = {"4.6",
                              "4.6",
                              "WGL_ARB_extensions_string WGL_ARB_create_context  "
                              "WGL_EXT_swap_controlx",
                              0,
                              nullptr,
                              0,
                              0};
    configure(&config);
    ASSERT_EQ(GlBindLoadWGL(nullptr), 1);
    EXPECT_TRUE(GLBIND_WGL_VERSION_1_0 && GLBIND_WGL_ARB_extensions_string &&
                GLBIND_WGL_ARB_create_context);
    EXPECT_FALSE(GLBIND_WGL_EXT_swap_control);
    EXPECT_EQ(FlagsSet(), 3);
}

TEST(WglNoResolver, TheLoadSaysWglGetProcAddressIsMissing) {
    const HMODULE library = LoadStandIn("fakegl32-noresolver");
    ASSERT_NE(library, nullptr) << "no stand-in beside the program, or run without opengl32=n";
    ASSERT_EQ(GetModuleHandleA("opengl32.dll"), library) << "the stand-in is not opengl32.dll";
    ExpectFailure(GlBindReasonNoLibraryResolver, "wglGetProcAddress");
    EXPECT_EQ(EntriesSet(), 0);
}

TEST(WglNoLibrary, TheLoadSaysOpengl32IsMissing) {
    ASSERT_EQ(GetModuleHandleA("opengl32.dll"), nullptr) << "run with opengl32=d";
    ExpectFailure(GlBindReasonNoLibrary, "opengl32.dll");
    EXPECT_EQ(EntriesSet(), 0);
}

} // namespace
