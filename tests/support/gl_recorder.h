// SPDX-License-Identifier: MIT
// Recording OpenGL for tests: Install() points the entries of GlBindEntryPoints that the demo
// uses at functions that log each call (name, arguments, the emulated modelview matrix and
// stack depth, the current normal) instead of drawing. The matrix stacks, the enable set,
// display lists and texture names are emulated so that queries answer consistently. The same
// object file defines the GLU quadric functions, so a test program linking this library
// records gluCylinder, gluDisk and friends in the same log, with the quadric's orientation.
// No context, no window, no X server.
#pragma once

#include "glbind/glbind_table.h" // GLenum, GLuint, the entry-point table's members
#include <GL/glu.h>              // GLUquadric, GLU_INSIDE / GLU_OUTSIDE

#include <array>  // matrices, points
#include <string> // call names
#include <vector> // the log, arguments

namespace glrec {

// ---- Types ------------------------------------------------------------------

// Column-major 4x4 matrix, as OpenGL stores it.
using Matrix = std::array<double, 16>;
using Point = std::array<double, 3>;

struct Call {
    std::string Name;         // "glVertex3f", "gluCylinder", ...
    std::vector<double> Args; // numeric arguments in order; pointer arguments by their values
    Matrix Modelview;         // top of the modelview stack when the call was made
    int Depth = 1;            // modelview stack depth then (1: nothing pushed)
    int ProjectionDepth = 1;  // projection stack depth then
    Point Normal{};           // current normal then
    GLuint List = 0;          // list being compiled when the call was recorded, else 0
    GLuint Replayed = 0;      // list whose glCallList replayed this call, else 0
    GLenum Orientation = 0;   // GLU calls: the quadric's orientation then; else 0
    const GLUquadric* Quadric = nullptr; // GLU calls: the quadric used
};

// ---- Public functions -------------------------------------------------------

// Points the recorded entries of GlBindEntryPoints at the recorders (others stay as they
// are) and resets the log and the emulated state.
void Install();

// Clears the log and resets the emulated state: identity matrices at depth 1, matrix mode
// GL_MODELVIEW, nothing enabled, no lists, normal (0, 0, 1). Live quadrics are kept.
void Reset();

// Everything recorded since the last Reset, in call order.
const std::vector<Call>& Log();

// The recorded calls with this name, in order.
std::vector<Call> Named(const std::string& name);

// The names of the recorded calls, in order; with a filter, only names in it.
std::vector<std::string> Names();
std::vector<std::string> Names(const std::vector<std::string>& only);

// The matrix applied to a point: m × (x, y, z, 1), without the projective divide.
Point Transform(const Matrix& m, double x, double y, double z);

// Where a glVertex2f/3f call puts its vertex in eye space (its modelview × its point).
Point EyePosition(const Call& vertex);

// The emulated state now.
const Matrix& CurrentModelview();
int ModelviewDepth();
int ProjectionDepth();
GLenum MatrixMode();
bool Enabled(GLenum cap);
bool DepthMask();
GLuint CompilingList(); // 0 when no list is being compiled

// Pops of an empty stack and pushes past the stack limit since the last Reset (the
// emulation ignores them, as OpenGL does, but counts them).
int StackErrors();

// Quadrics made by gluNewQuadric and not yet deleted.
int LiveQuadrics();

// A live quadric's orientation now (GLU_OUTSIDE when made).
GLenum QuadricOrientation(const GLUquadric* q);

} // namespace glrec
