// SPDX-License-Identifier: MIT
// View control: pointer normalisation, the trackball drag, the absolute zoom
// and the projection for the window size.

#include "glbind/glbind.h" // first, as everywhere
#include <GL/freeglut.h>   // button and state codes

#include "demos/engine/state.h" // App
#include "demos/engine/view.h"
#include "support/fake_glut.h"
#include "support/gl_recorder.h"

#include <gtest/gtest.h>

#include <climits> // INT_MAX, INT_MIN
#include <cmath>   // std::isfinite

using glintwork::ComposeCount;

namespace {

class ViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetFakeGlut();
        glrec::Install();
        App.WindowWidth = 800;
        App.WindowHeight = 500;
        App.ViewDistance = 12.0f;
        App.ViewQuat = {0.0f, 0.0f, 0.0f, 1.0f};
        App.Rotating = false;
        App.Zooming = false;
        ComposeCount = 0;
    }
};

TEST(Normalise, EdgesCentreAndBeyond) {
    struct Case {
        int Pixel, Size;
        float X, Y;
    };
    const Case cases[] = {
        {0, 800, -1.0f, 1.0f},
        {800, 800, 1.0f, -1.0f},
        {400, 800, 0.0f, 0.0f},
        {-400, 800, -2.0f, 2.0f},
        {200, 800, -0.5f, 0.5f},
        // Twice as wide as high: both full spans are 2.
        {0, 400, -1.0f, 1.0f},
        {400, 400, 1.0f, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Pixel << " of " << c.Size);
        EXPECT_EQ(NormaliseX(c.Pixel, c.Size), c.X);
        EXPECT_EQ(NormaliseY(c.Pixel, c.Size), c.Y);
    }
    // A window of no size still gives finite positions.
    EXPECT_TRUE(std::isfinite(NormaliseX(5, 0)));
    EXPECT_TRUE(std::isfinite(NormaliseY(5, 0)));
}

TEST_F(ViewTest, MiddleDragZoomsFromThePressDistance) {
    OnMouseButton(GLUT_MIDDLE_BUTTON, GLUT_DOWN, 100, 100);
    EXPECT_EQ(App.ZoomStartDistance, 12.0f);
    OnMouseDrag(100, 200); // 100 pixels down
    EXPECT_EQ(App.ViewDistance, 13.0f);
    OnMouseDrag(300, 100); // back to the press row; x is not used
    EXPECT_EQ(App.ViewDistance, 12.0f);
    EXPECT_EQ(App.LastMouseX, 100);
    EXPECT_EQ(App.LastMouseY, 100);
    EXPECT_EQ(FakeGlut.PostRedisplays, 2);
    OnMouseButton(GLUT_MIDDLE_BUTTON, GLUT_UP, 300, 100);
    OnMouseDrag(300, 500); // no button: nothing
    EXPECT_EQ(App.ViewDistance, 12.0f);
    EXPECT_EQ(FakeGlut.PostRedisplays, 2);
}

TEST_F(ViewTest, ZoomFarPastTheEyeStaysFinite) {
    OnMouseButton(GLUT_MIDDLE_BUTTON, GLUT_DOWN, 0, INT_MAX);
    OnMouseDrag(0, INT_MIN); // the full int range upward in one step
    EXPECT_TRUE(std::isfinite(App.ViewDistance));
    EXPECT_LT(App.ViewDistance, -4.0e7f);
}

TEST_F(ViewTest, ButtonsAloneChangeNoViewAndPostNothing) {
    const int buttons[] = {GLUT_LEFT_BUTTON, GLUT_MIDDLE_BUTTON, GLUT_RIGHT_BUTTON};
    for (int button : buttons) {
        OnMouseButton(button, GLUT_DOWN, 10, 20);
        OnMouseButton(button, GLUT_UP, 30, 40);
    }
    EXPECT_FALSE(App.Rotating);
    EXPECT_FALSE(App.Zooming);
    EXPECT_EQ(App.ViewDistance, 12.0f);
    EXPECT_EQ(App.ViewQuat.w, 1.0f);
    EXPECT_EQ(FakeGlut.PostRedisplays, 0);
}

