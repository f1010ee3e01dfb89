// SPDX-License-Identifier: MIT
// A whole frame and its non-geometry steps, recorded: matrix stacks and
// enables left as found, parts in order from their lists or drawn at once,
// pistons meeting their rods; the reference box's batches; the overlay and
// the two frame-rate counters.

#include "glbind/glbind_table.h" // first, as everywhere; the entries by name
#include <GL/freeglut.h>

#include "demos/engine/engine_table.h" // EngineTable, RodLength
#include "demos/engine/frame.h"        // RenderFrame, the part colours
#include "demos/engine/info.h"
#include "demos/engine/state.h" // App
#include "support/fake_glut.h"
#include "support/gl_recorder.h"

#include <gtest/gtest.h>

#include <array>   // colours
#include <cmath>   // std::cos, std::sin, std::sqrt
#include <cstring> // std::strlen
#include <utility> // std::pair
#include <string>  // captured output

namespace {

using glrec::Call;

// The state start-up leaves (default view, lists off, first engine, overlay
// shown), with fresh counters; the test's quadric is kept.
void ResetApp() {
    GLUquadric* const q = App.Q;
    App = AppState{};
    AssignStartValues(App);
    App.Q = q;
}

// Stand-in list names, so that the parts are single glCallList calls.
constexpr GLuint ShaftList = 101, RodList = 102, PistonList = 103, BlockList = 104;

void SetListIds(EngineModel& eng, bool on) {
    eng.CrankshaftListId = on ? ShaftList : 0;
    eng.RodListId = on ? RodList : 0;
    eng.PistonListId = on ? PistonList : 0;
    eng.BlockListId = on ? BlockList : 0;
}

class FrameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetFakeGlut();
        glrec::Install();
        ResetApp();
        App.Q = gluNewQuadric();
        glrec::Reset();
    }
    void TearDown() override {
        for (EngineModel& eng : EngineTable) {
            SetListIds(eng, false);
        }
        gluDeleteQuadric(App.Q);
        App.Q = nullptr;
    }
};

std::vector<double> CallArgs(const std::vector<Call>& calls) {
    std::vector<double> args;
    args.reserve(calls.size());
    for (const Call& c : calls) {
        args.push_back(c.Args.at(0));
    }
    return args;
}

TEST_F(FrameTest, StacksAndStateComeBackForEveryRowAndOption) {
    for (unsigned row = 0; row < EngineCount; ++row) {
        for (bool lists : {false, true}) {
            for (bool extras : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << "row " << row << " lists " << lists << " box and block " << extras);
                glrec::Reset();
                SetListIds(EngineTable[row], lists);
                App.EngineIndex = row;
                App.ShowBox = extras;
                App.ShowBlock = extras;
                App.CrankAngle = 37.0f;
                RenderFrame();
                EXPECT_EQ(glrec::ModelviewDepth(), 1);
                EXPECT_EQ(glrec::ProjectionDepth(), 1);
                EXPECT_EQ(glrec::CurrentModelview(),
                          glrec::Matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
                EXPECT_EQ(glrec::StackErrors(), 0);
                EXPECT_FALSE(glrec::Enabled(GL_BLEND));
                EXPECT_FALSE(glrec::Enabled(GL_CULL_FACE));
                EXPECT_TRUE(glrec::DepthMask());
                EXPECT_EQ(glrec::Names({"glClear"}).size(), 1u);
                EXPECT_EQ(glrec::Names().front(), "glClear");
                SetListIds(EngineTable[row], false);
            }
        }
    }
    EXPECT_EQ(FakeGlut.Swaps, EngineCount * 4);
}

