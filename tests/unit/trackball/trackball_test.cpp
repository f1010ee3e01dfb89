// SPDX-License-Identifier: MIT
// Trackball arithmetic: the worked values to their printed digits, the
// renormalisation cadence and long chains of compositions.
#include "util/trackball.h"

#include <gtest/gtest.h>

#include <cmath>   // std::sqrt, std::nextafter
#include <cstdio>  // std::snprintf
#include <cstdlib> // std::strtod
#include <string>

using namespace glintwork;

namespace {

// Significant digits written in a decimal such as "0.33119124" or "-4.371139e-8".
int SignificantDigits(const std::string& text) {
    int digits = 0;
    bool leading = true;
    for (char c : text) {
        if (c == 'e' || c == 'E') {
            break;
        }
        if (c < '0' || c > '9') {
            continue;
        }
        if (leading && c == '0') {
            continue;
        }
        leading = false;
        ++digits;
    }
    return digits;
}

std::string Rounded(double value, int digits) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, value);
    return buffer;
}

// The value, rounded to as many significant digits as the expected text
// shows, reads the same as that text.
::testing::AssertionResult Printed(float value, const std::string& expected) {
    const int digits = SignificantDigits(expected);
    if (digits == 0) {
        if (value == 0.0f) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "got " << value << ", expected 0";
    }
    const std::string got = Rounded(value, digits);
    const std::string want = Rounded(std::strtod(expected.c_str(), nullptr), digits);
    if (got == want) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "got " << got << ", expected " << want;
}

float Length(const Quaternion& q) {
    return std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
}

struct SpinCase {
    float p1x, p1y, p2x, p2y;
    const char *x, *y, *z, *w;
};

TEST(TrackballSpin, WorkedDrags) {
    const SpinCase cases[] = {
        {0.0f, 0.0f, 0.5f, 0.0f, "0", "-0.33119124", "0", "0.94356364"},
        {0.0f, 0.0f, 0.0f, 0.5f, "0.33119124", "0", "0", "0.94356364"},
        // Both ends on the hyperbolic sheet; the chord clamps to a half turn.
        {-0.9f, 0.0f, 0.9f, 0.0f, "0", "-1", "0", "-4.371139e-8"},
    };
    for (const SpinCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "(" << c.p1x << ", " << c.p1y << ") to (" << c.p2x << ", " << c.p2y << ")");
        Quaternion q{9, 9, 9, 9};
        TrackballSpin(q, c.p1x, c.p1y, c.p2x, c.p2y);
        EXPECT_TRUE(Printed(q.x, c.x));
        EXPECT_TRUE(Printed(q.y, c.y));
        EXPECT_TRUE(Printed(q.z, c.z));
        EXPECT_TRUE(Printed(q.w, c.w));
    }
}

TEST(TrackballSpin, SamePointIsExactlyTheIdentity) {
    Quaternion q{9, 9, 9, 9};
    TrackballSpin(q, 0.25f, -0.75f, 0.25f, -0.75f);
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
    EXPECT_EQ(q.w, 1.0f);
}

TEST(ProjectToSphere, SphereSheetAndTheBoundary) {
    EXPECT_EQ(ProjectToSphere(TrackballRadius, 0.0f, 0.0f), 0.8f);
    EXPECT_TRUE(Printed(ProjectToSphere(TrackballRadius, 0.5f, 0.0f), "0.6244999"));
    EXPECT_TRUE(Printed(ProjectToSphere(TrackballRadius, 0.6f, 0.0f), "0.53333336"));
    EXPECT_TRUE(Printed(ProjectToSphere(TrackballRadius, -0.9f, 0.0f), "0.35555559"));

    // The two single-precision distances either side of r/sqrt(2).
    const double bound = 0.5656854333786078;
    const float below = 0.56568539f;
    const float above = 0.56568545f;
    ASSERT_LT(static_cast<double>(below), bound);
    ASSERT_EQ(std::nextafter(below, 1.0f), above);
    ASSERT_GE(static_cast<double>(above), bound);
    EXPECT_TRUE(Printed(ProjectToSphere(TrackballRadius, below, 0.0f), "0.56568551"));
    EXPECT_TRUE(Printed(ProjectToSphere(TrackballRadius, above, 0.0f), "0.56568545"));
    // The distance is a length: the direction of the point does not matter.
    EXPECT_EQ(ProjectToSphere(TrackballRadius, 0.0f, -above),
              ProjectToSphere(TrackballRadius, above, 0.0f));
}

TEST(QuatFromAxisAngle, AxisLengthDoesNotMatter) {
    const float unit[3] = {0.0f, 0.0f, 1.0f};
    const float longer[3] = {0.0f, 0.0f, 7.5f};
    Quaternion a, b;
    QuatFromAxisAngle(unit, 1.0f, a);
    QuatFromAxisAngle(longer, 1.0f, b);
    EXPECT_EQ(a.z, b.z);
    EXPECT_EQ(a.w, b.w);
    EXPECT_FLOAT_EQ(a.z, std::sin(0.5f));
    EXPECT_FLOAT_EQ(a.w, std::cos(0.5f));
    EXPECT_EQ(a.x, 0.0f);
    EXPECT_EQ(a.y, 0.0f);
}

