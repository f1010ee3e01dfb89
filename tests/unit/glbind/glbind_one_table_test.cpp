// SPDX-License-Identifier: MIT
// One table for a whole process on Windows: a program and a DLL of its own (one_table_dll.c),
// both linking the binding's DLL, reach its exported table, flags and version through dllimport
// and call through the DLL's table, not a copy of their own. An entry the program sets is the one
// a glClear from either reaches, and a load from either fills what the other reads.
#include "glbind/glbind.h"
#include "glbind/glbind_table.h" // the entries' member names

#include "one_table_dll.h"
#include "support/wgl_window.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

GLbitfield Masks = 0;
int Clears = 0;

void GLBIND_APIENTRY CountClear(GLbitfield mask) {
    Masks |= mask;
    ++Clears;
}

GlBindProc Export(const char* name) {
    return reinterpret_cast<GlBindProc>(GetProcAddress(GetModuleHandleA("opengl32.dll"), name));
}

// A hidden window with a pixel format and a compatibility context, current while it lives.
class Context {
  public:
    Context() {
        current_ = WglWindowOpen(&window_, "glbind_one_table_test") != 0 &&
                   WglWindowMakeCompatibility(&window_) != 0;
    }
    ~Context() { WglWindowClose(&window_); }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    bool current_ = false;

  private:
    WglWindow window_{};
};

TEST(OneTable, AnEntryTheProgramSetsIsTheOneBothCall) {
    EXPECT_EQ(OneTableAddress(), static_cast<const void*>(&GlBindEntryPoints));
    const GLBINDPROC_glClear saved = GlBindEntryPoints.glbind_glClear;
    GlBindEntryPoints.glbind_glClear = &CountClear;
    EXPECT_EQ(OneTableClearEntry(), reinterpret_cast<GlBindProc>(&CountClear));
    Clears = 0;
    Masks = 0;
    glClear(GL_COLOR_BUFFER_BIT);
    OneTableClear(GL_DEPTH_BUFFER_BIT);
    GlBindEntryPoints.glbind_glClear = saved;
    EXPECT_EQ(Clears, 2);
    EXPECT_EQ(Masks, static_cast<GLbitfield>(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
}

TEST(OneTable, ALoadInEitherIsSeenByTheOther) {
    const Context context;
    ASSERT_TRUE(context.current_) << "no WGL context (is DISPLAY set?)";
    ASSERT_EQ(OneTableLoad(), 1) << GlBindReasonText(GlBindLastReason());
    // The DLL's load, as the program reads it: the version, a flag and an entry.
    EXPECT_GE(GlBindVersion.Major, 2);
    EXPECT_EQ(GLBIND_GL_VERSION_1_1, 1);
    EXPECT_EQ(reinterpret_cast<GlBindProc>(GlBindEntryPoints.glbind_glClear), Export("glClear"));
    // A clear through the DLL with the colour the program set, read back by the program.
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    OneTableClear(GL_COLOR_BUFFER_BIT);
    glFinish();
    GLubyte pixel[4] = {};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[2], 0);

    // The program's own load, cleared first, as the DLL reads it.
    GlBindEntryPoints.glbind_glClear = nullptr;
    GlBindVersion.Major = 0;
    ASSERT_EQ(GlBindLoad(), 1);
    EXPECT_EQ(OneTableMajor(), GlBindVersion.Major);
    EXPECT_EQ(OneTableHasVersion11(), 1);
    EXPECT_EQ(OneTableClearEntry(), Export("glClear"));
}

} // namespace
