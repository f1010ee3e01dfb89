// SPDX-License-Identifier: MIT
// Tests of the GL loaders on files made by the SGI writer: the RGB and YCbCr
// results, the channel counts they refuse, and the sizes the mipmap loader
// refuses before GLU (the loader's GLU call itself is tested on a real
// context in readtex_gl_test.cpp).
#include "util/readtex.h"

#include "peak_memory.h"           // ResetPeakResident, PeakResidentMiB
#include "support/image_fixture.h" // TempDirTest, StderrCapture, ExpectedPixels, LimitAddressSpace
#include "sgi_write.h"             // SgiImage, EncodeSgi, SgiHeader, EncodeSgiSharedRow

#include <gtest/gtest.h> // TEST_F, EXPECT_*

#include <algorithm>  // std::min
#include <cstdint>    // std::uint8_t, std::uint16_t, std::uint64_t
#include <cstdio>     // std::fprintf
#include <cstdlib>    // std::exit
#include <filesystem> // std::filesystem::resize_file
#include <string>     // std::string, std::to_string
#include <vector>     // std::vector

using namespace glintwork; // the loaders' names

namespace {

using Bytes = std::vector<std::uint8_t>;

// A one-colour image of every channel count, with the given sample values.
SgiImage SolidImage(std::uint16_t width, std::uint16_t height, const Bytes& colour) {
    SgiImage image = MakeSgiImage(width, height, static_cast<std::uint16_t>(colour.size()));
    for (std::size_t z = 0; z < colour.size(); ++z) {
        for (std::size_t y = 0; y < height; ++y) {
            for (std::size_t x = 0; x < width; ++x) {
                SgiSample(image, x, y, z) = colour[z];
            }
        }
    }
    return image;
}

// Puts limits in force for a test's scope.
class LimitsInForce {
  public:
    explicit LimitsInForce(const ImageLimits& limits) : saved_(SetImageLimits(limits)) {}
    ~LimitsInForce() { SetImageLimits(saved_); }
    LimitsInForce(const LimitsInForce&) = delete;
    LimitsInForce& operator=(const LimitsInForce&) = delete;

  private:
    ImageLimits saved_;
};

// The three loaders on path, each with its outputs preset to markers: true
// when each refused with the message expected (where "%s" stands for the
// loader's name) and left its outputs alone.
::testing::AssertionResult EveryLoaderRefuses(const std::string& path, const std::string& messages,
                                              const std::string& errPath) {
    auto expected = [&messages](const char* loader) {
        std::string text = messages;
        const std::size_t at = text.find("%s");
        return at == std::string::npos ? text : text.replace(at, 2, loader);
    };
    GLint width = -7, height = -7;
    GLenum format = 0xBEEF;
    std::string got[3];
    bool refused = true;
    {
        StderrCapture err(errPath);
        refused &= !LoadRGBImage(path.c_str(), width, height, format);
        got[0] = err.Text();
    }
    {
        StderrCapture err(errPath);
        refused &= !LoadYUVImage(path.c_str(), width, height);
        got[1] = err.Text();
    }
    {
        StderrCapture err(errPath);
        refused &= !LoadRGBMipmaps(path.c_str(), GL_TEXTURE_2D, GL_RGB, width, height);
        got[2] = err.Text();
    }
    const char* names[3] = {"LoadRGBImage", "LoadYUVImage", "LoadRGBMipmaps"};
    for (int i = 0; i < 3; ++i) {
        if (got[i] != expected(names[i])) {
            return ::testing::AssertionFailure() << names[i] << " wrote '" << got[i] << "'";
        }
    }
    if (!refused || width != -7 || height != -7 || format != 0xBEEFu) {
        return ::testing::AssertionFailure() << "a loader took the file or changed its outputs";
    }
    return ::testing::AssertionSuccess();
}

// ---- Loaders -------------------------------------------------------------------

TEST_F(TempDirTest, LoadRGBImageGivesTightRowsAndTheFormat) {
    struct Case {
        std::uint16_t channels;
        GLenum format;
    };
    for (const Case& c : {Case{3, GL_RGB}, Case{4, GL_RGBA}}) {
        const SgiImage image = MakePatternImage(5, 3, c.channels, 2);
        const std::string path = WriteFixture("rgb.rgb", EncodeSgi(image, SgiLayout::Rle));
        GLint width = -1, height = -1;
        GLenum format = 0;
        const auto bytes = LoadRGBImage(path.c_str(), width, height, format);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(format, c.format);
        EXPECT_EQ(width, 5);
        EXPECT_EQ(height, 3);
        EXPECT_EQ(Bytes(bytes.get(), bytes.get() + c.channels * 15), ExpectedPixels(image));
    }
}

TEST_F(TempDirTest, LoadersWithNoRowsStoreTheSizes) {
    const std::string path =
        WriteFixture("empty.rgb", EncodeSgi(MakeSgiImage(4, 0, 3), SgiLayout::Rle));
    GLint width = -1, height = -1;
    GLenum format = 0;
    EXPECT_TRUE(LoadRGBImage(path.c_str(), width, height, format));
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 0);
    EXPECT_EQ(format, GLenum{GL_RGB});
    width = height = -1;
    EXPECT_TRUE(LoadYUVImage(path.c_str(), width, height));
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 0);
}