TEST_F(ViewTest, LeftDragTurnsByTheTrackballSpin) {
    // From the centre to half way to the right edge: the worked trackball step.
    OnMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 400, 250);
    OnMouseDrag(600, 250);
    EXPECT_FLOAT_EQ(App.ViewQuat.x, 0.0f);
    EXPECT_FLOAT_EQ(App.ViewQuat.y, -0.33119124f);
    EXPECT_FLOAT_EQ(App.ViewQuat.z, 0.0f);
    EXPECT_FLOAT_EQ(App.ViewQuat.w, 0.94356364f);
    EXPECT_EQ(App.LastMouseX, 600);
    EXPECT_EQ(FakeGlut.PostRedisplays, 1);

    // The same position again composes the identity and still redraws.
    const Quaternion before = App.ViewQuat;
    OnMouseDrag(600, 250);
    EXPECT_EQ(App.ViewQuat.y, before.y);
    EXPECT_EQ(App.ViewQuat.w, before.w);
    EXPECT_EQ(ComposeCount, 2);
    EXPECT_EQ(FakeGlut.PostRedisplays, 2);
}

TEST_F(ViewTest, NewSpinIsAppliedOnTheRightOfTheView) {
    // Start turned a quarter about x, then drag up from the centre (a turn about x too)
    // and right (about -y); old * spin differs from spin * old in its z part.
    const float h = 0.70710677f;
    App.ViewQuat = {h, 0.0f, 0.0f, h};
    OnMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 400, 250);
    OnMouseDrag(600, 250);
    const float sy = -0.33119124f, sw = 0.94356364f;
    // Hamilton product (h, 0, 0, h) * (0, sy, 0, sw): z = h * sy.
    EXPECT_NEAR(App.ViewQuat.x, h * sw, 1e-6f);
    EXPECT_NEAR(App.ViewQuat.y, h * sy, 1e-6f);
    EXPECT_NEAR(App.ViewQuat.z, h * sy, 1e-6f);
    EXPECT_NEAR(App.ViewQuat.w, h * sw, 1e-6f);
}

TEST_F(ViewTest, BothButtonsHeldOnlyRotateAndLoseTheEarlierZoom) {
    OnMouseButton(GLUT_MIDDLE_BUTTON, GLUT_DOWN, 100, 100);
    OnMouseDrag(100, 150);
    EXPECT_EQ(App.ViewDistance, 12.5f);
    OnMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 300, 300);
    OnMouseDrag(310, 310);
    EXPECT_EQ(App.ViewDistance, 12.5f); // rotating only
    EXPECT_NE(App.ViewQuat.w, 1.0f);
    OnMouseButton(GLUT_LEFT_BUTTON, GLUT_UP, 310, 310);
    // The zoom is measured again from the last rotation position.
    OnMouseDrag(310, 320);
    EXPECT_FLOAT_EQ(App.ViewDistance, 12.1f);
}

TEST_F(ViewTest, ReshapeKeepsTheVerticalFieldOfView) {
    struct Case {
        int Width, Height;
        double HalfWidth; // at the near plane
    };
    // A size of 0 is measured as 1 so that the frustum stays finite.
    const Case cases[] = {{800, 500, 0.8}, {500, 500, 0.5}, {1000, 500, 1.0},
                          {0, 0, 0.5},     {1, 0, 0.5},     {0, 10, 0.05}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Width << " x " << c.Height);
        glrec::Reset();
        OnReshape(c.Width, c.Height);
        const auto frustum = glrec::Named("glFrustum");
        ASSERT_EQ(frustum.size(), 1u);
        const std::vector<double> expected = {-c.HalfWidth, c.HalfWidth, -0.5, 0.5, 2.0, 50.0};
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_NEAR(frustum[0].Args[i], expected[i], 1e-6) << i;
        }
        const auto viewport = glrec::Named("glViewport");
        ASSERT_EQ(viewport.size(), 1u);
        EXPECT_EQ(viewport[0].Args, (std::vector<double>{0, 0, double(c.Width), double(c.Height)}));
        EXPECT_EQ(glrec::MatrixMode(), static_cast<GLenum>(GL_MODELVIEW));
        EXPECT_EQ(App.WindowWidth, c.Width);
        EXPECT_EQ(App.WindowHeight, c.Height);
    }
    EXPECT_EQ(FakeGlut.PostRedisplays, 0);
}

TEST_F(ViewTest, DragInAWindowOfNoSizeKeepsTheViewFinite) {
    OnReshape(0, 0);
    OnMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 0, 0);
    OnMouseDrag(3, 7);
    for (float v : {App.ViewQuat.x, App.ViewQuat.y, App.ViewQuat.z, App.ViewQuat.w}) {
        EXPECT_TRUE(std::isfinite(v));
    }
}

} // namespace
