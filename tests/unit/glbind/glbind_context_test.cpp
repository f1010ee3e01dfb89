// SPDX-License-Identifier: MIT
// GlBindLoad on a real context: a GLUT window on the display the test is given (skipped when
// there is none). The binding's figures are checked against the context's own answers.
#include "glbind/glbind_internal.h"

#include <GL/freeglut.h> // glutInit, glutCreateWindow

#include <gtest/gtest.h>

#include <cstdio>  // std::sscanf
#include <cstdlib> // std::getenv
#include <cstring> // std::strcmp
#include <string>  // std::string

namespace {

// Checks a loaded binding by calling through it: a GLUT window supplies the current context,
// GlBindLoad fills the table, and the version, feature flags and extension flags are then compared
// with what the context reports. Advertised walks the indexed extension list and matches whole
// names, so it needs a successful load and a 3.0 context before its first call.
bool Advertised(const char* name) {
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const GLubyte* ext = glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
        if (ext != nullptr && std::strcmp(reinterpret_cast<const char*>(ext), name) == 0) {
            return true;
        }
    }
    return false;
}

TEST(Context, GlBindLoadFillsTheTableForTheContext) {
    if (std::getenv("DISPLAY") == nullptr || *std::getenv("DISPLAY") == '\0') {
        GTEST_SKIP() << "no DISPLAY";
    }
    int argc = 1;
    char name[] = "glbind_context_test";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(64, 64);
    // Creating the window also makes its context current, which the load and every gl call below
    // depend on.
    glutCreateWindow("glbind");

    ASSERT_EQ(GlBindLoad(), 1);
    EXPECT_EQ(GlBindLibrary, nullptr);
    EXPECT_NE(GlBindResolver, nullptr);

    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    int major = 0, minor = 0;
    // Reads only the leading numbers, so "4.5 Mesa" gives 4 and 5; text before the digits would
    // fail the assertion.
    ASSERT_EQ(std::sscanf(version, "%d.%d", &major, &minor), 2) << version;
    EXPECT_EQ(GlBindVersion.Major, major);
    EXPECT_EQ(GlBindVersion.Minor, minor);
    const GlBindApiInfo& gl = GlBindApis[GlBindApiGL];
    for (std::size_t i = 0; i < gl.FeatureCount; ++i) {
        const GlBindFeatureInfo& f = gl.Features[i];
        // On 4.5, a 3.3 feature is reached because 4 > 3, while 4.6 is not, since 5 < 6.
        const bool reached = major > f.Major || (major == f.Major && minor >= f.Minor);
        EXPECT_EQ(*f.Flag, reached ? 1 : 0) << f.Name << " on " << version;
    }
    ASSERT_GE(major, 3) << "the indexed extension query below needs 3.0";

    const bool windowPos = Advertised("GL_ARB_window_pos");
    EXPECT_EQ(GLBIND_GL_ARB_window_pos, windowPos ? 1 : 0);
    // Compared in both directions: the entry must be filled when the extension is advertised and
    // null when it isn't.
    EXPECT_EQ(GlBindEntryPoints.glbind_glWindowPos2iARB != nullptr, windowPos);
    EXPECT_EQ(GLBIND_GL_KHR_debug, Advertised("GL_KHR_debug") ? 1 : 0);

    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    GLfloat color[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, color);
    EXPECT_FLOAT_EQ(color[0], 0.25f);
    EXPECT_FLOAT_EQ(color[1], 0.5f);
    EXPECT_FLOAT_EQ(color[2], 0.75f);
    EXPECT_FLOAT_EQ(color[3], 1.0f);
    // The test asks for errors only here, so one left pending by an earlier call fails it too.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
