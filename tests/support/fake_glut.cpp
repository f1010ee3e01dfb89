// SPDX-License-Identifier: MIT
// Fake GLUT for tests: the GLUT functions the demo calls, recording into
// FakeGlut instead of opening windows.

#include <GL/freeglut.h> // the real prototypes, so the fakes match them exactly

#include "support/fake_glut.h"

#include <algorithm> // std::count

#include <fcntl.h> // fcntl

// ---- State ------------------------------------------------------------------

FakeGlutState FakeGlut;

// The font handles GLUT_BITMAP_8_BY_13 and friends point at.
void* glutStrokeRoman = nullptr;
void* glutStrokeMonoRoman = nullptr;
void* glutBitmap9By15 = nullptr;
// glutBitmapCharacter compares font handles by address, so the null stored here does not matter.
void* glutBitmap8By13 = nullptr;
void* glutBitmapTimesRoman10 = nullptr;
void* glutBitmapTimesRoman24 = nullptr;
void* glutBitmapHelvetica10 = nullptr;
void* glutBitmapHelvetica12 = nullptr;
void* glutBitmapHelvetica18 = nullptr;

// ---- Internal helpers -------------------------------------------------------

namespace {
// The fakes call this before they do anything else, so the log keeps call order even when a hook
// such as OnSwap calls further GLUT functions.
void Log(const char* name) {
    FakeGlut.Calls.emplace_back(name);
}
} // namespace

// ---- Public functions -------------------------------------------------------

void ResetFakeGlut() {
    // This also drops what the test scripted: times, window id, OnSwap and the stored callbacks.
    // Set those after the reset.
    FakeGlut = FakeGlutState{};
}

int FakeGlutCount(const std::string& name) {
    return static_cast<int>(std::count(FakeGlut.Calls.begin(), FakeGlut.Calls.end(), name));
}

void glutInitWindowSize(int width, int height) {
    Log("glutInitWindowSize");
    FakeGlut.InitWidth = width;
    FakeGlut.InitHeight = height;
}

// The arguments are left untouched. F_GETFD fails with -1 on a closed descriptor and changes
// nothing on an open one, which makes it a pure probe.
void glutInit(int*, char**) {
    Log("glutInit");
    FakeGlut.StandardDescriptorsOpenAtInit =
        fcntl(0, F_GETFD) != -1 && fcntl(1, F_GETFD) != -1 && fcntl(2, F_GETFD) != -1;
}

void glutInitDisplayMode(unsigned int mode) {
    Log("glutInitDisplayMode");
    FakeGlut.DisplayMode = mode;
}

// The id is not advanced, so a second window gets the same one unless the test changes
// NextWindowId in between.
int glutCreateWindow(const char* title) {
    Log("glutCreateWindow");
    FakeGlut.WindowTitle = title;
    return FakeGlut.NextWindowId;
}

void glutDestroyWindow(int window) {
    Log("glutDestroyWindow");
    FakeGlut.DestroyedWindow = window;
}

void glutReshapeFunc(void (*callback)(int, int)) {
    Log("glutReshapeFunc");
    FakeGlut.Reshape = callback;
}

void glutMouseFunc(void (*callback)(int, int, int, int)) {
    Log("glutMouseFunc");
    FakeGlut.Mouse = callback;
}

void glutMotionFunc(void (*callback)(int, int)) {
    Log("glutMotionFunc");
    FakeGlut.Motion = callback;
}

void glutKeyboardFunc(void (*callback)(unsigned char, int, int)) {
    Log("glutKeyboardFunc");
    FakeGlut.Keyboard = callback;
}

void glutDisplayFunc(void (*callback)()) {
    Log("glutDisplayFunc");
    FakeGlut.Display = callback;
}

// A null callback is how GLUT turns idling off, so IdleRegistered follows the latest call and can
// go back to false.
void glutIdleFunc(void (*callback)()) {
    Log("glutIdleFunc");
    FakeGlut.Idle = callback;
    FakeGlut.IdleRegistered = callback != nullptr;
}

int glutCreateMenu(void (*callback)(int)) {
    Log("glutCreateMenu");
    FakeGlut.Menu = callback;
    return 1;
}

void glutAddMenuEntry(const char* label, int value) {
    Log("glutAddMenuEntry");
    FakeGlut.MenuEntries.push_back({label, value});
}

void glutAttachMenu(int button) {
    Log("glutAttachMenu");
    FakeGlut.AttachedButton = button;
}

void glutPostRedisplay() {
    Log("glutPostRedisplay");
    ++FakeGlut.PostRedisplays;
}

void glutSwapBuffers() {
    Log("glutSwapBuffers");
    // Counted before the hook runs, so OnSwap sees a count that includes the current swap.
    ++FakeGlut.Swaps;
    if (FakeGlut.OnSwap != nullptr) {
        FakeGlut.OnSwap();
    }
}

// Returns at once and fires no callback; a test calls the stored callbacks itself.
void glutMainLoop() {
    Log("glutMainLoop");
}

// With TimeQueue {5, 9} and ElapsedTime 20, successive time queries give 5, 9, 20, 20. Other
// queries answer 0 and use up nothing from the queue.
int glutGet(GLenum query) {
    Log("glutGet");
    if (query != GLUT_ELAPSED_TIME) {
        return 0;
    }
    ++FakeGlut.ElapsedTimeQueries;
    if (!FakeGlut.TimeQueue.empty()) {
        const int t = FakeGlut.TimeQueue.front();
        FakeGlut.TimeQueue.erase(FakeGlut.TimeQueue.begin());
        return t;
    }
    return FakeGlut.ElapsedTime;
}

void glutBitmapCharacter(void* font, int character) {
    Log("glutBitmapCharacter");
    if (font != GLUT_BITMAP_8_BY_13) {
        // The flag is never set back to true here, so one character in another font is remembered
        // until ResetFakeGlut.
        FakeGlut.BitmapFontsAll8By13 = false;
    }
    // Characters of separate strings run together, with no mark between them.
    FakeGlut.BitmapText.push_back(static_cast<char>(character));
}
