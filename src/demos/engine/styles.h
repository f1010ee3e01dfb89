// SPDX-License-Identifier: MIT
// Rendering styles and display lists: the two option actions that change how
// a frame is produced. The style is fixed-function GL state that RenderFrame
// draws with; the lists hold every part of all three engines.
#pragma once

// ---- Types ------------------------------------------------------------------

// Values of App.RenderStyle, in the order CycleRenderStyle steps through them.
inline constexpr unsigned int RenderStyleSolid = 0;   // lit solid surfaces
inline constexpr unsigned int RenderStyleWire = 1;    // unlit smoothed wire frame
inline constexpr unsigned int RenderStyleReflect = 2; // lit, sphere-mapped reflection texture
inline constexpr unsigned int RenderStyleCount = 3;

// ---- Public functions -------------------------------------------------------

// Steps App.RenderStyle to the next style (after the last, the first), resets
// the style state (lighting, texturing, blending, line smoothing, polygon mode,
// texture generation, ambient light) and sets that of the new style. The line
// width is not reset: it keeps the wire style's 1.5 until something sets it.
void CycleRenderStyle();

// Flips App.UseDisplayLists. On: records the crankshaft, rod, piston and block
// list of every EngineTable row, in row order. Off: deletes them in the same
// order and sets every id to 0, so RenderFrame draws immediately again.
void ToggleDisplayLists();
