// SPDX-License-Identifier: MIT
// Rendering styles and display lists: the two option actions that change how
// a frame is produced. The style is fixed-function GL state that RenderFrame
// draws with; the lists hold every part of all three engines.
#pragma once

// ---- Types ------------------------------------------------------------------

// One rendering style: its name, and the function that sets its state over
// the state every style starts from (ResetStyleState in styles.cpp).
struct RenderStyleEntry {
    const char* Name;
    void (*SetState)();
};

// ---- The style table --------------------------------------------------------

// Every style, in the order CycleRenderStyle steps through them. App.RenderStyle
// is a row index; row 0 is the style start-up leaves.
extern const RenderStyleEntry RenderStyleTable[];
extern const unsigned int RenderStyleCount;

// ---- Public functions -------------------------------------------------------

// The row of the style named name, or RenderStyleCount when none is.
unsigned int RenderStyleRow(const char* name);

// Steps App.RenderStyle to the next row (after the last, the first), resets
// the style state and sets that of the new style. The line width is not
// reset: it keeps the wire style's 1.5 until something sets it.
void CycleRenderStyle();

// Flips App.UseDisplayLists. On: records the crankshaft, rod, piston and block
// list of every EngineTable row, in row order. Off: deletes them in the same
// order and sets every id to 0, so RenderFrame draws immediately again.
void ToggleDisplayLists();
