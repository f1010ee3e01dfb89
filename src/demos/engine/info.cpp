// SPDX-License-Identifier: MIT
// Reference box, overlay text line and frame-rate reports: the steps of a
// frame that are not engine geometry. Both rates count frames against GLUT's
// elapsed time; the overlay's is refreshed once a second, the console's
// printed every five seconds.

#include "glbind/glbind.h" // every OpenGL command, through the entry table
#include <GL/freeglut.h>   // glutGet, glutBitmapCharacter

#include "demos/engine/info.h"
#include "demos/engine/engine_table.h" // EngineTable, the overlay's title
#include "demos/engine/state.h"        // App

#include <cmath>  // std::lround
#include <cstdio> // std::snprintf, std::printf, std::fflush

// ---- Types ------------------------------------------------------------------

namespace {

// One batch of grid lines 0.5 apart: both ends share the coordinate Axis,
// which runs from From to To; the other coordinates are fixed.
struct GridBatch {
    float First[3];
    float Second[3];
    int Axis;
    float From;
    float To;
};

} // namespace

// ---- Constants --------------------------------------------------------------

namespace {

constexpr float GridStep = 0.5f;

// Back wall (z = -4), floor (y = -1) and left wall (x = -3), two directions each.
constexpr GridBatch GridBatches[] = {
    {{0.0f, -1.0f, -4.0f}, {0.0f, 3.0f, -4.0f}, 0, -3.0f, 3.0f},
    {{-3.0f, 0.0f, -4.0f}, {3.0f, 0.0f, -4.0f}, 1, -1.0f, 3.0f},
    {{0.0f, -1.0f, -4.0f}, {0.0f, -1.0f, 4.0f}, 0, -3.0f, 3.0f},
    {{-3.0f, -1.0f, 0.0f}, {3.0f, -1.0f, 0.0f}, 2, -4.0f, 4.0f},
    {{-3.0f, 0.0f, -4.0f}, {-3.0f, 0.0f, 4.0f}, 1, -1.0f, 3.0f},
    {{-3.0f, -1.0f, 0.0f}, {-3.0f, 3.0f, 0.0f}, 2, -4.0f, 4.0f},
};

// The shaded walls sit 0.01 outside their grids so that no grid line is hidden.
constexpr float WallCorners[12][3] = {
    {-3.01f, -1.0f, -4.0f}, {-3.01f, 3.0f, -4.0f}, {-3.01f, 3.0f, 4.0f}, {-3.01f, -1.0f, 4.0f},
    {-3.0f, -1.01f, -4.0f}, {3.0f, -1.01f, -4.0f}, {3.0f, -1.01f, 4.0f}, {-3.0f, -1.01f, 4.0f},
    {-3.0f, -1.0f, -4.01f}, {3.0f, -1.0f, -4.01f}, {3.0f, 3.0f, -4.01f}, {-3.0f, 3.0f, -4.01f},
};

// Room for the longest title, any int and the longer mode name.
constexpr std::size_t InfoTextSize = 64;

constexpr int ConsoleInterval = 5000; // ms between console reports

} // namespace

// ---- Internal helpers -------------------------------------------------------

namespace {

void DrawGridBatch(const GridBatch& batch) {
    float first[3] = {batch.First[0], batch.First[1], batch.First[2]};
    float second[3] = {batch.Second[0], batch.Second[1], batch.Second[2]};
    glBegin(GL_LINES);
    // Steps of 0.5 are exact in single precision, so the last value is To itself.
    for (float v = batch.From; v <= batch.To; v += GridStep) {
        first[batch.Axis] = v;
        second[batch.Axis] = v;
        glVertex3f(first[0], first[1], first[2]);
        glVertex3f(second[0], second[1], second[2]);
    }
    glEnd();
}

// The window-position command to place the overlay with: the extension's, or
// the core one when only it was found, or none.
void (*WindowPosCommand())(GLint, GLint) {
    if (glWindowPos2iARB != nullptr) {
        return glWindowPos2iARB;
    }
    return glWindowPos2i;
}

} // namespace

