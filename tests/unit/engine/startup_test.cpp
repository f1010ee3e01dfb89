// SPDX-License-Identifier: MIT
// Start-up through fake GLUT and recording GL: every step in order, the fixed
// GL state and the start values; and the ways it stops early. The binding and
// the image library are stand-ins handed to StartUp as its services.

#include "glbind/glbind_table.h" // first, as everywhere; the entries by name
#include <GL/freeglut.h>

#include "demos/engine/app.h"     // StartUp, StartUpServices, ReflectTexturePath
#include "demos/engine/clock.h"   // OnIdle
#include "demos/engine/options.h" // OnKey, OnMenu
#include "demos/engine/state.h"   // App
#include "demos/engine/view.h"    // the registered callbacks
#include "demos/engine/frame.h"
#include "support/fake_context.h" // FakeContext, FakeResolve, ResetBinding
#include "support/fake_glut.h"
#include "support/gl_recorder.h"

#include <gtest/gtest.h>

#include <cstdlib> // std::_Exit
#include <set>     // readable paths
#include <string>  // call names
#include <vector>  // call logs

#include <unistd.h> // close, dup2

// ---- Stand-ins --------------------------------------------------------------

namespace {

// The install's folders as configured (absolute), staged under a root of
// their own: installed in place with the default prefix, the installed
// texture would be the configured path itself.
const std::string InstallBin = std::string("/opt/stage") + GLINTWORK_TEST_BINDIR;
const std::string InstallData = std::string("/opt/stage") + GLINTWORK_TEST_DATADIR;

struct StandIns {
    int BindResult = 1;                   // what the binding answers
    GlBindVersionInfo Version = {4, 5};   // the version it read
    bool Resolves = true;                 // it filled the table (with recorders)
    const char* MissingCommand = nullptr; // entry left null after binding (glTexGeni only)
    bool TextureLoads = true;
    std::set<std::string> Readable = {ReflectTexturePath}; // paths that hold a readable file
    std::string Executable = InstallBin + "/engine-demo";  // the program's own path
    std::vector<std::string> Probed;                       // paths asked about, in order
    // Seen by the texture loader when start-up called it.
    std::string TexturePath;
    int TextureFormat = 0;
    std::vector<std::string> GlutCallsBeforeTexture;
    std::vector<std::string> GlCallsBeforeTexture;
    std::size_t GlutCallsAtBind = 0;
};

StandIns Stand;

int BindGL() {
    FakeGlut.Calls.emplace_back("BindGL");
    Stand.GlutCallsAtBind = FakeGlut.Calls.size();
    GlBindVersion = Stand.Version;
    if (Stand.Resolves) {
        glrec::Install();
    }
    if (Stand.MissingCommand != nullptr && std::string(Stand.MissingCommand) == "glTexGeni") {
        GlBindEntryPoints.glbind_glTexGeni = nullptr;
    }
    return Stand.BindResult;
}

GLboolean LoadTexture(const char* path, GLint internalFormat) {
    Stand.TexturePath = path;
    Stand.TextureFormat = internalFormat;
    Stand.GlutCallsBeforeTexture = FakeGlut.Calls;
    Stand.GlCallsBeforeTexture = glrec::Names();
    return Stand.TextureLoads ? GL_TRUE : GL_FALSE;
}

bool IsReadableFile(const char* path) {
    Stand.Probed.emplace_back(path);
    return Stand.Readable.count(path) != 0;
}

std::string ExecutablePath() {
    return Stand.Executable;
}

constexpr StartUpServices StandInServices = {BindGL, LoadTexture, IsReadableFile, ExecutablePath};

// The real binding on a scripted OpenGL 3.3 context that lists no extension:
// every command resolves, the version is read, and the binding still answers
// 0 because its indexed extension query came back with a count of 0. The
// demo's commands are then recorded.
FakeContext NoExtensions;

int BindGLWithoutExtensions() {
    NoExtensions = FakeContext{};
    NoExtensions.versions = {"3.3 (Core Profile) Mesa"};
    NoExtensions.numExtensions = 0;
    Fake = &NoExtensions;
    Stand.BindResult = GlBindLoadWith(&FakeResolve);
    Stand.Version = GlBindVersion;
    glrec::Install();
    return Stand.BindResult;
}

constexpr StartUpServices WithoutExtensions = {BindGLWithoutExtensions, LoadTexture, IsReadableFile,
                                               ExecutablePath};

} // namespace

