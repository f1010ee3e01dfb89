// SPDX-License-Identifier: MIT
// Quaternion trackball: drag steps to rotations, composition with periodic
// renormalisation, and the rotation matrix (see trackball.h).
#include "util/trackball.h"

#include <cmath> // std::sqrt, std::asin, std::sin, std::cos

namespace glintwork {

// ---- State ------------------------------------------------------------------

int ComposeCount = 0;

// ---- Internal helpers -------------------------------------------------------

namespace {

// Compositions between two renormalisations, less one: the call that finds
// the count at this value or above renormalises.
constexpr int RenormaliseAfter = 97;

constexpr double SqrtHalf = 0.70710678118654757;

// 1 - 2*sum, with the sum of the two squares already formed in single
// precision and the rest in double.
float DiagonalTerm(float a, float b) {
    const float sum = a * a + b * b;
    return static_cast<float>(1.0 - 2.0 * static_cast<double>(sum));
}

} // namespace

// ---- Public functions -------------------------------------------------------

float ProjectToSphere(float r, float x, float y) {
    const float d = std::sqrt(x * x + y * y);
    if (static_cast<double>(d) < static_cast<double>(r) * SqrtHalf) {
        return std::sqrt(r * r - d * d);
    }
    // The hyperbolic sheet meets the sphere at d = r/sqrt(2) with the same
    // height, so the surface is continuous there.
    return (r * r / 2.0f) / d;
}

void TrackballSpin(Quaternion& result, float p1x, float p1y, float p2x, float p2y) {
    if (p1x == p2x && p1y == p2y) {
        result = Quaternion{0.0f, 0.0f, 0.0f, 1.0f};
        return;
    }
    const float p1[3] = {p1x, p1y, ProjectToSphere(TrackballRadius, p1x, p1y)};
    const float p2[3] = {p2x, p2y, ProjectToSphere(TrackballRadius, p2x, p2y)};

    // New point crossed with the old one: this order fixes the direction in
    // which the view turns under a drag.
    const float axis[3] = {
        p2[1] * p1[2] - p2[2] * p1[1],
        p2[2] * p1[0] - p2[0] * p1[2],
        p2[0] * p1[1] - p2[1] * p1[0],
    };

    const float dx = p1[0] - p2[0];
    const float dy = p1[1] - p2[1];
    const float dz = p1[2] - p2[2];
    float t = std::sqrt(dz * dz + (dx * dx + dy * dy)) / (2.0f * TrackballRadius);
    if (t > 1.0f) {
        t = 1.0f;
    }
    const float phi = static_cast<float>(2.0 * std::asin(static_cast<double>(t)));
    QuatFromAxisAngle(axis, phi, result);
}

void QuatFromAxisAngle(const float axis[3], float phi, Quaternion& result) {
    const double half = static_cast<double>(phi) * 0.5;
    const float s = static_cast<float>(std::sin(half));
    const float k = 1.0f / std::sqrt(axis[2] * axis[2] + (axis[0] * axis[0] + axis[1] * axis[1]));
    result.x = (axis[0] * k) * s;
    result.y = (axis[1] * k) * s;
    result.z = (axis[2] * k) * s;
    result.w = static_cast<float>(std::cos(half));
}

void QuatCompose(const Quaternion& q1, const Quaternion& q2, Quaternion& result) {
    // Copies first: result may be the same record as q1 or q2.
    const Quaternion a = q1;
    const Quaternion b = q2;

    Quaternion r;
    r.x = (b.w * a.x + a.w * b.x) + (b.y * a.z - a.y * b.z);
    r.y = (b.w * a.y + a.w * b.y) + (b.z * a.x - a.z * b.x);
    r.z = (b.w * a.z + a.w * b.z) + (b.x * a.y - a.x * b.y);
    r.w = a.w * b.w - ((a.x * b.x + a.y * b.y) + a.z * b.z);

    if (ComposeCount++ >= RenormaliseAfter) {
        ComposeCount = 0;
        const float length = std::sqrt(r.w * r.w + (r.z * r.z + (r.x * r.x + r.y * r.y)));
        r.x /= length;
        r.y /= length;
        r.z /= length;
        r.w /= length;
    }
    result = r;
}

void QuatToMatrix(float m[16], const Quaternion& q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    m[0] = DiagonalTerm(y, z);
    m[1] = 2.0f * (x * y - z * w);
    m[2] = 2.0f * (z * x + y * w);
    m[3] = 0.0f;

    m[4] = 2.0f * (x * y + z * w);
    m[5] = DiagonalTerm(z, x);
    m[6] = 2.0f * (y * z - w * x);
    m[7] = 0.0f;

    m[8] = 2.0f * (z * x - w * y);
    m[9] = 2.0f * (y * z + x * w);
    m[10] = DiagonalTerm(y, x);
    m[11] = 0.0f;

    m[12] = 0.0f;
    m[13] = 0.0f;
    m[14] = 0.0f;
    m[15] = 1.0f;
}

} // namespace glintwork