// Every loader rejects images of 0, 1, 2 and 5 channels with its own message
// (RLE and verbatim alike) and leaves its outputs alone; a missing file leaves them alone too,
// after the reader's messages.
TEST_F(TempDirTest, LoadersRejectOtherChannelCountsLeavingOutputsAlone) {
    struct Case {
        std::string path;
        std::string messages; // "%s" stands for the loader's name
    };
    std::vector<Case> cases;
    for (const std::uint16_t channels : {0, 1, 2, 5}) {
        for (const SgiLayout layout : {SgiLayout::Verbatim, SgiLayout::Rle}) {
            const std::string name = std::to_string(channels) +
                                     (layout == SgiLayout::Rle ? "-rle.rgb" : "-verbatim.rgb");
            cases.push_back(
                {WriteFixture(name, EncodeSgi(MakePatternImage(2, 2, channels, 4), layout)),
                 "Error in %s " + std::to_string(channels) +
                     "-component images not implemented\n"});
        }
    }
    const std::string missing = PathOf("missing.rgb");
    cases.push_back({missing, missing + ": No such file or directory\nFile not found\n"});
    for (const Case& c : cases) {
        EXPECT_TRUE(EveryLoaderRefuses(c.path, c.messages, PathOf("err"))) << c.path;
    }
}

// The loaders judge the header before any pixel buffer exists: the channel
// count first (whatever the count), then the pixel limit. These files of
// under 1 MB decode to 16384 x 16384 images (every table entry points at one
// short packed row); reading them once took the demo to 859 MB (one channel)
// and 3.9 GB (four). The address-space limit only keeps a regression from
// taking the machine's memory.
TEST_F(TempDirTest, LoadersRefuseFromTheHeaderInBoundedMemory) {
    Bytes row;
    for (std::size_t left = 16384; left > 0;) {
        const std::size_t count = std::min<std::size_t>(127, left);
        row.push_back(static_cast<std::uint8_t>(count));
        row.push_back(static_cast<std::uint8_t>(left / 1000));
        left -= count;
    }
    row.push_back(0);
    for (const std::uint16_t channels : {1, 2, 4, 5}) {
        const std::string path = WriteFixture(std::to_string(channels) + "-bomb.rgb",
                                              EncodeSgiSharedRow(16384, 16384, channels, row));
        const std::string messages =
            channels == 4
                ? "Error in %s " + path +
                      ": 16384x16384 image exceeds the limit of 67108864 pixels\n"
                : "Error in %s " + std::to_string(channels) + "-component images not implemented\n";
        EXPECT_EXIT(
            {
#ifndef GLINTWORK_TEST_ASAN
                LimitAddressSpace(rlim_t{2} << 30);
#endif
                ResetPeakResident();
                const testing::AssertionResult refused =
                    EveryLoaderRefuses(path, messages, PathOf("err"));
                const std::uint64_t peak = PeakResidentMiB();
                std::fprintf(stderr, "%s; peak %llu MiB", refused ? "refused" : refused.message(),
                             static_cast<unsigned long long>(peak));
                std::exit(refused && peak < 64 ? 0 : 1);
            },
            testing::ExitedWithCode(0), "")
            << channels << " channels";
    }
}

