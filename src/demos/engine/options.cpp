// SPDX-License-Identifier: MIT
// Options behind the pop-up menu and the keys: the option table, the key and
// menu dispatchers and the actions that only change AppState, the idle
// callback or the window.

#include "glbind/glbind.h" // first: the GL declarations GLUT's header builds on
#include <GL/freeglut.h>   // glutIdleFunc, glutPostRedisplay, glutDestroyWindow

#include "demos/engine/options.h"

#include "demos/engine/clock.h"        // OnIdle
#include "demos/engine/engine_table.h" // EngineCount
#include "demos/engine/state.h"        // App
#include "demos/engine/styles.h"       // CycleRenderStyle, ToggleDisplayLists

#include <cstdlib> // std::exit

// ---- The option table -------------------------------------------------------

extern constexpr OptionEntry OptionTable[OptionTerminator + 1] = {
    {"Animation", 'a', ToggleAnimation},
    {"Change Engine", 'e', NextEngine},
    {"Rendering Style", 'm', CycleRenderStyle},
    {"Display Lists", 'd', ToggleDisplayLists},
    {"Show Block", 'b', ToggleBlock},
    {"Show Info", 'i', ToggleInfo},
    {"Show Box", 'x', ToggleBox},
    {"Exit", EscapeKey, QuitProgram},
    {nullptr, 'r', StepCrank},
    {nullptr, 0, nullptr},
};

// ---- Internal helpers -------------------------------------------------------

namespace {

// The table's shape, checked where it is written.
constexpr bool LabelledRowsComeFirst() {
    for (int row = 0; row < OptionTerminator; ++row) {
        if ((OptionTable[row].Label != nullptr) != (row < MenuEntryCount)) {
            return false;
        }
    }
    return true;
}

constexpr bool EveryRowHasKeyAndAction() {
    for (int row = 0; row < OptionTerminator; ++row) {
        if (OptionTable[row].Key == 0 || OptionTable[row].Action == nullptr) {
            return false;
        }
    }
    return true;
}

// One row per key, so OnKey's first match is the only one.
constexpr bool KeysAreDistinct() {
    for (int row = 0; row < OptionTerminator; ++row) {
        for (int other = row + 1; other < OptionTerminator; ++other) {
            if (OptionTable[row].Key == OptionTable[other].Key) {
                return false;
            }
        }
    }
    return true;
}

static_assert(LabelledRowsComeFirst(), "menu values are the indices of the labelled rows");
static_assert(EveryRowHasKeyAndAction(), "only the terminator has key 0 or no action");
static_assert(KeysAreDistinct(), "each key selects at most one row");
static_assert(OptionTable[OptionTerminator].Label == nullptr &&
                  OptionTable[OptionTerminator].Key == 0 &&
                  OptionTable[OptionTerminator].Action == nullptr,
              "the table ends with an empty row");
static_assert(OptionTable[OptionExit].Key == EscapeKey && OptionTable[OptionStepCrank].Key == 'r',
              "row names and rows agree");
static_assert(MenuEntryCount == 8, "eight menu entries, values 0 to 7");

} // namespace

// ---- Public functions -------------------------------------------------------

void OnKey(unsigned char key, int, int) {
    for (const OptionEntry* row = OptionTable; row->Key != 0; ++row) {
        if (row->Key == key) {
            row->Action();
            glutPostRedisplay();
            return;
        }
    }
}

void OnMenu(int value) {
    // GLUT only delivers the values of the entries start-up added.
    if (value < 0 || value >= MenuEntryCount) {
        return;
    }
    OptionTable[value].Action();
    glutPostRedisplay();
}

void ToggleAnimation() {
    App.Animating = !App.Animating;
    glutIdleFunc(App.Animating ? OnIdle : nullptr);
}

void NextEngine() {
    App.EngineIndex = static_cast<unsigned int>((App.EngineIndex + 1) % EngineCount);
}

void ToggleBlock() {
    App.ShowBlock = !App.ShowBlock;
}

void ToggleInfo() {
    App.ShowInfo = !App.ShowInfo;
}

void ToggleBox() {
    App.ShowBox = !App.ShowBox;
}

void QuitProgram() {
    glutDestroyWindow(App.WindowId);
    std::exit(0);
}

void StepCrank() {
    App.CrankAngle += 5.0f;
}
