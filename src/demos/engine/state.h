// SPDX-License-Identifier: MIT
// Program-wide state of the engine demo: one record, one instance, shared by
// every callback. GLUT runs the callbacks one at a time on one thread, so the
// record needs no locking. Nothing in it is allocated or freed.
#pragma once

#include "util/trackball.h" // Quaternion, the view rotation

using glintwork::Quaternion;

// GLU's quadric type, declared here so that this header needs no GL headers.
struct GLUquadric;

// ---- Types ------------------------------------------------------------------

struct AppState {
    // Window.
    int WindowId = 0;       // from glutCreateWindow
    int WindowWidth = 800;  // last size reported to OnReshape; the requested
    int WindowHeight = 500; // size until the first report

    // Options (start-up assigns their start values again before the loop).
    unsigned int RenderStyle = 0; // row of RenderStyleTable (styles.h)
    bool Animating = false;       // OnIdle is registered while true
    bool UseDisplayLists = false; // the engines' display lists exist
    bool ShowBox = false;         // draw the reference box
    bool ShowInfo = false;        // draw the overlay text line
    bool ShowBlock = false;       // draw the translucent block

    // View.
    Quaternion ViewQuat = {0.0f, 0.0f, 0.0f, 1.0f}; // view rotation
    float ViewDistance = 0.0f;                      // eye to centre of rotation; no bounds

    // Drag state.
    bool Rotating = false;          // left button held
    bool Zooming = false;           // middle button held
    int LastMouseX = 0;             // last handled rotation position, or the
    int LastMouseY = 0;             // middle-button press position
    float ZoomStartDistance = 0.0f; // ViewDistance at the middle-button press

    // Engine and animation.
    unsigned int EngineIndex = 0;    // row of EngineTable, always 0 to 2
    GLUquadric* Q = nullptr;         // shared quadric, smooth normals
    float CrankAngle = 0.0f;         // degrees
    unsigned int ReflectTexture = 0; // texture name, bound for the whole run

    // Frame-rate counters.
    int ConsoleT0 = 0;     // ms of the last console report
    int ConsoleFrames = 0; // frames since then
    double InfoT0 = -1.0;  // s of the last overlay update; negative before the first frame
    int InfoFrames = 0;    // frames since then
    int InfoFps = 0;       // rate the overlay shows
};

// ---- State ------------------------------------------------------------------

// The one instance.
extern AppState App;

// ---- Start values -----------------------------------------------------------

// Start values that start-up assigns (the view and the options).
inline constexpr Quaternion StartViewQuat = {-0.194143f, 0.507848f, 0.115245f, 0.831335f};
inline constexpr float StartViewDistance = 12.0f;

// ---- Public functions -------------------------------------------------------

// The values start-up gives the view, the drag state and the options before
// the main loop: no drag, eye StartViewDistance back, turned by StartViewQuat,
// solid style, animation on, overlay shown, no box, block or lists. The
// window, the engine, the clock, the counters and the GL names are left alone.
void AssignStartValues(AppState& app);
