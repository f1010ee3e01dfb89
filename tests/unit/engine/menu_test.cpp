// SPDX-License-Identifier: MIT
// The pop-up menu and key callback that start-up registers, through fake GLUT
// and recorded GL. The binding and the image library are stand-ins that
// succeed, so start-up runs to its end.

#include "glbind/glbind.h" // first, as everywhere
#include <GL/freeglut.h>   // GLUT_RIGHT_BUTTON

#include "demos/engine/app.h"     // StartUp, StartUpServices
#include "demos/engine/options.h" // OnKey, OnMenu, OptionTable
#include "support/fake_glut.h"    // FakeGlut
#include "support/gl_recorder.h"  // glrec::Install

#include <gtest/gtest.h>

#include <string> // labels

namespace {

int BindGL() {
    glrec::Install();
    return 1;
}

GLboolean LoadTexture(const char*, GLint) {
    return GL_TRUE;
}

bool IsReadableFile(const char*) {
    return true;
}

std::string ExecutablePath() {
    return "";
}

constexpr StartUpServices Succeeding = {BindGL, LoadTexture, IsReadableFile, ExecutablePath};

TEST(StartUpMenu, HoldsTheLabelledRowsWithTheirIndicesOnTheRightButton) {
    ResetFakeGlut();
    char name[] = "engine-demo";
    char* argv[] = {name, nullptr};
    int argc = 1;
    StartUp(&argc, argv, Succeeding);

    const char* labels[] = {"Animation",  "Change Engine", "Rendering Style", "Display Lists",
                            "Show Block", "Show Info",     "Show Box",        "Exit"};
    ASSERT_EQ(8u, FakeGlut.MenuEntries.size());
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(labels[i], FakeGlut.MenuEntries[i].Label);
        EXPECT_EQ(i, FakeGlut.MenuEntries[i].Value);
    }
    EXPECT_EQ(OnMenu, FakeGlut.Menu);
    EXPECT_EQ(GLUT_RIGHT_BUTTON, FakeGlut.AttachedButton);
    EXPECT_EQ(OnKey, FakeGlut.Keyboard);
    EXPECT_EQ(1, FakeGlutCount("glutCreateMenu"));
    EXPECT_EQ(1, FakeGlutCount("glutAttachMenu"));
}

} // namespace