class QuatComposeTest : public ::testing::Test {
  protected:
    void SetUp() override { ComposeCount = 0; }
};

TEST_F(QuatComposeTest, IdentityOnEitherSideGivesTheOtherOperandExactly) {
    const Quaternion identity{0, 0, 0, 1};
    const Quaternion q{0.1f, -0.2f, 0.3f, 0.9f};
    Quaternion r;
    QuatCompose(identity, q, r);
    EXPECT_EQ(r.x, q.x);
    EXPECT_EQ(r.y, q.y);
    EXPECT_EQ(r.z, q.z);
    EXPECT_EQ(r.w, q.w);
    QuatCompose(q, identity, r);
    EXPECT_EQ(r.x, q.x);
    EXPECT_EQ(r.y, q.y);
    EXPECT_EQ(r.z, q.z);
    EXPECT_EQ(r.w, q.w);
}

TEST_F(QuatComposeTest, ProductOrderIsSecondTimesFirst) {
    // Quarter turns about x (q1) and about y (q2): q2*q1 and q1*q2 differ in
    // the sign of z.
    const float h = std::sqrt(0.5f);
    const Quaternion aboutX{h, 0, 0, h};
    const Quaternion aboutY{0, h, 0, h};
    Quaternion r;
    QuatCompose(aboutX, aboutY, r);
    EXPECT_FLOAT_EQ(r.x, 0.5f);
    EXPECT_FLOAT_EQ(r.y, 0.5f);
    EXPECT_FLOAT_EQ(r.z, -0.5f);
    EXPECT_FLOAT_EQ(r.w, 0.5f);
}

TEST_F(QuatComposeTest, ResultMayAliasEitherOperand) {
    const Quaternion a{0.1f, 0.2f, 0.3f, 0.9f};
    const Quaternion b{-0.3f, 0.1f, 0.4f, 0.8f};
    Quaternion expected;
    QuatCompose(a, b, expected);
    ComposeCount = 0;
    Quaternion second = b;
    QuatCompose(a, second, second);
    ComposeCount = 0;
    Quaternion first = a;
    QuatCompose(first, b, first);
    for (const Quaternion& got : {second, first}) {
        EXPECT_EQ(got.x, expected.x);
        EXPECT_EQ(got.y, expected.y);
        EXPECT_EQ(got.z, expected.z);
        EXPECT_EQ(got.w, expected.w);
    }
}

TEST_F(QuatComposeTest, EveryNinetyEighthCallRenormalises) {
    // A quaternion of length 2 composed with the identity keeps length 2
    // until the renormalising call.
    const Quaternion identity{0, 0, 0, 1};
    const Quaternion doubled{0.0f, 0.0f, 1.2f, 1.6f};
    for (int call = 1; call <= 196; ++call) {
        Quaternion r;
        QuatCompose(identity, doubled, r);
        if (call == 98 || call == 196) {
            EXPECT_FLOAT_EQ(Length(r), 1.0f) << "call " << call;
            EXPECT_EQ(ComposeCount, 0) << "call " << call;
        } else {
            EXPECT_EQ(r.w, 1.6f) << "call " << call;
            EXPECT_EQ(ComposeCount, call % 98) << "call " << call;
        }
    }
}

TEST_F(QuatComposeTest, AMillionCompositionsStayUnitLength) {
    Quaternion view{-0.194143f, 0.507848f, 0.115245f, 0.831335f};
    Quaternion spin;
    TrackballSpin(spin, 0.1f, 0.2f, 0.11f, 0.19f);
    for (int i = 0; i < 1000000; ++i) {
        QuatCompose(spin, view, view);
        ASSERT_TRUE(std::isfinite(view.w)) << "composition " << i;
    }
    // The drift between two renormalisations is a few units in the last place.
    EXPECT_NEAR(Length(view), 1.0f, 1e-5f);
}

TEST(QuatToMatrix, IdentityAndColumnOrder) {
    float m[16];
    QuatToMatrix(m, Quaternion{0, 0, 0, 1});
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(m[i], (i % 5 == 0) ? 1.0f : 0.0f) << "m" << i;
    }

    // A quarter turn about z: the matrix is the transpose of the usual one,
    // so m1 (row 1, column 0) holds -1 and m4 (row 0, column 1) holds +1.
    const float h = std::sqrt(0.5f);
    QuatToMatrix(m, Quaternion{0, 0, h, h});
    EXPECT_NEAR(m[0], 0.0f, 1e-7f);
    EXPECT_NEAR(m[1], -1.0f, 1e-6f);
    EXPECT_NEAR(m[4], 1.0f, 1e-6f);
    EXPECT_NEAR(m[5], 0.0f, 1e-7f);
    EXPECT_EQ(m[10], 1.0f);
    EXPECT_EQ(m[15], 1.0f);
}

} // namespace