TEST_F(FrameTest, PartsInOrderWithTheirColours) {
    App.ShowBlock = true;
    RenderFrame();
    std::vector<std::array<double, 4>> colours;
    for (const Call& c : glrec::Named("glColor4fv")) {
        colours.push_back({c.Args[0], c.Args[1], c.Args[2], c.Args[3]});
    }
    const auto colour = [](const float c[4]) {
        return std::array<double, 4>{c[0], c[1], c[2], c[3]};
    };
    std::vector<std::array<double, 4>> expected = {colour(CrankshaftColour)};
    for (int i = 0; i < EngineTable[0].Pistons; ++i) {
        expected.push_back(colour(PistonColour));
        expected.push_back(colour(RodColour));
    }
    expected.push_back(colour(BlockColour));
    EXPECT_EQ(colours, expected);
    // Each colour is the front material too, set just before.
    const auto materials = glrec::Named("glMaterialfv");
    ASSERT_EQ(materials.size(), expected.size());
    for (std::size_t i = 0; i < materials.size(); ++i) {
        EXPECT_EQ(materials[i].Args[0], GL_FRONT);
        EXPECT_EQ(materials[i].Args[1], GL_AMBIENT_AND_DIFFUSE);
        EXPECT_EQ((std::array<double, 4>{materials[i].Args[2], materials[i].Args[3],
                                         materials[i].Args[4], materials[i].Args[5]}),
                  expected[i]);
    }
}

TEST_F(FrameTest, ListsAreCalledWhenTheirIdsAreSet) {
    SetListIds(EngineTable[1], true);
    App.EngineIndex = 1;
    App.ShowBlock = true;
    RenderFrame();
    std::vector<double> expected = {ShaftList};
    for (int i = 0; i < EngineTable[1].Pistons; ++i) {
        expected.push_back(PistonList);
        expected.push_back(RodList);
    }
    expected.push_back(BlockList);
    EXPECT_EQ(CallArgs(glrec::Named("glCallList")), expected);
    EXPECT_TRUE(glrec::Named("gluCylinder").empty()) << "nothing drawn immediately";

    // Another row without lists draws immediately.
    glrec::Reset();
    App.EngineIndex = 0;
    RenderFrame();
    EXPECT_TRUE(glrec::Named("glCallList").empty());
    EXPECT_FALSE(glrec::Named("gluCylinder").empty());
}

TEST_F(FrameTest, BlockBlendsWithoutDepthWritesAndKeepsABlendThatWasOn) {
    // (command, its first argument) around the block's list call.
    using Step = std::pair<std::string, double>;
    for (bool blendBefore : {false, true}) {
        SCOPED_TRACE(blendBefore);
        glrec::Reset();
        SetListIds(EngineTable[0], true);
        if (blendBefore) {
            glEnable(GL_BLEND); // as the wire style leaves it
        }
        App.ShowBlock = true;
        RenderFrame();
        std::vector<Step> steps;
        for (const Call& c : glrec::Log()) {
            if (c.Name == "glEnable" || c.Name == "glDisable" || c.Name == "glDepthMask" ||
                (c.Name == "glCallList" && c.Args[0] == BlockList)) {
                steps.emplace_back(c.Name, c.Args[0]);
            }
        }
        std::vector<Step> want = {{"glDepthMask", GL_FALSE},   {"glEnable", GL_BLEND},
                                  {"glEnable", GL_CULL_FACE},  {"glCallList", BlockList},
                                  {"glDisable", GL_CULL_FACE}, {"glDepthMask", GL_TRUE},
                                  {"glDisable", GL_BLEND}};
        if (blendBefore) {
            want = {{"glEnable", GL_BLEND},      {"glDepthMask", GL_FALSE},
                    {"glEnable", GL_CULL_FACE},  {"glCallList", BlockList},
                    {"glDisable", GL_CULL_FACE}, {"glDepthMask", GL_TRUE}};
        }
        ASSERT_GE(steps.size(), want.size());
        EXPECT_EQ(std::vector<Step>(steps.begin(), steps.begin() + want.size()), want);
        EXPECT_EQ(glrec::Enabled(GL_BLEND), blendBefore);
        EXPECT_TRUE(glrec::DepthMask());
        glDisable(GL_BLEND);
    }
}

// The origin of a part drawn by glCallList, and a point along its own axes.
glrec::Point At(const Call& c, double x = 0, double y = 0, double z = 0) {
    return glrec::Transform(c.Modelview, x, y, z);
}

