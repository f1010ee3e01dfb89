// SPDX-License-Identifier: MIT
// Frame composition: one complete frame of the selected engine.
#pragma once

// ---- Constants --------------------------------------------------------------

// The part colours, each set as front ambient-and-diffuse material and as the
// current colour (the wire style is unlit).
inline constexpr float CrankshaftColour[4] = {0.7f, 0.7f, 1.0f, 1.0f};
inline constexpr float PistonColour[4] = {1.0f, 0.5f, 0.5f, 1.0f};
inline constexpr float RodColour[4] = {0.7f, 1.0f, 0.7f, 1.0f};
inline constexpr float BlockColour[4] = {0.8f, 0.8f, 0.8f, 0.75f};

// ---- Public functions -------------------------------------------------------

// GLUT display callback: clear, view, box, crankshaft, pistons and rods,
// translucent block, overlay, rate reports, swap; nothing after the swap.
// Leaves the modelview stack as it found it.
void RenderFrame();
