// SPDX-License-Identifier: MIT
// The program-wide state record and the start values start-up gives it.

#include "demos/engine/state.h"

// ---- State ------------------------------------------------------------------

AppState App;

// ---- Public functions -------------------------------------------------------

void AssignStartValues(AppState& app) {
    app.Rotating = false;
    app.Zooming = false;
    app.LastMouseX = 0;
    app.LastMouseY = 0;
    app.ViewDistance = StartViewDistance;
    app.ZoomStartDistance = 0.0f;
    app.ViewQuat = StartViewQuat;
    app.RenderStyle = 0;
    app.Animating = true;
    app.ShowBox = false;
    app.ShowInfo = true;
    app.ShowBlock = false;
    app.UseDisplayLists = false;
}
