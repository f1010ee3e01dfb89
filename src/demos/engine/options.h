// SPDX-License-Identifier: MIT
// Options behind the pop-up menu and the keys: one constant table joining a
// menu label, a key and an action per row, the two GLUT callbacks that
// dispatch through it, and the actions that are not rendering styles.
#pragma once

// ---- Types ------------------------------------------------------------------

struct OptionEntry {
    const char* Label; // menu text; null for a key-only row and the terminator
    int Key;           // character code as GLUT delivers it; 0 only in the terminator
    void (*Action)();  // null only in the terminator
};

// Row indices of OptionTable. The labelled rows come first, so a row index is
// also the value of its menu entry.
enum OptionRow : int {
    OptionAnimation = 0,
    OptionChangeEngine,
    OptionRenderingStyle,
    OptionDisplayLists,
    OptionShowBlock,
    OptionShowInfo,
    OptionShowBox,
    OptionExit,
    OptionStepCrank, // key only
    OptionTerminator,
};

// ---- Constants and the option table -----------------------------------------

// Menu entries: the labelled rows 0 to MenuEntryCount - 1.
inline constexpr int MenuEntryCount = OptionStepCrank;

inline constexpr int EscapeKey = 27;

// Every option in menu order, then the key-only row, then a terminating row
// (no label, key 0, no action).
extern const OptionEntry OptionTable[OptionTerminator + 1];

// ---- Public functions -------------------------------------------------------

// GLUT keyboard callback: runs the action of the row holding this exact key,
// then posts a redisplay. Keys of no row do nothing and post nothing. The
// pointer position is ignored.
void OnKey(unsigned char key, int x, int y);

// GLUT menu callback: runs the action of row value, then posts a redisplay.
// A value that is no menu entry's is ignored.
void OnMenu(int value);

// Flips App.Animating and registers OnIdle (on) or no idle callback (off).
void ToggleAnimation();

// Next row of EngineTable, after the last the first.
void NextEngine();

// Flip App.ShowBlock, App.ShowInfo, App.ShowBox.
void ToggleBlock();
void ToggleInfo();
void ToggleBox();

// Destroys the window and ends the process with status 0. Does not return.
[[noreturn]] void QuitProgram();

// Turns the crank 5 degrees on, without reducing the angle modulo 360.
void StepCrank();
