// SPDX-License-Identifier: MIT
// The decoder's header after the system's own GL headers, in a program that
// links no GL library: the header brings no GL declarations of its own to
// clash with them, and its results go with GL's types and enumerants.
#include <GL/gl.h>
#include <GL/glext.h>

#include "util/sgi_image.h"

#include "support/image_fixture.h" // TempDirTest, ExpectedPixels
#include "sgi_write.h"             // MakePatternImage, EncodeSgi

#include <gtest/gtest.h> // TEST_F, EXPECT_*

#include <string> // std::string
#include <vector> // std::vector

using namespace glintwork; // the decoder's names

namespace {

TEST_F(TempDirTest, DecoderAfterTheSystemGlHeaders) {
    const SgiImage image = MakePatternImage(4, 3, 4, 12);
    const std::string path = WriteFixture("gl.rgb", EncodeSgi(image, SgiLayout::Rle));
    const auto decoded = RawImageReadAll(path.c_str());
    ASSERT_TRUE(decoded);
    const GLenum format = decoded->componentCount == 4 ? GL_RGBA : GL_RGB;
    EXPECT_EQ(format, GLenum{GL_RGBA});
    const GLubyte* texels = decoded->pixels.get();
    EXPECT_TRUE(std::vector<GLubyte>(texels, texels + 4 * 4 * 3) == ExpectedPixels(image));
}

} // namespace
