// SPDX-License-Identifier: MIT
// Frame composition: clears, sets the view, draws the optional reference box,
// the crankshaft, every piston with its connecting rod, the optional
// translucent block, then the overlay and the rate reports, and swaps. Each
// part is drawn from its display list when the row has one, otherwise
// immediately.

#include "glbind/glbind.h" // every OpenGL command, through the entry table
#include <GL/freeglut.h>   // glutSwapBuffers

#include "demos/engine/frame.h"
#include "demos/engine/engine_table.h" // EngineTable and the placement quantities
#include "demos/engine/geometry.h"     // DrawShaft, DrawRoundedLink, DrawPiston, DrawBlockWithHole
#include "demos/engine/info.h"         // DrawReferenceBox, the overlay and the rate reports
#include "demos/engine/state.h"        // App
#include "util/trackball.h"            // QuatToMatrix

using glintwork::QuatToMatrix;

// ---- Internal helpers -------------------------------------------------------

namespace {

// The material serves the lit styles, the current colour the unlit wire style.
void SetPartColour(const float colour[4]) {
    glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, colour);
    glColor4fv(colour);
}

// The view transform: the eye ViewDistance back along z, turned by ViewQuat.
void PushView() {
    glPushMatrix();
    glTranslatef(0.0f, 0.0f, -App.ViewDistance);
    float m[16];
    QuatToMatrix(m, App.ViewQuat);
    glMultMatrixf(m);
}

void DrawCrankshaft(const EngineModel* eng, float crankAngle) {
    SetPartColour(CrankshaftColour);
    glPushMatrix();
    glRotatef(crankAngle, 0.0f, 0.0f, 1.0f);
    if (eng->CrankshaftListId != 0) {
        glCallList(eng->CrankshaftListId);
    } else {
        DrawShaft(eng);
    }
    glPopMatrix();
}

// One piston and its rod, in the piston's bank frame at its place on the shaft.
void DrawPistonAndRod(const EngineModel* eng, int piston, float crankAngle) {
    const float z = PistonShaftPosition(eng, piston);
    const float phase = CrankPhase(eng, piston, crankAngle);
    glPushMatrix();
    glTranslatef(0.0f, 0.0f, z);
    glRotatef(-eng->BankAngle * static_cast<float>(BankIndex(eng, piston)), 0.0f, 0.0f, 1.0f);

    SetPartColour(PistonColour);
    const PinOffset pin = CrankPinOffset(eng, phase);
    const float travel = PistonTravel(eng, pin);
    glPushMatrix();
    // The piston's crown (+z) goes up the bore, its pin axis along the shaft.
    glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
    glTranslatef(0.0f, 0.0f, travel);
    if (eng->PistonListId != 0) {
        glCallList(eng->PistonListId);
    } else {
        DrawPiston(eng);
    }
    glPopMatrix();

    SetPartColour(RodColour);
    const float rodAngle = RodAngle(eng, pin);
    glPushMatrix();
    // From the crank pin's centre, tilted so the far end meets the gudgeon pin.
    glTranslatef(pin.A, pin.B, 0.0f);
    glRotatef(rodAngle, 0.0f, 0.0f, 1.0f);
    if (eng->RodListId != 0) {
        glCallList(eng->RodListId);
    } else {
        DrawRoundedLink(eng->RodLength, eng->RodThickness, eng->RodJournalRadius,
                        eng->GudgeonPinRadius);
    }
    glPopMatrix();

    glPopMatrix();
}

// Drawn last, without depth writes and with back faces culled, so the moving
// parts stay visible through it. Blending is left as it was found.
void DrawTranslucentBlock(const EngineModel* eng) {
    const bool wasBlending = glIsEnabled(GL_BLEND) != GL_FALSE;
    glDepthMask(GL_FALSE);
    if (!wasBlending) {
        glEnable(GL_BLEND);
    }
    glEnable(GL_CULL_FACE);
    SetPartColour(BlockColour);
    if (eng->BlockListId != 0) {
        glCallList(eng->BlockListId);
    } else {
        DrawBlockWithHole(eng);
    }
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    if (!wasBlending) {
        glDisable(GL_BLEND);
    }
}

} // namespace

// ---- Public functions -------------------------------------------------------

void RenderFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    PushView();

    // Scene frame: the box and the engine sit a little below the centre.
    glPushMatrix();
    glTranslatef(0.0f, -0.75f, 0.0f);
    if (App.ShowBox) {
        DrawReferenceBox();
    }

    // Engine frame: the banks symmetric about +y, the shaft centred on z = 0.
    const EngineModel* eng = &EngineTable[App.EngineIndex];
    glPushMatrix();
    glRotatef(eng->BankAngle * 0.5f, 0.0f, 0.0f, 1.0f);
    glTranslatef(0.0f, 0.0f, ShaftLength(eng) * -0.5f);
    // One angle for the shaft and every piston of this frame.
    const float crankAngle = App.CrankAngle;
    DrawCrankshaft(eng, crankAngle);
    for (int piston = 0; piston < eng->Pistons; ++piston) {
        DrawPistonAndRod(eng, piston, crankAngle);
    }
    if (App.ShowBlock) {
        DrawTranslucentBlock(eng);
    }

    glPopMatrix(); // engine frame
    glPopMatrix(); // scene frame
    glPopMatrix(); // view

    UpdateInfoRate();
    if (App.ShowInfo) {
        DrawInfoOverlay();
    }
    ReportConsoleRate();
    glutSwapBuffers();
}