namespace {

// ---- Tests ------------------------------------------------------------------

class StartUpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetFakeGlut();
        Stand = StandIns{};
        ResetBinding();
        FakeGlut.NextWindowId = 7;
    }
    void Run(const StartUpServices& services = StandInServices) {
        char name[] = "engine-demo";
        char* argv[] = {name, nullptr};
        int argc = 1;
        StartUp(&argc, argv, services);
    }
};

TEST_F(StartUpTest, GlutStepsInOrder) {
    Run();
    const std::vector<std::string> expected = {
        "glutInitWindowSize", "glutInit",       "glutInitDisplayMode",
        "glutCreateWindow",   "BindGL",         "glutReshapeFunc",
        "glutMouseFunc",      "glutMotionFunc", "glutKeyboardFunc",
        "glutDisplayFunc",    "glutCreateMenu"};
    ASSERT_GE(FakeGlut.Calls.size(), expected.size());
    EXPECT_EQ(
        std::vector<std::string>(FakeGlut.Calls.begin(), FakeGlut.Calls.begin() + expected.size()),
        expected);
    EXPECT_EQ(Stand.GlutCallsAtBind, 5u) << "the binding comes right after the window";
    EXPECT_EQ(FakeGlut.InitWidth, 800);
    EXPECT_EQ(FakeGlut.InitHeight, 500);
    EXPECT_EQ(FakeGlut.DisplayMode, 18u);
    EXPECT_EQ(FakeGlut.WindowTitle, "OpenGL Engine Demo");
    EXPECT_EQ(App.WindowId, 7);
    EXPECT_EQ(FakeGlut.Reshape, OnReshape);
    EXPECT_EQ(FakeGlut.Mouse, OnMouseButton);
    EXPECT_EQ(FakeGlut.Motion, OnMouseDrag);
    EXPECT_EQ(FakeGlut.Keyboard, OnKey);
    EXPECT_EQ(FakeGlut.Display, RenderFrame);
    EXPECT_EQ(FakeGlut.Menu, OnMenu);
    EXPECT_EQ(FakeGlut.AttachedButton, GLUT_RIGHT_BUTTON);
    // The menu is complete before the texture; the idle callback is the last step.
    EXPECT_EQ(Stand.GlutCallsBeforeTexture.back(), "glutAttachMenu");
    EXPECT_EQ(FakeGlut.Calls.back(), "glutIdleFunc");
    EXPECT_EQ(FakeGlut.Idle, OnIdle);
    EXPECT_EQ(FakeGlutCount("glutMainLoop"), 0) << "main enters the loop, not StartUp";
    EXPECT_EQ(FakeGlut.PostRedisplays, 0);
}

