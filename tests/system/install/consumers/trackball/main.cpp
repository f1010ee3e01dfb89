// SPDX-License-Identifier: MIT
// A drag from the window's centre halfway to its right edge, turned into the view's matrix.
#include "util/trackball.h"

#include <cstdio>

int main() {
    glintwork::Quaternion view = {0.0f, 0.0f, 0.0f, 1.0f}, spin;
    glintwork::TrackballSpin(spin, 0.0f, 0.0f, 0.5f, 0.0f); // from (0, 0) to (0.5, 0), y up
    glintwork::QuatCompose(spin, view, view);               // the view turned by the drag
    float m[16]; // column after column, for glMultMatrixf
    glintwork::QuatToMatrix(m, view);
    std::printf("%.4f %.4f %.4f\n", m[0], m[2], m[8]);
}
