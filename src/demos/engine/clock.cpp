// SPDX-License-Identifier: MIT
// The animation clock: the crank angle follows GLUT's elapsed time alone, so
// it does not depend on the frame rate or on how long animation was off.

#include "glbind/glbind.h" // first: the GL declarations GLUT's header builds on
#include <GL/freeglut.h>   // glutGet, glutPostRedisplay

#include "demos/engine/clock.h"
#include "demos/engine/state.h" // App

#include <climits> // INT_MAX, INT_MIN

// ---- Constants --------------------------------------------------------------

namespace {

// Whole milliseconds in which the crank makes whole turns (six at 600 degrees
// per second); reducing the time by it changes no angle.
constexpr int ClockPeriod = 3600;

} // namespace

// ---- Public functions -------------------------------------------------------

int CrankAngleAt(int t) {
    // Past about 5 h 58 min t * 100 no longer fits in 32 bits.
    if (t > INT_MAX / 100 || t < INT_MIN / 100) {
        t %= ClockPeriod;
    }
    const int n = t * 100;
    const float f = static_cast<float>(n) * 0.006f;
    const int a = static_cast<int>(f);
    return a % 360;
}

void OnIdle() {
    App.CrankAngle = static_cast<float>(CrankAngleAt(glutGet(GLUT_ELAPSED_TIME)));
    glutPostRedisplay();
}