TEST_F(StartUpTest, QuadricAndTextureBeforeTheImageThenTheFixedState) {
    Run();
    EXPECT_EQ(Stand.TexturePath, "/usr/local/share/glintwork/reflect.rgb");
    EXPECT_EQ(Stand.TextureFormat, GL_RGB);
    const std::vector<std::string> beforeImage = {
        "gluNewQuadric",   "gluQuadricNormals", "glGenTextures", "glBindTexture",
        "glTexParameteri", "glTexParameteri",   "glTexGeni",     "glTexGeni"};
    EXPECT_EQ(Stand.GlCallsBeforeTexture, beforeImage);

    // Each recorded call after the image, with its arguments.
    std::vector<std::pair<std::string, std::vector<double>>> after;
    const auto& log = glrec::Log();
    for (std::size_t i = beforeImage.size(); i < log.size(); ++i) {
        after.emplace_back(log[i].Name, log[i].Args);
    }
    const std::vector<std::pair<std::string, std::vector<double>>> fixed = {
        {"glClearColor", {0.3f, 0.3f, 0.3f, 0.0f}},
        {"glEnable", {GL_DEPTH_TEST}},
        {"glEnable", {GL_LIGHTING}},
        {"glEnable", {GL_LIGHT0}},
        {"glLightfv", {GL_LIGHT0, GL_DIFFUSE, 0.7f, 0.7f, 0.7f, 1.0f}},
        {"glMaterialf", {GL_FRONT, GL_SHININESS, 40.0f}},
        {"glMaterialfv", {GL_FRONT, GL_SPECULAR, 0.8f, 0.8f, 0.8f, 1.0f}},
        {"glEnable", {GL_NORMALIZE}},
        {"glBlendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}},
    };
    EXPECT_EQ(after, fixed);

    const auto args = [](const char* name, std::size_t i) { return glrec::Named(name).at(i).Args; };
    EXPECT_EQ(args("gluQuadricNormals", 0), (std::vector<double>{GLU_SMOOTH}));
    EXPECT_EQ(args("glBindTexture", 0).at(1), App.ReflectTexture);
    EXPECT_NE(App.ReflectTexture, 0u);
    EXPECT_EQ(args("glTexParameteri", 0),
              (std::vector<double>{GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR}));
    EXPECT_EQ(args("glTexParameteri", 1),
              (std::vector<double>{GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR}));
    EXPECT_EQ(args("glTexGeni", 0),
              (std::vector<double>{GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP}));
    EXPECT_EQ(args("glTexGeni", 1),
              (std::vector<double>{GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP}));
    EXPECT_NE(App.Q, nullptr);
}

TEST_F(StartUpTest, StartValues) {
    App.ViewDistance = 99.0f; // whatever came before, start-up sets its values
    App.ShowBox = true;
    Run();
    EXPECT_EQ(App.ViewDistance, 12.0f);
    EXPECT_EQ(App.ViewQuat.x, -0.194143f);
    EXPECT_EQ(App.ViewQuat.y, 0.507848f);
    EXPECT_EQ(App.ViewQuat.z, 0.115245f);
    EXPECT_EQ(App.ViewQuat.w, 0.831335f);
    EXPECT_EQ(App.RenderStyle, 0u);
    EXPECT_TRUE(App.Animating);
    EXPECT_TRUE(App.ShowInfo);
    EXPECT_FALSE(App.ShowBox);
    EXPECT_FALSE(App.ShowBlock);
    EXPECT_FALSE(App.UseDisplayLists);
    EXPECT_FALSE(App.Rotating);
    EXPECT_FALSE(App.Zooming);
    EXPECT_EQ(App.ZoomStartDistance, 0.0f);
}

TEST(StartValues, BeforeStartUp) {
    const AppState fresh;
    EXPECT_EQ(fresh.WindowWidth, 800);
    EXPECT_EQ(fresh.WindowHeight, 500);
    EXPECT_EQ(fresh.InfoT0, -1.0);
    EXPECT_EQ(fresh.EngineIndex, 0u);
    EXPECT_EQ(fresh.CrankAngle, 0.0f);
    EXPECT_EQ(fresh.ConsoleT0, 0);
}

// Started with the standard descriptors closed, start-up has them open by the
// time glutInit connects to the X server.
TEST_F(StartUpTest, StandardDescriptorsAreOpenBeforeGlutInit) {
    const auto run = [this] {
        close(0);
        close(1);
        close(2);
        Run();
        std::_Exit(FakeGlut.StandardDescriptorsOpenAtInit ? 0 : 1);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
}

TEST_F(StartUpTest, NoTextureEndsWithStatusOneBeforeTheFixedState) {
    Stand.TextureLoads = false;
    // The error line goes to standard output; the end-to-end test reads it.
    EXPECT_EXIT(Run(), testing::ExitedWithCode(1), "");
}

// The configured path and its base name in the working directory (which the
// reader tries by itself) come first; then the copy installed with the
// program; with none readable the reader gets the configured path and says so.
TEST_F(StartUpTest, TextureComesFromTheFirstPlaceThatHoldsAFile) {
    const std::string configured = ReflectTexturePath;
    const std::string installed = InstallData + "/glintwork/reflect.rgb";
    struct Case {
        std::set<std::string> Readable;
        std::string Executable;
        std::string Loaded;
        std::vector<std::string> Probed;
    };
    const std::string exe = InstallBin + "/engine-demo";
    const std::vector<Case> cases = {
        {{configured}, exe, configured, {configured}},
        {{configured, installed}, exe, configured, {configured}},
        {{"reflect.rgb"}, exe, configured, {configured, "reflect.rgb"}},
        {{"reflect.rgb", installed}, exe, configured, {configured, "reflect.rgb"}},
        {{installed}, exe, installed, {configured, "reflect.rgb", installed}},
        {{}, exe, configured, {configured, "reflect.rgb", installed}},
        // The program's own path unknown: no third place.
        {{installed}, "", configured, {configured, "reflect.rgb"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Readable) + " " + c.Executable);
        ResetFakeGlut();
        Stand = StandIns{};
        Stand.Readable = c.Readable;
        Stand.Executable = c.Executable;
        Run();
        EXPECT_EQ(Stand.TexturePath, c.Loaded);
        EXPECT_EQ(Stand.Probed, c.Probed);
    }
}

// The error line names the path the loader was given, on standard output
// (sent to standard error here, where the death test reads it).
TEST_F(StartUpTest, TextureErrorLineNamesThePathTried) {
    const std::string installed = InstallData + "/glintwork/reflect.rgb";
    const std::set<std::string> places[] = {{}, {ReflectTexturePath}, {installed}};
    for (const std::set<std::string>& readable : places) {
        Stand.Readable = readable;
        Stand.TextureLoads = false;
        const std::string path = readable.count(installed) != 0 ? installed : ReflectTexturePath;
        const auto run = [this] {
            dup2(2, 1);
            Run();
        };
        EXPECT_EXIT(run(), testing::ExitedWithCode(1),
                    "^Error: couldn't load texture image file " + path + "\n$");
    }
}

TEST_F(StartUpTest, FailedBindingStopsBeforeAnyOpenGLCall) {
    Stand.BindResult = 0;
    Stand.Version = {0, 0};
    Stand.Resolves = false;
    // The table stays empty, so any OpenGL call would crash instead of exiting.
    EXPECT_EXIT(Run(), testing::ExitedWithCode(2), "could not bind OpenGL");
}

TEST_F(StartUpTest, MissingCommandIsNamed) {
    Stand.MissingCommand = "glTexGeni";
    EXPECT_EXIT(Run(), testing::ExitedWithCode(2), "OpenGL command glTexGeni is not available");
}

TEST_F(StartUpTest, BindingFailureWithAVersionAndEveryCommandIsNoFailure) {
    Run(WithoutExtensions);
    ASSERT_EQ(Stand.BindResult, 0) << "the binding's failure row";
    EXPECT_EQ(Stand.Version.Major, 3);
    EXPECT_EQ(Stand.Version.Minor, 3);
    EXPECT_EQ(FakeGlut.Calls.back(), "glutIdleFunc") << "start-up ran to its end";
    EXPECT_EQ(Stand.TexturePath, ReflectTexturePath);
}

// A failed binding ends start-up when it matters: no version read, or a
// command the demo calls left unresolved.
TEST_F(StartUpTest, BindingFailureStopsWithoutAVersionOrACommand) {
    struct Case {
        GlBindVersionInfo Version;
        const char* Missing;
        const char* Message;
    };
    const Case cases[] = {
        {{0, 0}, nullptr, "could not bind OpenGL"},
        {{3, 3}, "glTexGeni", "OpenGL command glTexGeni is not available"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Message);
        Stand.BindResult = 0;
        Stand.Version = c.Version;
        Stand.MissingCommand = c.Missing;
        EXPECT_EXIT(Run(), testing::ExitedWithCode(2), c.Message);
    }
}

} // namespace
