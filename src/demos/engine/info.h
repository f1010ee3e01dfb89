// SPDX-License-Identifier: MIT
// Reference box, overlay text line and frame-rate reports.
#pragma once

#include <cstddef> // std::size_t

// ---- Public functions -------------------------------------------------------

// White grid on three walls of a box around the engine with shaded walls
// behind it. Drawn in the scene frame; leaves lighting and texturing as found
// and the line width at 1.0.
void DrawReferenceBox();

// Frame counter behind the overlay's rate, refreshed once a second.
void UpdateInfoRate();

// Writes the overlay text ("<title>  <fps> FPS  <mode>") into buf and returns
// its length (truncated to size - 1 if buf is too small).
std::size_t FormatInfoText(char* buf, std::size_t size);

// The overlay text at 10, 10 pixels from the lower left corner. Draws nothing
// when the context offers no window-position command.
void DrawInfoOverlay();

// Every five seconds or more: "N frames in S seconds = R FPS" on stdout.
void ReportConsoleRate();
