// SPDX-License-Identifier: MIT
// Rendering styles and display lists on a real GL context: the demo's own
// start-up opens a GLUT window on the display the test is given (skipped when
// there is none), then the tests read back the GL state each style leaves,
// the lists' existence, and pixels of frames drawn with and without lists.

#include "glbind/glbind.h" // every OpenGL command, through the entry table
#include <GL/freeglut.h>   // glutMainLoopEvent

#include "demos/engine/app.h"          // StartUp
#include "demos/engine/engine_table.h" // EngineTable and its list ids
#include "demos/engine/frame.h"        // RenderFrame
#include "demos/engine/state.h"        // App
#include "demos/engine/styles.h"       // the actions under test
#include "demos/engine/view.h"         // OnReshape

#include <gtest/gtest.h>

#include <algorithm> // std::max
#include <cstdlib>   // std::getenv, std::abs
#include <set>       // distinct list ids
#include <vector>    // pixels

namespace {

// ---- Types ------------------------------------------------------------------

// The GL state the rendering styles set.
struct StyleState {
    bool Lighting, Texture2D, Blend, LineSmooth, GenS, GenT;
    GLint PolygonMode[2]; // front, back
    GLfloat Ambient;      // red of the light model's ambient colour (all three equal)
    GLfloat LineWidth;
    // Start-up state that no style may touch.
    bool DepthTest, Light0, Normalize;
};

// ---- State ------------------------------------------------------------------

bool Started = false;
StyleState StartState;

// ---- Internal helpers -------------------------------------------------------

StyleState ReadStyleState() {
    StyleState s{};
    s.Lighting = glIsEnabled(GL_LIGHTING);
    s.Texture2D = glIsEnabled(GL_TEXTURE_2D);
    s.Blend = glIsEnabled(GL_BLEND);
    s.LineSmooth = glIsEnabled(GL_LINE_SMOOTH);
    s.GenS = glIsEnabled(GL_TEXTURE_GEN_S);
    s.GenT = glIsEnabled(GL_TEXTURE_GEN_T);
    glGetIntegerv(GL_POLYGON_MODE, s.PolygonMode);
    GLfloat ambient[4] = {};
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
    EXPECT_EQ(ambient[0], ambient[1]);
    EXPECT_EQ(ambient[0], ambient[2]);
    EXPECT_EQ(ambient[3], 1.0f);
    s.Ambient = ambient[0];
    glGetFloatv(GL_LINE_WIDTH, &s.LineWidth);
    s.DepthTest = glIsEnabled(GL_DEPTH_TEST);
    s.Light0 = glIsEnabled(GL_LIGHT0);
    s.Normalize = glIsEnabled(GL_NORMALIZE);
    return s;
}

void ExpectState(const StyleState& want, const StyleState& got) {
    EXPECT_EQ(want.Lighting, got.Lighting);
    EXPECT_EQ(want.Texture2D, got.Texture2D);
    EXPECT_EQ(want.Blend, got.Blend);
    EXPECT_EQ(want.LineSmooth, got.LineSmooth);
    EXPECT_EQ(want.GenS, got.GenS);
    EXPECT_EQ(want.GenT, got.GenT);
    EXPECT_EQ(want.PolygonMode[0], got.PolygonMode[0]);
    EXPECT_EQ(want.PolygonMode[1], got.PolygonMode[1]);
    EXPECT_FLOAT_EQ(want.Ambient, got.Ambient);
    EXPECT_FLOAT_EQ(want.LineWidth, got.LineWidth);
    EXPECT_EQ(want.DepthTest, got.DepthTest);
    EXPECT_EQ(want.Light0, got.Light0);
    EXPECT_EQ(want.Normalize, got.Normalize);
}

// The styles' rows, found by name.
const unsigned int Solid = RenderStyleRow("solid");
const unsigned int Wire = RenderStyleRow("wire");
const unsigned int Reflect = RenderStyleRow("reflect");

// Cycles until the given style is current.
void SelectStyle(unsigned int style) {
    ASSERT_LT(style, RenderStyleCount) << "no style has this row";
    while (App.RenderStyle != style) {
        CycleRenderStyle();
    }
}

std::vector<unsigned int*> AllListIds() {
    std::vector<unsigned int*> ids;
    for (EngineModel& row : EngineTable) {
        ids.insert(ids.end(),
                   {&row.CrankshaftListId, &row.RodListId, &row.PistonListId, &row.BlockListId});
    }
    return ids;
}

// The frame RenderFrame last drew, read from the back buffer when it asks for
// the swap (see glutSwapBuffers below).
std::vector<unsigned char> Frame;

// One frame through the display callback.
std::vector<unsigned char> DrawAndRead() {
    Frame.clear();
    RenderFrame();
    EXPECT_FALSE(Frame.empty()) << "RenderFrame did not swap";
    return Frame;
}

// The program's start-up, once per process: GLUT cannot be initialised twice.
class OptionsGl : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "no X display";
        }
        if (!Started) {
            int argc = 1;
            char name[] = "options_gl_test";
            char* argv[] = {name, nullptr};
            StartUp(&argc, argv);
            // Let the window map and report its size; the frames below are
            // drawn by hand.
            for (int i = 0; i < 20; ++i) {
                glutMainLoopEvent();
            }
            StartState = ReadStyleState();
            Started = true;
        }
    }
};

