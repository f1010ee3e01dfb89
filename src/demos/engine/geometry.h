// SPDX-License-Identifier: MIT
// Geometry of the engine's parts: the crankshaft, the rounded link that serves
// as crank web and connecting rod, the piston and the block with its bores.
// Each function only issues drawing commands (balanced matrix pushes and pops,
// transforms, immediate-mode primitives and quadric calls) and sets no colour,
// material or enable state, so the same calls either draw at once or record
// into a display list. The shared quadric App.Q is left at GLU_OUTSIDE.
#pragma once

#include "demos/engine/engine_table.h" // EngineModel

// ---- Public functions -------------------------------------------------------

// Crankshaft along +z from 0 to ShaftLength(eng): journals, webs and pins. Asserts that the
// quadric exists.
void DrawShaft(const EngineModel* eng);

// Flat plate in the xy plane, near end centred on the origin, far end on
// (0, length), z from -thickness / 2 to +thickness / 2.
void DrawRoundedLink(float length, float thickness, float nearRadius, float farRadius);

// One piston with its gudgeon pin; crown towards +z, pin along y through the
// origin. Asserts that the quadric exists.
void DrawPiston(const EngineModel* eng);

// The whole block in the shaft frame: one square piece around every bore,
// end walls only at the two ends of the engine. Needs at least two crank pins
// (PistonShaftPosition asserts); asserts per piston that its pin index is below
// CrankPins and that the quadric exists.
void DrawBlockWithHole(const EngineModel* eng);

// The ring between a circle of radius holeRadius and the square of corners
// (+-halfWidth, +-halfWidth) in the plane z = 0, facing +z.
void DrawHoledSquare(float halfWidth, float holeRadius);
