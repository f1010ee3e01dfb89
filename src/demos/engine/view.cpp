// SPDX-License-Identifier: MIT
// View control: projection for the window size, left-drag trackball rotation
// and middle-drag eye distance. The rotation is built up from each pair of
// successive drag positions; the zoom is absolute, measured from the press.

#include "glbind/glbind.h" // every OpenGL command, through the entry table
#include <GL/freeglut.h>   // button and state codes, glutPostRedisplay

#include "demos/engine/view.h"
#include "demos/engine/state.h" // App
#include "util/trackball.h"     // TrackballSpin, QuatCompose

using glintwork::QuatCompose;
using glintwork::TrackballSpin;

// ---- Internal helpers -------------------------------------------------------

namespace {

// A window 0 pixels wide or high is measured as 1, so no size divides by zero.
int AtLeastOne(int size) {
    return size < 1 ? 1 : size;
}

} // namespace

// ---- Public functions -------------------------------------------------------

float NormaliseX(int px, int width) {
    const double w = AtLeastOne(width);
    return static_cast<float>((2.0 * px - w) / w);
}

float NormaliseY(int py, int height) {
    const double h = AtLeastOne(height);
    return static_cast<float>((h - 2.0 * py) / h);
}

void OnReshape(int width, int height) {
    const float aspect =
        static_cast<float>(AtLeastOne(width)) / static_cast<float>(AtLeastOne(height));
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const float left = -0.5f * aspect;
    const float right = 0.5f * aspect;
    glFrustum(left, right, -0.5, 0.5, 2.0, 50.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    App.WindowWidth = width;
    App.WindowHeight = height;
}

void OnMouseButton(int button, int state, int x, int y) {
    if (button == GLUT_LEFT_BUTTON) {
        if (state == GLUT_DOWN) {
            App.LastMouseX = x;
            App.LastMouseY = y;
            App.Rotating = true;
        } else if (state == GLUT_UP) {
            App.Rotating = false;
        }
    } else if (button == GLUT_MIDDLE_BUTTON) {
        if (state == GLUT_DOWN) {
            App.LastMouseX = x;
            App.LastMouseY = y;
            App.ZoomStartDistance = App.ViewDistance;
            App.Zooming = true;
        } else if (state == GLUT_UP) {
            App.Zooming = false;
        }
    }
}

void OnMouseDrag(int x, int y) {
    if (App.Rotating) {
        const float p1x = NormaliseX(App.LastMouseX, App.WindowWidth);
        const float p1y = NormaliseY(App.LastMouseY, App.WindowHeight);
        const float p2x = NormaliseX(x, App.WindowWidth);
        const float p2y = NormaliseY(y, App.WindowHeight);
        Quaternion spin;
        TrackballSpin(spin, p1x, p1y, p2x, p2y);
        App.LastMouseX = x;
        App.LastMouseY = y;
        QuatCompose(spin, App.ViewQuat, App.ViewQuat);
        glutPostRedisplay();
    } else if (App.Zooming) {
        // In 64 bits so that no pair of positions can overflow the difference.
        const long long d = static_cast<long long>(y) - App.LastMouseY;
        App.ViewDistance = App.ZoomStartDistance + static_cast<float>(0.01 * d);
        glutPostRedisplay();
    }
}
