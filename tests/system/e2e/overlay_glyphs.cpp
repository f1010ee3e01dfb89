// SPDX-License-Identifier: MIT
// overlay_glyphs: renders a text line the way the demo's overlay does (white,
// GLUT's 8 by 13 bitmap font, raster position 10, 10 from the lower left) in
// a window of its own and prints the lower-left corner of the picture as text:
// a first line "WIDTH HEIGHT", then HEIGHT lines of '#' (white) and '.'
// (anything else), top row first. The end-to-end tests read the demo's
// overlay against glyphs rendered this way.
//   overlay_glyphs TEXT

#include "glbind/glbind_table.h" // every OpenGL command, and the entries by name
#include <GL/freeglut.h>         // window, bitmap font

#include <cstddef> // std::size_t
#include <cstdio>  // std::printf, std::fprintf
#include <cstring> // std::strlen
#include <string>  // one output row
#include <vector>  // pixels

namespace {

constexpr int Height = 32; // rows from the bottom: the glyphs' 13 rows and room below
constexpr int Left = 10;   // where the overlay starts
constexpr int CellWidth = 8;

void NoDisplay() {}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: overlay_glyphs TEXT\n");
        return 2;
    }
    const char* text = argv[1];
    const int width = Left + CellWidth * static_cast<int>(std::strlen(text)) + CellWidth;

    int glutArgc = 1;
    glutInitWindowSize(width < 100 ? 100 : width, 100);
    glutInit(&glutArgc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
    glutCreateWindow("overlay glyphs");
    glutDisplayFunc(NoDisplay);
    if (!GlBindLoad() || GlBindEntryPoints.glbind_glWindowPos2iARB == nullptr) {
        std::fprintf(stderr, "overlay_glyphs: no OpenGL with a window-position command\n");
        return 1;
    }
    for (int i = 0; i < 10; ++i) {
        glutMainLoopEvent();
    }

    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1.0f, 1.0f, 1.0f);
    glWindowPos2iARB(Left, 10);
    for (const char* c = text; *c != '\0'; ++c) {
        glutBitmapCharacter(GLUT_BITMAP_8_BY_13, static_cast<unsigned char>(*c));
    }
    glFinish();

    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * Height * 3);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, Height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());

    std::printf("%d %d\n", width, Height);
    for (int y = Height - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 3];
            row += (p[0] == 255 && p[1] == 255 && p[2] == 255) ? '#' : '.';
        }
        std::printf("%s\n", row.c_str());
    }
    return 0;
}
