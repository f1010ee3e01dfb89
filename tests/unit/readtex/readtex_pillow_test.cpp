// SPDX-License-Identifier: MIT
// Cross-check of the SGI reader and writer against Pillow's SGI codec: Pillow
// decodes files that our writer made (RLE and verbatim) to the pixels that
// our reader gives, and our reader decodes files that Pillow wrote to the
// pixels Pillow started from.
#include "util/sgi_image.h"

#include "support/image_fixture.h" // TempDirTest
#include "sgi_write.h"             // MakePatternImage, EncodeSgi

#include <gtest/gtest.h> // TEST_F, GTEST_SKIP

#include <sys/wait.h> // WIFEXITED, WEXITSTATUS

#include <cstdlib>  // std::system
#include <cstring>  // std::strlen
#include <fstream>  // std::ifstream
#include <iterator> // std::istreambuf_iterator
#include <string>   // std::string
#include <vector>   // std::vector

using namespace glintwork; // the decoder's names

namespace {

// Both tests run an external Python driver through the shell and compare raw pixel bytes on disk
// with what RawImageReadAll returns. The fixture's SetUp probes the driver before each test, and
// exit status 77 there means Pillow is missing and skips the test. One test encodes here and
// decodes on both sides, while the other has the driver write an image together with its raw
// pixels.
constexpr int SkipStatus = 77;

// Runs the Pillow driver with args; its exit status, or -1.
int RunPillow(const std::string& args) {
    // The shell splits args at spaces and acts on redirections in it, which SetUp relies on, so
    // paths passed here must hold no spaces or shell characters.
    const std::string command =
        std::string(READTEX_PYTHON) + " " + READTEX_PILLOW_DRIVER + " " + args;
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not an exit code; a shell ended by a signal gives -1,
    // which matches neither 0 nor SkipStatus.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, with no error.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::uint8_t> DecodeOurs(const std::string& path) {
    const auto image = RawImageReadAll(path.c_str());
    if (!image) {
        return {};
    }
    // Starting from std::size_t keeps the whole product in that type: 300x40 with 3 channels gives
    // 36000 bytes.
    const std::size_t bytes =
        std::size_t(image->componentCount >= 4 ? 4 : 3) * image->width * std::size_t(image->height);
    return std::vector<std::uint8_t>(image->pixels.get(), image->pixels.get() + bytes);
}

class PillowCrossCheck : public TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // The probe's input is empty, so its decode need not succeed: only SkipStatus matters, and
        // other statuses let the test run.
        if (RunPillow("decode /dev/null /dev/null 2>/dev/null") == SkipStatus) {
            GTEST_SKIP() << "Pillow (Debian's python3-pil) is not installed for " READTEX_PYTHON;
        }
    }
};

TEST_F(PillowCrossCheck, PillowDecodesOurFilesAsWeDo) {
    struct Case {
        SgiLayout layout;
        std::uint16_t width, height, channels;
    };
    // A row of 300 samples cannot fit one RLE packet, which holds at most 127.
    const Case cases[] = {{SgiLayout::Rle, 300, 40, 3},
                          {SgiLayout::Rle, 17, 9, 4},
                          {SgiLayout::Verbatim, 300, 40, 3},
                          {SgiLayout::Verbatim, 17, 9, 4},
                          {SgiLayout::Rle, 1, 1, 3}};
    for (const Case& c : cases) {
        // The layout is part of the name because both layouts use the same sizes.
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + "x" +
                                 std::to_string(c.channels) +
                                 (c.layout == SgiLayout::Rle ? "-rle" : "-verbatim");
        const SgiImage image = MakePatternImage(c.width, c.height, c.channels, 99);
        const std::string file = WriteFixture(name + ".rgb", EncodeSgi(image, c.layout));
        const std::string raw = PathOf(name + ".raw");
        ASSERT_EQ(RunPillow("decode " + file + " " + raw), 0) << name;
        const std::vector<std::uint8_t> ours = DecodeOurs(file);
        // Without this, a failed decode and an unreadable raw file would compare equal, both
        // empty.
        ASSERT_FALSE(ours.empty()) << name;
        EXPECT_TRUE(ReadBytes(raw) == ours) << name;
    }
}

TEST_F(PillowCrossCheck, WeDecodePillowsFilesToItsPixels) {
    struct Case {
        const char* mode;
        int width, height;
    };
    for (const Case& c : {Case{"RGB", 31, 7}, Case{"RGBA", 8, 5}, Case{"RGB", 1, 1}}) {
        const std::string name = std::string(c.mode) + std::to_string(c.width);
        const std::string file = PathOf(name + ".rgb");
        const std::string raw = PathOf(name + ".raw");
        ASSERT_EQ(RunPillow("encode " + file + " " + raw + " " + std::to_string(c.width) + " " +
                            std::to_string(c.height) + " " + c.mode + " 5"),
                  0)
            << name;
        const std::vector<std::uint8_t> expected = ReadBytes(raw);
        // The mode's length is its bytes per pixel: RGBA at 8x5 needs 4 * 40 = 160. This also
        // rules out an empty raw file.
        ASSERT_EQ(expected.size(), std::strlen(c.mode) * std::size_t(c.width * c.height)) << name;
        EXPECT_TRUE(DecodeOurs(file) == expected) << name;
    }
}

} // namespace
