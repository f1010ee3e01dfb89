// SPDX-License-Identifier: MIT
// Fake GLUT for tests: link a test program against fake_glut.cpp instead of
// the real library and every GLUT function the demo calls records what it was
// given in FakeGlut, and glutGet(GLUT_ELAPSED_TIME) answers the time the test
// sets. No window, no context, no X server.
#pragma once

#include <string> // call names, menu labels, bitmap text
#include <vector> // call log, menu entries

// ---- Types ------------------------------------------------------------------

struct FakeMenuEntry {
    std::string Label;
    int Value;
};

struct FakeGlutState {
    // What the test sets.
    int ElapsedTime = 0;        // glutGet(GLUT_ELAPSED_TIME)
    std::vector<int> TimeQueue; // if not empty, glutGet answers these first, in order
    int NextWindowId = 1;       // glutCreateWindow's answer
    void (*OnSwap)() = nullptr; // if set, glutSwapBuffers calls it after recording the swap

    // What the program did, by function name in call order.
    std::vector<std::string> Calls;
    bool StandardDescriptorsOpenAtInit = false; // descriptors 0, 1 and 2 when glutInit ran
    int PostRedisplays = 0;
    int Swaps = 0;
    int ElapsedTimeQueries = 0;
    bool IdleRegistered = false;
    void (*Idle)() = nullptr;
    int DestroyedWindow = 0;
    std::string BitmapText;          // characters given to glutBitmapCharacter
    bool BitmapFontsAll8By13 = true; // every character drawn in the 8 by 13 font
    int InitWidth = 0, InitHeight = 0;
    unsigned int DisplayMode = 0;
    std::string WindowTitle;
    std::vector<FakeMenuEntry> MenuEntries;
    int AttachedButton = -1;
    void (*Reshape)(int, int) = nullptr;
    void (*Mouse)(int, int, int, int) = nullptr;
    void (*Motion)(int, int) = nullptr;
    void (*Keyboard)(unsigned char, int, int) = nullptr;
    void (*Display)() = nullptr;
    void (*Menu)(int) = nullptr;
};

// ---- State ------------------------------------------------------------------

extern FakeGlutState FakeGlut;

// ---- Public functions -------------------------------------------------------

// Back to a fresh record (time 0, nothing recorded).
void ResetFakeGlut();

// Number of recorded calls of the named function.
int FakeGlutCount(const std::string& name);
