// SPDX-License-Identifier: MIT
// Geometry of the engine's parts: the crankshaft built from quadric cylinders and flat webs,
// the rounded link that serves as crank web and connecting rod, the piston with its gudgeon
// pin, and the block as one square piece with a bore per cylinder. The functions only issue
// drawing commands and leave the matrix and the quadric's orientation as they found them, so
// the same calls draw at once or record into a display list. Each step keeps the single- or
// double-precision form it is defined with, so the vertices come out to the same bits on every
// build.
#include "glbind/glbind.h" // every OpenGL command, through the binding's table
#include <GL/glu.h>        // the quadric calls

#include "demos/engine/geometry.h"

#include "demos/engine/engine_table.h" // EngineModel, PistonShaftPosition, PinStep
#include "demos/engine/state.h"        // App.Q, the shared quadric

#include <cassert> // the quadric and pin-index invariants
#include <cmath>   // std::cos, std::sin, std::tan

// ---- Types ------------------------------------------------------------------

namespace {

// One point of a link's outline with its radial direction.
struct OutlinePoint {
    float X, Y;   // position in the link's plane
    float Nx, Ny; // outward direction of the arc it lies on
};

// ---- Constants --------------------------------------------------------------

constexpr double Pi = 3.141592653589793;

constexpr int LinkPoints = 36;    // outline points, 10 degrees apart
constexpr int LinkFarArcEnd = 18; // points 0 to 18 lie on the far end's half circle
static_assert(LinkPoints * 10 == 360, "the link outline steps through a full turn");
static_assert(LinkFarArcEnd * 10 == 180, "the far arc covers exactly a half turn");

constexpr int ShaftSlices = 20, ShaftStacks = 2;
constexpr int PistonSlices = 30, PistonStacks = 4;
constexpr int BoreSlices = 30, BoreStacks = 4;

constexpr int SquareStep = 5; // degrees between the holed square's steps; divides 45
static_assert(45 % SquareStep == 0, "the square's corners must fall on a step");

// ---- Internal helpers -------------------------------------------------------

double Radians(double degrees) {
    return degrees * Pi / 180.0;
}

OutlinePoint LinkOutlinePoint(int k, float length, float nearRadius, float farRadius) {
    const double phi = Radians(10 * k);
    const float c = static_cast<float>(std::cos(phi));
    const float s = static_cast<float>(std::sin(phi));
    if (k <= LinkFarArcEnd) {
        return {farRadius * c, length + farRadius * s, c, s};
    }
    return {nearRadius * c, nearRadius * s, c, s};
}

// Where the ray at angle a (whole degrees, 0 to 360) leaves the square of half width h.
void SquareEdgePoint(int a, float h, float& x, float& y) {
    if (a <= 45 || a >= 316) {
        x = h;
        y = static_cast<float>(h * std::tan(Radians(a)));
    } else if (a <= 135) {
        x = static_cast<float>(-h * std::tan(Radians(a - 90)));
        y = h;
    } else if (a <= 225) {
        x = -h;
        y = static_cast<float>(-h * std::tan(Radians(a - 180)));
    } else {
        x = static_cast<float>(h * std::tan(Radians(a - 270)));
        y = -h;
    }
}

// The four side walls of one block piece; the walls between pieces along the shaft are left
// out so the pieces read as one block.
void DrawBlockWalls(float h, float height, bool firstPin, bool lastPin) {
    glBegin(GL_QUADS);
    glNormal3f(1.0f, 0.0f, 0.0f);
    glVertex3f(h, -h, 0.0f);
    glVertex3f(h, h, 0.0f);
    glVertex3f(h, h, height);
    glVertex3f(h, -h, height);
    glNormal3f(-1.0f, 0.0f, 0.0f);
    glVertex3f(-h, -h, height);
    glVertex3f(-h, h, height);
    glVertex3f(-h, h, 0.0f);
    glVertex3f(-h, -h, 0.0f);
    if (firstPin) {
        glNormal3f(0.0f, 1.0f, 0.0f);
        glVertex3f(-h, h, height);
        glVertex3f(h, h, height);
        glVertex3f(h, h, 0.0f);
        glVertex3f(-h, h, 0.0f);
    }
    if (lastPin) {
        glNormal3f(0.0f, -1.0f, 0.0f);
        glVertex3f(-h, -h, 0.0f);
        glVertex3f(h, -h, 0.0f);
        glVertex3f(h, -h, height);
        glVertex3f(-h, -h, height);
    }
    glEnd();
}

} // namespace

