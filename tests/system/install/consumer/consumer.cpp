// SPDX-License-Identifier: MIT
// Someone else's program built against the installed package: it includes the
// libraries' headers the way the package exposes them, links the three
// libraries, and checks one result of each without needing a window.
#include "glbind/glbind.h"  // GlBindLoad, the GL types
#include "util/readtex.h"   // LoadRGBImage
#include "util/trackball.h" // QuatFromAxisAngle, QuatToMatrix

#include <cmath>  // std::fabs
#include <cstdio> // std::printf

int main() {
    // A quarter turn about z takes x onto y; glMultMatrixf order is column
    // after column, so column 0 holds the image of x.
    const float axis[3] = {0.0f, 0.0f, 1.0f};
    Quaternion q;
    QuatFromAxisAngle(axis, 1.5707963f, q);
    float m[16];
    QuatToMatrix(m, q);
    const bool turned = std::fabs(m[0]) < 1e-6f && std::fabs(std::fabs(m[1]) - 1.0f) < 1e-6f;

    // A file that exists nowhere gives no image and leaves the outputs alone.
    GLint width = -1, height = -1;
    GLenum format = 0;
    const auto image = LoadRGBImage("/nonexistent/consumer-test.rgb", width, height, format);
    const bool rejected = !image && width == -1 && height == -1 && format == 0;

    // The binding's entry resolves at link time.
    int (*load)(void) = &GlBindLoad;

    std::printf("trackball %s, readtex %s, glbind %s\n", turned ? "ok" : "WRONG",
                rejected ? "ok" : "WRONG", load ? "linked" : "missing");
    return turned && rejected && load ? 0 : 1;
}
