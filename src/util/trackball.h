// SPDX-License-Identifier: MIT
// Quaternion trackball: turns a pointer drag across the window into a
// rotation, chains rotations, and gives the matrix that glMultMatrixf takes.
//
// A drag step from p1 to p2 (normalised window coordinates, -1 to +1 across
// the window) is read as a turn of a ball of radius TrackballRadius lying
// under the window; outside the ball's central cap the surface continues as a
// hyperbolic sheet, so drags far from the centre still turn smoothly.
// All arithmetic is single precision except where a comment says double; the
// exact mix fixes the results bit for bit. Nothing here depends on OpenGL.
#pragma once

#include "util/export.h" // GLINTWORK_TRACKBALL_API

namespace glintwork {

// ---- Types ------------------------------------------------------------------

// A rotation by angle phi about the unit axis u is (u * sin(phi/2), cos(phi/2));
// the scalar part w comes last. The identity is (0, 0, 0, 1).
struct Quaternion {
    float x, y, z, w;
};

// ---- Constants --------------------------------------------------------------

// Radius of the ball in normalised window coordinates.
inline constexpr float TrackballRadius = 0.8f;

// ---- State ------------------------------------------------------------------

// QuatCompose calls since the last renormalisation; one counter for the whole
// program, shared by every chain of compositions.
extern GLINTWORK_TRACKBALL_API int ComposeCount;

// ---- Public functions -------------------------------------------------------

// Height of the trackball surface of radius r over the point (x, y): the
// sphere inside r/sqrt(2) of the centre, the sheet (r*r/2)/d from there on.
GLINTWORK_TRACKBALL_API float ProjectToSphere(float r, float x, float y);

// The rotation that a drag step from (p1x, p1y) to (p2x, p2y) describes; the
// identity when the two points are equal. One step turns at most half a turn.
GLINTWORK_TRACKBALL_API void TrackballSpin(Quaternion& result, float p1x, float p1y, float p2x,
                                           float p2y);

// The rotation by phi radians about axis (any non-zero length).
GLINTWORK_TRACKBALL_API void QuatFromAxisAngle(const float axis[3], float phi, Quaternion& result);

// result = q2 * q1 (Hamilton product: as rotations, q1 first, then q2). result
// may be q1 or q2. Every 98th call renormalises the result to unit length.
GLINTWORK_TRACKBALL_API void QuatCompose(const Quaternion& q1, const Quaternion& q2,
                                         Quaternion& result);

// The rotation matrix of q in glMultMatrixf order (column after column). As
// OpenGL applies it, it is the transpose of q's usual rotation matrix.
GLINTWORK_TRACKBALL_API void QuatToMatrix(float m[16], const Quaternion& q);

} // namespace glintwork
