// SPDX-License-Identifier: MIT
// Decodes an SGI image file with no OpenGL in the link, beside another GL header.
#include <GL/gl.h> // any GL header may come first: the decoder includes none

#include "util/sgi_image.h"

#include <cstdio>

using namespace glintwork; // the library's names

int main(int argc, char** argv) {
    const std::unique_ptr<DecodedImage> image = RawImageReadAll(argc > 1 ? argv[1] : "");
    if (!image) {
        return 1; // the decoder has said why on standard error
    }
    const std::uint8_t* first = image->pixels.get();
    std::printf("%d x %d, %d channels, first pixel %d %d %d\n", image->width, image->height,
                image->componentCount, first[0], first[1], first[2]);
}