void ExpectNear(const glrec::Point& a, const glrec::Point& b, const char* what) {
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(a[k], b[k], 1e-5) << what << " coordinate " << k;
    }
}

// With the view at identity and no distance, eye space is the scene frame
// shifted by -0.75 along y.
class PlacementTest : public FrameTest {
  protected:
    void SetUp() override {
        FrameTest::SetUp();
        App.ViewQuat = {0.0f, 0.0f, 0.0f, 1.0f};
        App.ViewDistance = 0.0f;
        for (EngineModel& eng : EngineTable) {
            SetListIds(eng, true);
        }
    }
    // The piston and rod calls of the frame, in piston order.
    void Draw(unsigned row, float crankAngle) {
        glrec::Reset();
        App.EngineIndex = row;
        App.CrankAngle = crankAngle;
        RenderFrame();
        Pistons.clear();
        Rods.clear();
        for (const Call& c : glrec::Named("glCallList")) {
            if (c.Args[0] == PistonList) {
                Pistons.push_back(c);
            } else if (c.Args[0] == RodList) {
                Rods.push_back(c);
            }
        }
    }
    std::vector<Call> Pistons, Rods;
};

TEST_F(PlacementTest, EveryRodMeetsItsPistonsPinAndItsCrankPin) {
    for (unsigned row = 0; row < EngineCount; ++row) {
        const EngineModel& eng = EngineTable[row];
        for (float angle : {0.0f, 45.0f, 90.0f, 200.0f, 359.0f}) {
            SCOPED_TRACE(testing::Message() << eng.Title << " at " << angle);
            Draw(row, angle);
            ASSERT_EQ(static_cast<int>(Pistons.size()), eng.Pistons);
            ASSERT_EQ(static_cast<int>(Rods.size()), eng.Pistons);
            const Call shaft = glrec::Named("glCallList").front();
            for (int i = 0; i < eng.Pistons; ++i) {
                // Far end of the rod on the gudgeon pin, the piston's origin.
                ExpectNear(At(Rods[i], 0, eng.RodLength, 0), At(Pistons[i]), "gudgeon pin");
                // Near end on the crank pin, turned with the shaft: pin p at
                // (CrankRadius, 0) turned by p * PinStep in the shaft's frame.
                const int pin = PinIndex(&eng, i);
                const double turn = pin * PinStep(&eng) * 3.141592653589793 / 180.0;
                const glrec::Point crankPin =
                    At(shaft, eng.CrankRadius * std::cos(turn), eng.CrankRadius * std::sin(turn),
                       PistonShaftPosition(&eng, i));
                ExpectNear(At(Rods[i]), crankPin, "crank pin");
            }
        }
    }
}

TEST_F(PlacementTest, WorkedPositions) {
    // V-6 at 0: piston 1 at the top of its stroke in the bank 45 degrees right of +y.
    Draw(0, 0.0f);
    const double s = std::sqrt(0.5);
    ExpectNear(At(Pistons[1]), {2.0 * s, 2.0 * s - 0.75, 0.9 - 2.0}, "V-6 piston 1");
    ExpectNear(At(Pistons[0]), {-std::sqrt(2.0) * s, std::sqrt(2.0) * s - 0.75, 0.7 - 2.0},
               "V-6 piston 0");
    // Boxer-6 at 90: piston 0 out along -x, piston 1 in along +x, one pin.
    Draw(2, 90.0f);
    ExpectNear(At(Pistons[0]), {-2.0, -0.75, 0.7 - 2.0}, "Boxer-6 piston 0");
    ExpectNear(At(Pistons[1]), {1.0, -0.75, 0.9 - 2.0}, "Boxer-6 piston 1");
    ExpectNear(At(Rods[0]), {-0.5, -0.75, 0.7 - 2.0}, "Boxer-6 rod 0");
    ExpectNear(At(Rods[1]), {-0.5, -0.75, 0.9 - 2.0}, "Boxer-6 rod 1");
    // The piston's crown (+z of its own frame) points up the bore.
    const glrec::Point crown = At(Pistons[0], 0, 0, 1);
    ExpectNear(crown, {-3.0, -0.75, 0.7 - 2.0}, "Boxer-6 piston 0 crown");
}