// ---- Public functions -------------------------------------------------------

void DrawShaft(const EngineModel* eng) {
    GLUquadric* const Q = App.Q;
    assert(Q);
    const int segments = 4 * eng->CrankPins + 1;
    float pinAngle = -90.0f;
    float z = 0.0f;
    for (int i = 0; i < segments; ++i) {
        glPushMatrix();
        glTranslatef(0.0f, 0.0f, z);
        switch (i % 4) {
        case 0: // main journal, on the crank axis
            gluCylinder(Q, eng->MainJournalRadius, eng->MainJournalRadius, eng->JournalLength,
                        ShaftSlices, ShaftStacks);
            z += eng->JournalLength;
            break;
        case 1:
        case 3: // crank web, from the axis out to the pin
            glRotatef(pinAngle, 0.0f, 0.0f, 1.0f);
            glTranslatef(0.0f, 0.0f, eng->WebThickness * 0.5f);
            DrawRoundedLink(eng->CrankRadius, eng->WebThickness, eng->MainJournalRadius,
                            eng->RodJournalRadius);
            z += eng->WebThickness;
            if (i % 4 == 3) {
                pinAngle += PinStep(eng);
            }
            break;
        default: // crank pin, at CrankRadius along the turned +y
            glRotatef(pinAngle, 0.0f, 0.0f, 1.0f);
            glTranslatef(0.0f, eng->CrankRadius, 0.0f);
            gluCylinder(Q, eng->RodJournalRadius, eng->RodJournalRadius, eng->JournalLength,
                        ShaftSlices, ShaftStacks);
            z += eng->JournalLength;
            break;
        }
        glPopMatrix();
    }
}

void DrawRoundedLink(float length, float thickness, float nearRadius, float farRadius) {
    // The drawn ends are a little larger than the journals they sit on, so they read as
    // bosses around them.
    const float rNear = static_cast<float>(1.2 * nearRadius);
    const float rFar = static_cast<float>(1.2 * farRadius);
    const float zFront = thickness / 2.0f;
    const float zBack = -thickness / 2.0f;
    OutlinePoint p[LinkPoints];
    for (int k = 0; k < LinkPoints; ++k) {
        p[k] = LinkOutlinePoint(k, length, rNear, rFar);
    }

    glNormal3f(0.0f, 0.0f, 1.0f);
    glBegin(GL_POLYGON);
    for (int k = 0; k < LinkPoints; ++k) {
        glVertex3f(p[k].X, p[k].Y, zFront);
    }
    glEnd();

    glNormal3f(0.0f, 0.0f, -1.0f);
    glBegin(GL_POLYGON);
    for (int k = LinkPoints - 1; k >= 0; --k) {
        glVertex3f(p[k].X, p[k].Y, zBack);
    }
    glEnd();

    glBegin(GL_QUAD_STRIP);
    for (int j = 0; j <= LinkPoints; ++j) {
        const OutlinePoint& q = p[j % LinkPoints];
        glNormal3f(q.Nx, q.Ny, 0.0f);
        glVertex3f(q.X, q.Y, zFront);
        glVertex3f(q.X, q.Y, zBack);
    }
    glEnd();
}