// ---- Tests ------------------------------------------------------------------

TEST_F(OptionsGl, StartUpLeavesTheSolidStyle) {
    StyleState solid{};
    solid.Lighting = true;
    solid.PolygonMode[0] = solid.PolygonMode[1] = GL_FILL;
    solid.Ambient = 0.2f;
    solid.LineWidth = 1.0f;
    solid.DepthTest = solid.Light0 = solid.Normalize = true;
    ExpectState(solid, StartState);
}

TEST_F(OptionsGl, EachStyleSetsItsStateAndTheCycleReturnsToTheStart) {
    SelectStyle(Solid);
    StyleState wire = StartState;
    wire.Lighting = false;
    wire.Blend = wire.LineSmooth = true;
    wire.PolygonMode[0] = wire.PolygonMode[1] = GL_LINE;
    wire.LineWidth = 1.5f;
    StyleState reflect = StartState;
    reflect.Texture2D = reflect.GenS = reflect.GenT = true;
    reflect.Ambient = 0.4f;
    reflect.LineWidth = 1.5f; // the reset leaves the wire style's width
    StyleState solidAgain = StartState;
    solidAgain.LineWidth = 1.5f;

    struct Step {
        unsigned int Style;
        const StyleState* Want;
    };
    const Step steps[] = {
        {Wire, &wire}, {Reflect, &reflect}, {Solid, &solidAgain},
        {Wire, &wire}, {Reflect, &reflect}, {Solid, &solidAgain},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "style " << step.Style);
        CycleRenderStyle();
        EXPECT_EQ(step.Style, App.RenderStyle);
        ExpectState(*step.Want, ReadStyleState());
    }
}

TEST_F(OptionsGl, ListsAreRecordedDeletedAndRecordedAgain) {
    ASSERT_FALSE(App.UseDisplayLists);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        ToggleDisplayLists();
        EXPECT_TRUE(App.UseDisplayLists);
        std::set<unsigned int> distinct;
        for (unsigned int* id : AllListIds()) {
            EXPECT_NE(0u, *id);
            EXPECT_TRUE(glIsList(*id));
            distinct.insert(*id);
        }
        EXPECT_EQ(12u, distinct.size());

        ToggleDisplayLists();
        EXPECT_FALSE(App.UseDisplayLists);
        for (unsigned int* id : AllListIds()) {
            EXPECT_EQ(0u, *id);
        }
        for (unsigned int id : distinct) {
            EXPECT_FALSE(glIsList(id)) << "list " << id << " was not deleted";
        }
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

// Lists replay the same commands, so geometry, depth and lighting come out
// bit for bit the same (as they do here in the solid and wire styles). In the
// reflective style the renderer computes the sphere-map coordinates of stored
// list vertices along another path, which rounds them slightly differently and
// moves texture samples by a fraction of a texel: a few levels in some
// percent of the pixels. So the test allows 8 levels per channel in at most
// 5% of the pixels; a part missing or drawn from the wrong list changes many
// thousands of pixels by far more.
TEST_F(OptionsGl, FramesFromListsMatchImmediateFrames) {
    App.ShowInfo = false; // its text names the drawing mode
    App.ShowBox = true;
    App.ShowBlock = true;
    App.CrankAngle = 37.0f;
    const unsigned int styles[] = {Solid, Wire, Reflect};
    for (unsigned int style : styles) {
        for (unsigned int engine = 0; engine < EngineCount; ++engine) {
            SCOPED_TRACE(testing::Message() << "style " << style << ", engine " << engine);
            SelectStyle(style);
            App.EngineIndex = engine;
            const std::vector<unsigned char> immediate = DrawAndRead();
            ToggleDisplayLists();
            const std::vector<unsigned char> listed = DrawAndRead();
            ToggleDisplayLists();

            std::size_t background = 0, differing = 0;
            int largest = 0;
            for (std::size_t i = 0; i < immediate.size(); i += 4) {
                // The clear colour, 0.3 grey: 76 or 77.
                if (std::abs(immediate[i] - 77) <= 1 && immediate[i] == immediate[i + 1] &&
                    immediate[i] == immediate[i + 2]) {
                    ++background;
                }
                int pixel = 0;
                for (std::size_t c = 0; c < 3; ++c) {
                    pixel = std::max(pixel, std::abs(immediate[i + c] - listed[i + c]));
                }
                largest = std::max(largest, pixel);
                differing += pixel > 0;
            }
            const std::size_t count = immediate.size() / 4;
            // The frame shows both the scene and the background around it.
            EXPECT_GT(background, count / 40);
            EXPECT_LT(background, count * 9 / 10);
            EXPECT_LE(differing, count / 20);
            EXPECT_LE(largest, 8);
        }
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

} // namespace

// Takes the place of GLUT's swap for the program's calls: reads the finished
// frame from the back buffer instead, so the picture does not depend on how
// the window system presents the front buffer of a window no main loop runs.
void glutSwapBuffers() {
    Frame.assign(static_cast<std::size_t>(App.WindowWidth) *
                     static_cast<std::size_t>(App.WindowHeight) * 4,
                 0);
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, App.WindowWidth, App.WindowHeight, GL_RGBA, GL_UNSIGNED_BYTE, Frame.data());
}
