// SPDX-License-Identifier: MIT
// The animation clock: crank angle from GLUT's elapsed time, exact while
// t * 100 fits in 32 bits and still turning at 600 degrees per second after.

#include "glbind/glbind.h" // first, as everywhere
#include <GL/freeglut.h>

#include "demos/engine/clock.h" // CrankAngleAt, OnIdle
#include "demos/engine/state.h" // App
#include "support/fake_glut.h"

#include <gtest/gtest.h>

#include <climits> // INT_MAX, INT_MIN
#include <cstdint> // std::int64_t
#include <cstdlib> // std::abs

namespace {

// Past the overflow point the angle is the ideal one: 0.6 degrees per ms, truncated.
int IdealAngle(int t) {
    return static_cast<int>((static_cast<std::int64_t>(t) * 3 / 5) % 360);
}

constexpr int LastExact = INT_MAX / 100; // the largest t whose t * 100 fits

TEST(CrankAngleAt, WorkedValues) {
    const int cases[][2] = {{0, 0}, {1, 0}, {2, 1}, {600, 0}, {1000, 240}, {1666, 279}};
    for (const auto& c : cases) {
        EXPECT_EQ(CrankAngleAt(c[0]), c[1]) << "t = " << c[0];
    }
}

TEST(CrankAngleAt, PastTheOverflowPointUpToTheLargestElapsedTime) {
    const int times[] = {LastExact + 1, LastExact + 1000, 100000000, INT_MAX - 1000, INT_MAX};
    for (int t : times) {
        SCOPED_TRACE(t);
        EXPECT_EQ(CrankAngleAt(t), IdealAngle(t));
        // A second later the crank has turned by 600 degrees, that is 240 of a turn.
        if (t <= INT_MAX - 1000) {
            EXPECT_EQ((CrankAngleAt(t + 1000) - CrankAngleAt(t) + 360) % 360, 240);
        }
    }
    // No jump of more than a step or two across the overflow point.
    const int step = CrankAngleAt(LastExact + 1) - CrankAngleAt(LastExact);
    EXPECT_LE(std::abs(step), 2);
}

TEST(CrankAngleAt, WrappedNegativeClockStaysWithinATurn) {
    // GLUT's int clock turns negative after about 24.8 days.
    for (int t : {-1, -1000, LastExact * -1 - 1, INT_MIN + 1, INT_MIN}) {
        const int a = CrankAngleAt(t);
        EXPECT_GT(a, -360) << t;
        EXPECT_LE(a, 0) << t;
    }
}

TEST(OnIdle, SetsTheClockAngleAndPostsARedisplay) {
    ResetFakeGlut();
    App.CrankAngle = 123.0f; // e.g. stepped by a key while paused
    FakeGlut.ElapsedTime = 1000;
    OnIdle();
    EXPECT_EQ(App.CrankAngle, 240.0f);
    EXPECT_EQ(FakeGlut.PostRedisplays, 1);
}

} // namespace