void DrawPiston(const EngineModel* eng) {
    GLUquadric* const Q = App.Q;
    assert(Q);
    const float pinLength = static_cast<float>(1.8 * eng->BoreRadius);
    const float skirtDepth = static_cast<float>(eng->PistonLength - 0.15);
    const float innerRadius = static_cast<float>(0.9 * eng->BoreRadius);

    // The lower edge sits just below the gudgeon pin.
    glPushMatrix();
    glTranslatef(0.0f, 0.0f, static_cast<float>(-1.1 * eng->GudgeonPinRadius));

    // The hollow inside: skirt ring, inner wall and the crown's underside.
    gluQuadricOrientation(Q, GLU_INSIDE);
    gluDisk(Q, innerRadius, eng->BoreRadius, PistonSlices, 1);
    gluCylinder(Q, innerRadius, innerRadius, skirtDepth, PistonSlices, PistonStacks);
    glPushMatrix();
    glTranslatef(0.0f, 0.0f, skirtDepth);
    gluDisk(Q, 0.0, innerRadius, PistonSlices, PistonStacks);
    glPopMatrix();

    // The outside: wall and crown.
    gluQuadricOrientation(Q, GLU_OUTSIDE);
    gluCylinder(Q, eng->BoreRadius, eng->BoreRadius, eng->PistonLength, PistonSlices, PistonStacks);
    glTranslatef(0.0f, 0.0f, eng->PistonLength);
    gluDisk(Q, 0.0, eng->BoreRadius, PistonSlices, PistonStacks);
    glPopMatrix();

    // Gudgeon pin along y, centred on the origin: the rotation turns the cylinder's +z into -y.
    glPushMatrix();
    glTranslatef(0.0f, pinLength * 0.5f, 0.0f);
    glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
    gluCylinder(Q, eng->GudgeonPinRadius, eng->GudgeonPinRadius, pinLength, PistonSlices,
                PistonStacks);
    glPopMatrix();
}

void DrawBlockWithHole(const EngineModel* eng) {
    const int pistonsPerPin = eng->Pistons / eng->CrankPins;
    // Half the distance between neighbouring pins, so that the pieces meet without a gap.
    const float halfWidth =
        (PistonShaftPosition(eng, pistonsPerPin) - PistonShaftPosition(eng, 0)) * 0.5f;
    const float holeRadius = static_cast<float>(1.01 * eng->BoreRadius);
    const float height = static_cast<float>(1.5 * eng->PistonLength + eng->CrankRadius);

    for (int i = 0; i < eng->Pistons; ++i) {
        const float z = PistonShaftPosition(eng, i);
        const int index = i / pistonsPerPin;
        const int bank = i % pistonsPerPin;

        // Local frame: bore axis +z from 2 x CrankRadius off the crank axis, +y towards the
        // start of the shaft.
        glPushMatrix();
        glTranslatef(0.0f, 0.0f, z);
        glRotatef(-eng->BankAngle * static_cast<float>(bank), 0.0f, 0.0f, 1.0f);
        glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
        glTranslatef(0.0f, 0.0f, 2.0f * eng->CrankRadius);

        const int count = eng->CrankPins;
        assert(index < count);
        GLUquadric* const Q = App.Q;
        assert(Q);

        gluQuadricOrientation(Q, GLU_INSIDE);
        DrawBlockWalls(halfWidth, height, index == 0, index == count - 1);
        gluCylinder(Q, holeRadius, holeRadius, height, BoreSlices, BoreStacks);

        // Bottom plate faces the crank, top plate faces away from it.
        glPushMatrix();
        glRotatef(180.0f, 1.0f, 0.0f, 0.0f);
        DrawHoledSquare(halfWidth, holeRadius);
        glPopMatrix();
        glTranslatef(0.0f, 0.0f, height);
        DrawHoledSquare(halfWidth, holeRadius);

        gluQuadricOrientation(Q, GLU_OUTSIDE);
        glPopMatrix();
    }
}

void DrawHoledSquare(float halfWidth, float holeRadius) {
    glBegin(GL_QUAD_STRIP);
    glNormal3f(0.0f, 0.0f, 1.0f);
    // The step at 360 repeats the one at 0 and closes the ring.
    for (int a = 0; a <= 360; a += SquareStep) {
        const double rad = Radians(a);
        glVertex3f(static_cast<float>(holeRadius * std::cos(rad)),
                   static_cast<float>(holeRadius * std::sin(rad)), 0.0f);
        float x = 0.0f, y = 0.0f;
        SquareEdgePoint(a, halfWidth, x, y);
        glVertex3f(x, y, 0.0f);
    }
    glEnd();
}
