// SPDX-License-Identifier: MIT
// Reads an SGI image file into memory as RGB or RGBA bytes and says what it holds.
#include "util/readtex.h"

#include <cstdio>

using namespace glintwork; // the library's names

int main(int argc, char** argv) {
    GLint width = 0, height = 0;
    GLenum format = 0;
    const ImageBuffer<GLubyte> pixels =
        LoadRGBImage(argc > 1 ? argv[1] : "", width, height, format);
    if (!pixels) {
        return 1; // the library has said why on standard error
    }
    std::printf("%d x %d %s, first pixel %d %d %d\n", width, height,
                format == GL_RGBA ? "RGBA" : "RGB", pixels[0], pixels[1], pixels[2]);
}