// The pixel limit at its edges, by default and as a program sets it: a size
// within it goes on to read the rows (which a header-only file lacks, so the
// loaders fail silently) or, for RLE, the tables (which it lacks too: "File
// not found"); one beyond it is refused with the file's name, from the header
// alone.
TEST_F(TempDirTest, LoadersApplyThePixelLimitInForce) {
    struct Case {
        std::uint64_t maxPixels;
        std::uint16_t width, height, channels;
        bool within;
        SgiLayout layout = SgiLayout::Verbatim;
    };
    const Case cases[] = {
        {DefaultMaxImagePixels, 8192, 8192, 4, true},
        {DefaultMaxImagePixels, 8193, 8192, 4, false},
        {DefaultMaxImagePixels, 65535, 1024, 3, true},
        {DefaultMaxImagePixels, 65535, 1025, 3, false},
        {100, 10, 10, 3, true},
        {100, 11, 10, 3, false},
        {100, 100, 1, 4, true},
        {100, 101, 1, 4, false},
        {100, 10, 10, 3, true, SgiLayout::Rle},
        {100, 11, 10, 3, false, SgiLayout::Rle},
    };
    for (const Case& c : cases) {
        const LimitsInForce limits({c.maxPixels});
        const std::string path =
            WriteFixture("header.rgb", SgiHeader(c.width, c.height, c.channels, c.layout));
        const std::string within = c.layout == SgiLayout::Rle ? "File not found\n" : "";
        const std::string messages =
            c.within ? within
                     : "Error in %s " + path + ": " + std::to_string(c.width) + "x" +
                           std::to_string(c.height) + " image exceeds the limit of " +
                           std::to_string(c.maxPixels) + " pixels\n";
        EXPECT_TRUE(EveryLoaderRefuses(path, messages, PathOf("err")))
            << c.width << "x" << c.height << " against " << c.maxPixels;
    }
}

// gluBuild2DMipmaps does its size arithmetic in int: the mipmap loader takes
// an image only when the bytes GLU addresses (rows padded to 4 bytes) and the
// power-of-two image it may scale to (each side to the nearer power, 1.5
// rounding up) both stay within 2^30, half of int's range. Refused sizes give
// a message of their own and leave the outputs alone; taken ones go on to
// read the rows, which a header-only file lacks. The default pixel limit
// refuses all of these sizes first; a program that lifts it meets GLU's check.
TEST_F(TempDirTest, MipmapLoaderRefusesSizesBeyondGlusRange) {
    const LimitsInForce lifted({0});
    struct Case {
        std::uint16_t width, height, channels;
        bool taken;
    };
    const Case cases[] = {
        {256, 256, 3, true},      {16384, 16384, 4, true}, // 2^30 on both counts
        {16385, 16384, 4, false},                          // one column more
        {18918, 18918, 3, true},  {18919, 18918, 3, false}, {17002, 21050, 3, true},
        {17002, 21051, 3, false}, // within 2^30 only without the row padding
        {24575, 12288, 3, true},  // scaled to 16384 x 16384
        {24576, 12288, 3, false}, // scaled to 32768 x 16384
        {65535, 4096, 4, true},   // scaled to 65536 x 4096
        {23170, 23170, 4, false}, // GLU copes on this machine, but with no room to spare
        {23171, 23171, 4, false}, // GLU reads out of bounds
        {26755, 26755, 3, false}, // likewise
        {65535, 65535, 3, false},
    };
    for (const Case& c : cases) {
        const std::string path = WriteFixture(
            "header.rgb", SgiHeader(c.width, c.height, c.channels, SgiLayout::Verbatim));
        GLint width = -1, height = -1;
        StderrCapture err(PathOf("err"));
        EXPECT_EQ(LoadRGBMipmaps(path.c_str(), GL_TEXTURE_2D, GL_RGB, width, height), GL_FALSE);
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        EXPECT_EQ(err.Text(), c.taken ? ""
                                      : "Error in LoadRGBMipmaps " + size + " " +
                                            std::to_string(c.channels) +
                                            "-component image too large for gluBuild2DMipmaps\n")
            << size << "x" << c.channels;
        EXPECT_EQ(width, -1);
        EXPECT_EQ(height, -1);
    }
}

