// SPDX-License-Identifier: MIT
// The trackball's names live in namespace glintwork: a program whose maths library declares its
// own Quaternion, before the trackball's header, compiles and uses both.
typedef struct Vector4 {
    float x, y, z, w;
} Vector4;
typedef Vector4 Quaternion;

#include "util/trackball.h"

#include <gtest/gtest.h>

#include <type_traits>

TEST(TrackballNamespace, ItsQuaternionBesideAnotherLibrarys) {
    static_assert(!std::is_same_v<Quaternion, glintwork::Quaternion>);
    const Quaternion theirs = {0.0f, 0.0f, 0.0f, 4.0f};
    glintwork::Quaternion ours = {1.0f, 2.0f, 3.0f, 4.0f};
    glintwork::TrackballSpin(ours, 0.25f, 0.25f, 0.25f, 0.25f); // no drag: the identity
    EXPECT_EQ(ours.w, 1.0f);
    EXPECT_EQ(theirs.w, 4.0f);
}