TEST_F(FrameTest, ImmediateDrawingWithoutQuadricAborts) {
    gluDeleteQuadric(App.Q);
    App.Q = nullptr;
    EXPECT_DEATH(RenderFrame(), "src/demos/engine/.*: void Draw[A-Za-z]+\\(.*Assertion `Q' failed");
    // Lists replay recorded commands and check nothing.
    SetListIds(EngineTable[0], true);
    RenderFrame();
    EXPECT_EQ(FakeGlut.Swaps, 1);
}

// ---- Reference box ----------------------------------------------------------

struct Batch {
    GLenum Mode;
    std::vector<glrec::Point> Vertices;
};

std::vector<Batch> Batches() {
    std::vector<Batch> batches;
    for (const Call& c : glrec::Log()) {
        if (c.Name == "glBegin") {
            batches.push_back({static_cast<GLenum>(c.Args[0]), {}});
        } else if (c.Name == "glVertex3f") {
            batches.back().Vertices.push_back({c.Args[0], c.Args[1], c.Args[2]});
        }
    }
    return batches;
}

TEST_F(FrameTest, ReferenceBoxBatchesAndWalls) {
    struct Lines {
        std::size_t Count;
        glrec::Point FirstA, FirstB, LastA, LastB;
    };
    const Lines lines[] = {
        {13, {-3, -1, -4}, {-3, 3, -4}, {3, -1, -4}, {3, 3, -4}},
        {9, {-3, -1, -4}, {3, -1, -4}, {-3, 3, -4}, {3, 3, -4}},
        {13, {-3, -1, -4}, {-3, -1, 4}, {3, -1, -4}, {3, -1, 4}},
        {17, {-3, -1, -4}, {3, -1, -4}, {-3, -1, 4}, {3, -1, 4}},
        {9, {-3, -1, -4}, {-3, -1, 4}, {-3, 3, -4}, {-3, 3, 4}},
        {17, {-3, -1, -4}, {-3, 3, -4}, {-3, -1, 4}, {-3, 3, 4}},
    };
    DrawReferenceBox();
    const auto batches = Batches();
    ASSERT_EQ(batches.size(), 7u);
    for (std::size_t b = 0; b < 6; ++b) {
        SCOPED_TRACE(testing::Message() << "batch " << b + 1);
        const auto& v = batches[b].Vertices;
        EXPECT_EQ(batches[b].Mode, static_cast<GLenum>(GL_LINES));
        ASSERT_EQ(v.size(), 2 * lines[b].Count);
        EXPECT_EQ(v[0], lines[b].FirstA);
        EXPECT_EQ(v[1], lines[b].FirstB);
        EXPECT_EQ(v[v.size() - 2], lines[b].LastA);
        EXPECT_EQ(v[v.size() - 1], lines[b].LastB);
    }
    const std::vector<glrec::Point> walls = {{-3.01f, -1, -4}, {-3.01f, 3, -4},  {-3.01f, 3, 4},
                                             {-3.01f, -1, 4},  {-3, -1.01f, -4}, {3, -1.01f, -4},
                                             {3, -1.01f, 4},   {-3, -1.01f, 4},  {-3, -1, -4.01f},
                                             {3, -1, -4.01f},  {3, 3, -4.01f},   {-3, 3, -4.01f}};
    EXPECT_EQ(batches[6].Mode, static_cast<GLenum>(GL_QUADS));
    EXPECT_EQ(batches[6].Vertices, walls);
    EXPECT_TRUE(glrec::Named("glNormal3f").empty());
    // White lines 1.0 wide, then the walls' colour.
    const auto colours = glrec::Named("glColor3f");
    ASSERT_EQ(colours.size(), 2u);
    EXPECT_EQ(colours[0].Args, (std::vector<double>{1, 1, 1}));
    EXPECT_EQ(colours[1].Args, (std::vector<double>{0.4f, 0.4f, 0.6f}));
    EXPECT_EQ(glrec::Named("glLineWidth").at(0).Args, (std::vector<double>{1.0}));
}

