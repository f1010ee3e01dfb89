// SPDX-License-Identifier: MIT
// The mipmap loader on a real OpenGL context: a GLUT window on the given X
// display (the test is skipped without one), the binding loaded, and the
// texture levels that gluBuild2DMipmaps made read back.
#include "glbind/glbind.h" // GL commands through the binding; first of the GL headers

#include <GL/freeglut.h> // glutInit, glutCreateWindow

#include "util/readtex.h"

#include "support/image_fixture.h" // TempDirTest, StderrCapture
#include "sgi_write.h"             // MakePatternImage, EncodeSgi, EncodeSgiSharedRow

#include <gtest/gtest.h> // TEST_F, RUN_ALL_TESTS

#include <cstdio>  // std::printf
#include <cstdlib> // std::getenv
#include <string>  // std::string, std::to_string
#include <vector>  // std::vector

using namespace glintwork; // the loaders' names

namespace {

constexpr int SkipStatus = 77;

class MipmapTest : public TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
    }
    void TearDown() override {
        glDeleteTextures(1, &texture_);
        TempDirTest::TearDown();
    }
    GLint LevelWidth(GLint level) {
        GLint width = -1;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
        return width;
    }
    GLuint texture_ = 0;
};

TEST_F(MipmapTest, BuildsEveryLevelFromTheFilesPixels) {
    const SgiImage image = MakePatternImage(8, 4, 3, 17);
    const std::string path = WriteFixture("tex.rgb", EncodeSgi(image, SgiLayout::Rle));
    GLint width = -1, height = -1;
    ASSERT_EQ(LoadRGBMipmaps(path.c_str(), GL_TEXTURE_2D, GL_RGB, width, height), GL_TRUE);
    EXPECT_EQ(width, 8);
    EXPECT_EQ(height, 4);
    EXPECT_EQ(LevelWidth(0), 8);
    EXPECT_EQ(LevelWidth(1), 4);
    EXPECT_EQ(LevelWidth(3), 1);

    std::vector<std::uint8_t> level0(8 * 4 * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, level0.data());
    const auto decoded = RawImageReadAll(path.c_str());
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(level0 == std::vector<std::uint8_t>(decoded->pixels.get(),
                                                    decoded->pixels.get() + level0.size()));
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

TEST_F(MipmapTest, FourChannelsOfAnyWidth) {
    const std::string path =
        WriteFixture("rgba.rgb", EncodeSgi(MakePatternImage(5, 3, 4, 3), SgiLayout::Verbatim));
    GLint width = -1, height = -1;
    EXPECT_EQ(LoadRGBMipmaps(path.c_str(), GL_TEXTURE_2D, GL_RGBA, width, height), GL_TRUE);
    EXPECT_EQ(width, 5);
    EXPECT_EQ(height, 3);
}

TEST_F(MipmapTest, NoRowsFailsInGluWithTheSizesStored) {
    const std::string path =
        WriteFixture("empty.rgb", EncodeSgi(MakeSgiImage(4, 0, 3), SgiLayout::Rle));
    GLint width = -1, height = -1;
    EXPECT_EQ(LoadRGBMipmaps(path.c_str(), GL_TEXTURE_2D, GL_RGB, width, height), GL_FALSE);
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 0);
}

// A file of well under 1 MB whose rows all share one packed row can describe an image whose
// size gluBuild2DMipmaps computes past int's range, where it would read out of bounds.
// The default pixel limit refuses these first; a program that lifts it meets GLU's check.
TEST_F(MipmapTest, RefusesImagesTooLargeForGluWithoutCallingIt) {
    const ImageLimits saved = SetImageLimits({0});
    struct Case {
        std::uint16_t side, channels;
    };
    for (const Case& c : {Case{26755, 3}, Case{23171, 4}}) {
        std::vector<std::uint8_t> row(c.side);
        for (std::size_t x = 0; x < row.size(); ++x) {
            row[x] = static_cast<std::uint8_t>(x / 200);
        }
        const std::string path =
            WriteFixture("huge.rgb", EncodeSgiSharedRow(c.side, c.side, c.channels,
                                                        PackSgiRow(row.data(), row.size())));
        GLint width = -1, height = -1;
        StderrCapture err(PathOf("err"));
        EXPECT_EQ(LoadRGBMipmaps(path.c_str(), GL_TEXTURE_2D, GL_RGB, width, height), GL_FALSE);
        const std::string size = std::to_string(c.side);
        EXPECT_EQ(err.Text(), "Error in LoadRGBMipmaps " + size + "x" + size + " " +
                                  std::to_string(c.channels) +
                                  "-component image too large for gluBuild2DMipmaps\n");
        EXPECT_EQ(width, -1);
        EXPECT_EQ(height, -1);
    }
    SetImageLimits(saved);
}

TEST_F(MipmapTest, TheBuildsReflectionImageLoads) {
    EXPECT_EQ(LoadRGBMipmaps2D(READTEX_REFLECT_IMAGE, GL_RGB), GL_TRUE);
    EXPECT_EQ(LevelWidth(0), 256);
    EXPECT_EQ(LevelWidth(8), 1);
}

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::printf("no DISPLAY: skipped\n");
        return SkipStatus;
    }
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA);
    glutInitWindowSize(16, 16);
    glutCreateWindow("readtex test");
    if (!GlBindLoad()) {
        std::printf("the OpenGL binding did not load\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