TEST_F(TempDirTest, YCbCrWorkedValues) {
    struct Case {
        const char* name;
        Bytes rgb;
        unsigned y, cb, cr;
    };
    const Case cases[] = {
        {"black", {0, 0, 0}, 16, 128, 128},
        {"white", {255, 255, 255}, 235, 128, 128},
        {"red", {255, 0, 0}, 81, 90, 240},
        {"grey (125.93 truncated)", {128, 128, 128}, 125, 128, 128},
    };
    for (const Case& c : cases) {
        const std::string path =
            WriteFixture("yuv.rgb", EncodeSgi(SolidImage(2, 1, c.rgb), SgiLayout::Rle));
        GLint width = 0, height = 0;
        const auto words = LoadYUVImage(path.c_str(), width, height);
        ASSERT_TRUE(words) << c.name;
        EXPECT_EQ(words[0], c.y * 256 + c.cb) << c.name;
        EXPECT_EQ(words[1], c.y * 256 + c.cr) << c.name;
    }
}

TEST_F(TempDirTest, YCbCrChromaRestartsWithCbOnEveryRow) {
    const std::string path =
        WriteFixture("odd.rgb", EncodeSgi(SolidImage(3, 2, {255, 0, 0}), SgiLayout::Verbatim));
    GLint width = 0, height = 0;
    const auto words = LoadYUVImage(path.c_str(), width, height);
    ASSERT_TRUE(words);
    const GLushort cb = 81 * 256 + 90, cr = 81 * 256 + 240;
    const std::vector<GLushort> expected = {cb, cr, cb, cb, cr, cb};
    EXPECT_EQ(std::vector<GLushort>(words.get(), words.get() + 6), expected);
}

TEST_F(TempDirTest, YCbCrIgnoresAlpha) {
    SgiImage four = MakePatternImage(7, 5, 4, 21);
    SgiImage three = MakeSgiImage(7, 5, 3);
    three.planes.assign(four.planes.begin(), four.planes.begin() + 3 * 35);
    const std::string pathFour = WriteFixture("four.rgb", EncodeSgi(four, SgiLayout::Rle));
    const std::string pathThree = WriteFixture("three.rgb", EncodeSgi(three, SgiLayout::Rle));
    GLint width = 0, height = 0;
    const auto a = LoadYUVImage(pathFour.c_str(), width, height);
    const auto b = LoadYUVImage(pathThree.c_str(), width, height);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(std::vector<GLushort>(a.get(), a.get() + 35),
              std::vector<GLushort>(b.get(), b.get() + 35));
}

TEST_F(TempDirTest, MipmapLoaderRefusesBeforeThePixelBuffer) {
#ifdef GLINTWORK_TEST_ASAN
    GTEST_SKIP() << "an address-space limit breaks AddressSanitizer's shadow memory";
#else
    // A 16 GiB pixel buffer that 1 GiB of room cannot hold: reading the file
    // would say "Out of memory!", the header checks say why instead: the
    // pixel limit, and with it lifted GLU's range.
    const std::string path =
        WriteFixture("huge.rgb", SgiHeader(65535, 65535, 3, SgiLayout::Verbatim));
    struct Case {
        std::uint64_t maxPixels;
        std::string message;
    };
    const Case cases[] = {
        {DefaultMaxImagePixels, "Error in LoadRGBMipmaps " + path +
                                    ": 65535x65535 image exceeds the limit of 67108864 pixels\n"},
        {0, "Error in LoadRGBMipmaps 65535x65535 3-component image too large for "
            "gluBuild2DMipmaps\n"},
    };
    for (const Case& c : cases) {
        const LimitsInForce limits({c.maxPixels});
        EXPECT_EXIT(
            {
                LimitAddressSpace(rlim_t{1} << 30);
                GLint width = 0;
                GLint height = 0;
                std::exit(LoadRGBMipmaps(path.c_str(), GL_TEXTURE_2D, GL_RGB, width, height) ? 1
                                                                                             : 0);
            },
            testing::ExitedWithCode(0), "^" + c.message + "$");
    }
#endif
}

} // namespace