TEST_F(FrameTest, ReferenceBoxAndOverlayLeaveLightingAndTexturingAsFound) {
    for (bool on : {false, true}) {
        for (void (*step)() : {DrawReferenceBox, DrawInfoOverlay}) {
            glrec::Reset();
            if (on) {
                glEnable(GL_LIGHTING);
                glEnable(GL_TEXTURE_2D);
            }
            step();
            EXPECT_EQ(glrec::Enabled(GL_LIGHTING), on);
            EXPECT_EQ(glrec::Enabled(GL_TEXTURE_2D), on);
            // Whatever was on, the lines and text are drawn unlit and untextured.
            const auto draw = glrec::Named(step == DrawReferenceBox ? "glBegin" : "glColor3f");
            ASSERT_FALSE(draw.empty());
            const auto names = glrec::Names({"glDisable", "glColor3f", "glBegin"});
            EXPECT_EQ(names[0], "glDisable");
            EXPECT_EQ(names[1], "glDisable");
        }
    }
}

// ---- Overlay ----------------------------------------------------------------

TEST_F(FrameTest, OverlayTextFormats) {
    struct Case {
        unsigned Engine;
        int Fps;
        bool Lists;
        const char* Text;
    };
    const Case cases[] = {
        {0, 0, false, "V-6  0 FPS  Immediate mode"},
        {1, 61, true, "Inline-4  61 FPS  Display Lists"},
        {2, -2147483647 - 1, false, "Boxer-6  -2147483648 FPS  Immediate mode"},
    };
    for (const Case& c : cases) {
        App.EngineIndex = c.Engine;
        App.InfoFps = c.Fps;
        App.UseDisplayLists = c.Lists;
        char text[64];
        EXPECT_EQ(FormatInfoText(text, sizeof text), std::strlen(c.Text));
        EXPECT_STREQ(text, c.Text);
    }
    char small[4];
    EXPECT_EQ(FormatInfoText(small, sizeof small), 3u);
    EXPECT_STREQ(small, "Box");
}

TEST_F(FrameTest, OverlayPlacesTheTextAtTheLowerLeft) {
    DrawInfoOverlay();
    const auto pos = glrec::Named("glWindowPos2iARB");
    ASSERT_EQ(pos.size(), 1u);
    EXPECT_EQ(pos[0].Args, (std::vector<double>{10, 10}));
    EXPECT_EQ(FakeGlut.BitmapText, "V-6  0 FPS  Immediate mode");
    EXPECT_TRUE(FakeGlut.BitmapFontsAll8By13);
    EXPECT_EQ(glrec::Names({"glColor3f", "glWindowPos2iARB"}),
              (std::vector<std::string>{"glColor3f", "glWindowPos2iARB"}))
        << "white is set before the raster position takes it";
}

TEST_F(FrameTest, OverlayUsesTheCoreCommandOrDrawsNoText) {
    const auto arb = GlBindEntryPoints.glbind_glWindowPos2iARB;
    GlBindEntryPoints.glbind_glWindowPos2iARB = nullptr;
    DrawInfoOverlay();
    EXPECT_EQ(glrec::Named("glWindowPos2i").size(), 1u);
    EXPECT_EQ(FakeGlut.BitmapText, "V-6  0 FPS  Immediate mode");

    const auto core = GlBindEntryPoints.glbind_glWindowPos2i;
    GlBindEntryPoints.glbind_glWindowPos2i = nullptr;
    ResetFakeGlut();
    glrec::Reset();
    DrawInfoOverlay();
    EXPECT_EQ(FakeGlut.BitmapText, "");
    GlBindEntryPoints.glbind_glWindowPos2iARB = arb;
    GlBindEntryPoints.glbind_glWindowPos2i = core;
}

// ---- Rates ------------------------------------------------------------------