// ---- Public functions -------------------------------------------------------

void DrawReferenceBox() {
    const bool lighting = glIsEnabled(GL_LIGHTING) != GL_FALSE;
    const bool texturing = glIsEnabled(GL_TEXTURE_2D) != GL_FALSE;
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);

    glLineWidth(1.0f);
    glColor3f(1.0f, 1.0f, 1.0f);
    for (const GridBatch& batch : GridBatches) {
        DrawGridBatch(batch);
    }

    glColor3f(0.4f, 0.4f, 0.6f);
    glBegin(GL_QUADS);
    for (const auto& corner : WallCorners) {
        glVertex3f(corner[0], corner[1], corner[2]);
    }
    glEnd();

    if (lighting) {
        glEnable(GL_LIGHTING);
    }
    if (texturing) {
        glEnable(GL_TEXTURE_2D);
    }
}

void UpdateInfoRate() {
    // GLUT's int clock turns negative after about 24.8 days; read as unsigned
    // it runs on until it wraps to 0 after 49.7, and a time before the last
    // update then starts the measurement afresh instead of never ending it.
    const double t = static_cast<unsigned int>(glutGet(GLUT_ELAPSED_TIME)) / 1000.0;
    App.InfoFrames += 1;
    if (App.InfoT0 < 0.0) {
        App.InfoT0 = t;
        App.InfoFps = 0;
    } else if (t < App.InfoT0) {
        App.InfoT0 = t;
        App.InfoFrames = 0;
    } else if (t - App.InfoT0 >= 1.0) {
        App.InfoFps = static_cast<int>(std::lround(App.InfoFrames / (t - App.InfoT0)));
        App.InfoT0 = t;
        App.InfoFrames = 0;
    }
}

std::size_t FormatInfoText(char* buf, std::size_t size) {
    const char* mode = App.UseDisplayLists ? "Display Lists" : "Immediate mode";
    const int n = std::snprintf(buf, size, "%s  %d FPS  %s", EngineTable[App.EngineIndex].Title,
                                App.InfoFps, mode);
    if (n < 0 || size == 0) {
        return 0;
    }
    const std::size_t length = static_cast<std::size_t>(n);
    return length < size ? length : size - 1;
}

void DrawInfoOverlay() {
    const bool lighting = glIsEnabled(GL_LIGHTING) != GL_FALSE;
    const bool texturing = glIsEnabled(GL_TEXTURE_2D) != GL_FALSE;
    char text[InfoTextSize];
    const std::size_t length = FormatInfoText(text, sizeof text);

    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glColor3f(1.0f, 1.0f, 1.0f);
    // Without a window-position command the text would land wherever the
    // raster position is; it is better left out.
    if (auto windowPos = WindowPosCommand()) {
        windowPos(10, 10);
        for (std::size_t i = 0; i < length; ++i) {
            glutBitmapCharacter(GLUT_BITMAP_8_BY_13, static_cast<unsigned char>(text[i]));
        }
    }

    if (lighting) {
        glEnable(GL_LIGHTING);
    }
    if (texturing) {
        glEnable(GL_TEXTURE_2D);
    }
}

void ReportConsoleRate() {
    const int ms = glutGet(GLUT_ELAPSED_TIME);
    App.ConsoleFrames += 1;
    // Modulo 2^32, so the difference stays right (and defined) when GLUT's
    // int clock wraps.
    const unsigned int elapsed =
        static_cast<unsigned int>(ms) - static_cast<unsigned int>(App.ConsoleT0);
    if (elapsed >= static_cast<unsigned int>(ConsoleInterval)) {
        const float seconds = static_cast<float>(elapsed / 1000.0);
        const float rate = static_cast<float>(App.ConsoleFrames) / seconds;
        std::printf("%d frames in %6.3f seconds = %6.3f FPS\n", App.ConsoleFrames, seconds, rate);
        std::fflush(stdout);
        App.ConsoleT0 = ms;
        App.ConsoleFrames = 0;
    }
}
