// SPDX-License-Identifier: MIT
// Rendering styles and display lists: the style table, whose CycleRenderStyle
// resets the style state and sets that of the next row; ToggleDisplayLists
// records or deletes the four lists of every engine row.

#include "glbind/glbind.h" // every OpenGL command, through the entry table

#include "demos/engine/styles.h"

#include "demos/engine/engine_table.h" // EngineTable and its list ids
#include "demos/engine/geometry.h"     // the drawing functions recorded into lists
#include "demos/engine/state.h"        // App

#include <cstddef>  // std::size_t
#include <cstring>  // std::strcmp
#include <iterator> // std::size

// ---- Internal helpers -------------------------------------------------------

namespace {

// The state every style starts from, in a fixed order. The line width is left
// alone.
void ResetStyleState() {
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_LINE_SMOOTH);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    const GLfloat ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
}

void SetSolidState() {
    glEnable(GL_LIGHTING);
}

void SetWireState() {
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glEnable(GL_LINE_SMOOTH);
    // Smoothed lines are drawn by blending their coverage.
    glEnable(GL_BLEND);
    glLineWidth(1.5f);
}

void SetReflectState() {
    glEnable(GL_LIGHTING);
    // The texture, its filters and its sphere-map modes are set up at start-up.
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    // Brighter ambient light, so the reflection shows on the shaded sides too.
    const GLfloat ambient[4] = {0.4f, 0.4f, 0.4f, 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
}

// Takes a new list name, stores it in *id and opens the list for recording.
void BeginList(unsigned int* id) {
    *id = glGenLists(1);
    glNewList(*id, GL_COMPILE);
}

void RecordLists(EngineModel* row) {
    BeginList(&row->CrankshaftListId);
    DrawShaft(row);
    glEndList();

    BeginList(&row->RodListId);
    DrawRoundedLink(row->RodLength, row->RodThickness, row->RodJournalRadius,
                    row->GudgeonPinRadius);
    glEndList();

    BeginList(&row->PistonListId);
    DrawPiston(row);
    glEndList();

    BeginList(&row->BlockListId);
    DrawBlockWithHole(row);
    glEndList();
}

void DeleteList(unsigned int* id) {
    glDeleteLists(*id, 1);
    *id = 0;
}

void DeleteLists(EngineModel* row) {
    DeleteList(&row->CrankshaftListId);
    DeleteList(&row->RodListId);
    DeleteList(&row->PistonListId);
    DeleteList(&row->BlockListId);
}

} // namespace

// ---- The style table --------------------------------------------------------

extern constexpr RenderStyleEntry RenderStyleTable[] = {
    {"solid", SetSolidState},     // lit solid surfaces
    {"wire", SetWireState},       // unlit smoothed wire frame
    {"reflect", SetReflectState}, // lit, sphere-mapped reflection texture
};
extern constexpr unsigned int RenderStyleCount = std::size(RenderStyleTable);

// ---- Public functions -------------------------------------------------------

unsigned int RenderStyleRow(const char* name) {
    unsigned int row = 0;
    while (row < RenderStyleCount && std::strcmp(RenderStyleTable[row].Name, name) != 0) {
        ++row;
    }
    return row;
}

void CycleRenderStyle() {
    const unsigned int next = App.RenderStyle + 1;
    App.RenderStyle = next < RenderStyleCount ? next : 0;
    ResetStyleState();
    RenderStyleTable[App.RenderStyle].SetState();
}

void ToggleDisplayLists() {
    App.UseDisplayLists = !App.UseDisplayLists;
    for (std::size_t i = 0; i < EngineCount; ++i) {
        if (App.UseDisplayLists) {
            RecordLists(&EngineTable[i]);
        } else {
            DeleteLists(&EngineTable[i]);
        }
    }
}