TEST_F(FrameTest, OverlayRateStartsAtZeroThenRoundsEachSecond) {
    FakeGlut.ElapsedTime = 2000;
    UpdateInfoRate();
    EXPECT_EQ(App.InfoT0, 2.0);
    EXPECT_EQ(App.InfoFps, 0);
    EXPECT_EQ(App.InfoFrames, 1) << "the first frame counts towards the first second";

    struct Case {
        int FramesBefore; // already counted; the call adds one
        int Ms;           // time of the call, from InfoT0 = 2.0 s
        int Fps;
    };
    const Case cases[] = {
        {59, 3000, 60},  // 60 frames in 1.0 s
        {118, 4000, 60}, // 59.5 per second rounds up
        {296, 7000, 59}, // 59.4 per second rounds down
        {10, 2999, 7},   // under a second: the last rate stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Ms);
        App.InfoT0 = 2.0;
        App.InfoFps = 7;
        App.InfoFrames = c.FramesBefore;
        FakeGlut.ElapsedTime = c.Ms;
        UpdateInfoRate();
        EXPECT_EQ(App.InfoFps, c.Fps);
        const bool updated = c.Ms - 2000 >= 1000;
        EXPECT_EQ(App.InfoFrames, updated ? 0 : c.FramesBefore + 1);
        EXPECT_EQ(App.InfoT0, updated ? c.Ms / 1000.0 : 2.0);
    }
}

TEST_F(FrameTest, ConsoleRateLineEveryFiveSeconds) {
    App.ConsoleFrames = 298;
    FakeGlut.ElapsedTime = 4999;
    testing::internal::CaptureStdout();
    ReportConsoleRate(); // 299 frames, not yet five seconds
    FakeGlut.ElapsedTime = 5000;
    ReportConsoleRate();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "300 frames in  5.000 seconds = 60.000 FPS\n");
    EXPECT_EQ(App.ConsoleT0, 5000);
    EXPECT_EQ(App.ConsoleFrames, 0);
}

TEST_F(FrameTest, RatesKeepCountingAcrossTheClockTurningNegative) {
    // GLUT's int clock goes from INT_MAX to INT_MIN after about 24.8 days.
    App.ConsoleT0 = 2147483647 - 4000;
    App.ConsoleFrames = 99;
    FakeGlut.ElapsedTime = -2147483647 - 1 + 999; // 5000 ms later
    testing::internal::CaptureStdout();
    ReportConsoleRate();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "100 frames in  5.000 seconds = 20.000 FPS\n");

    App.InfoT0 = 2147483.0;
    App.InfoFrames = 9;
    App.InfoFps = 3;
    FakeGlut.ElapsedTime = -2147483647 - 1 + 352; // 1.0 s later
    UpdateInfoRate();
    EXPECT_EQ(App.InfoFps, 10);
}

// GL calls recorded when the frame swapped.
std::size_t GlCallsAtSwap = 0;

TEST_F(FrameTest, FrameUpdatesBothRatesAndDrawsTheOverlayOnlyWhenShown) {
    for (bool shown : {true, false}) {
        ResetFakeGlut();
        ResetApp();
        glrec::Reset();
        App.ShowInfo = shown;
        // Past the console interval, so the report's clock read and output are in the frame.
        FakeGlut.ElapsedTime = 6000;
        FakeGlut.OnSwap = [] { GlCallsAtSwap = glrec::Log().size(); };
        GlCallsAtSwap = 0;
        testing::internal::CaptureStdout();
        RenderFrame();
        EXPECT_FALSE(testing::internal::GetCapturedStdout().empty());
        EXPECT_EQ(App.InfoFrames, 1);
        EXPECT_EQ(App.ConsoleFrames, 0) << "reported and restarted";
        EXPECT_EQ(FakeGlut.BitmapText.empty(), !shown);
        // The swap is the frame's last call: no GLUT and no GL call after it.
        EXPECT_EQ(FakeGlut.Swaps, 1);
        ASSERT_FALSE(FakeGlut.Calls.empty());
        EXPECT_EQ(FakeGlut.Calls.back(), "glutSwapBuffers");
        EXPECT_GT(GlCallsAtSwap, 0u);
        EXPECT_EQ(glrec::Log().size(), GlCallsAtSwap);
    }
}

} // namespace
