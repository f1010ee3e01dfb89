// SPDX-License-Identifier: MIT
// Tests of the SGI writer that makes the image library's fixtures: the
// streamed file writer against the in-memory encoding, and its refusals
// (RLE offsets beyond 4 GiB, memory) before any file is made.
#include "sgi_write.h"

#include "support/image_fixture.h" // TempDirTest

#include <gtest/gtest.h> // TEST_F, EXPECT_*

#include <cstdint>    // std::uint8_t, std::uint16_t, std::uint64_t
#include <filesystem> // std::filesystem::exists
#include <fstream>    // std::ifstream
#include <iterator>   // std::istreambuf_iterator
#include <stdexcept>  // std::length_error
#include <string>     // std::string
#include <vector>     // std::vector

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

TEST_F(TempDirTest, WriteSgiImageWritesWhatEncodeSgiGives) {
    struct Shape {
        std::uint16_t width, height, channels;
    };
    // Rows longer than one packet, a single pixel, no rows, empty rows.
    for (const Shape& s : {Shape{300, 7, 4}, Shape{1, 1, 3}, Shape{5, 0, 3}, Shape{0, 3, 2}}) {
        const SgiImage image = MakePatternImage(s.width, s.height, s.channels, 3);
        for (const SgiLayout layout : {SgiLayout::Verbatim, SgiLayout::Rle}) {
            const std::string path = PathOf("out.rgb");
            ASSERT_EQ(WriteSgiImage(path, image, layout), SgiWriteStatus::Written);
            const Bytes expected = EncodeSgi(image, layout);
            EXPECT_TRUE(ReadFile(path) == expected)
                << s.width << "x" << s.height << "x" << s.channels;
            if (layout == SgiLayout::Rle) {
                EXPECT_EQ(SgiRleFileSize(image), std::uint64_t{expected.size()});
            }
        }
    }
}

// Rows of width 0 pack to their end byte alone, so an image with no pixels at
// all reaches the limit: row i starts at 512 + 8 * rows + i, and the last
// must start by 2^32 - 1 (7281 * 65535 rows do, 7282 * 65535 do not). A
// refused file is never made.
TEST_F(TempDirTest, RleOffsetsBeyond4GiBAreRefusedBeforeWriting) {
    const std::uint64_t rows = std::uint64_t{7281} * 65535;
    EXPECT_EQ(SgiRleFileSize(MakeSgiImage(0, 7281, 65535)), 512 + 9 * rows);
    ASSERT_LE(512 + 9 * rows - 1, std::uint64_t{0xFFFFFFFFu}); // the last row's offset

    struct Case {
        const char* name;
        SgiImage image;
    };
    const Case refused[] = {
        {"one row of channels too many", MakeSgiImage(0, 7282, 65535)},
        {"tables alone beyond 4 GiB", MakeSgiImage(0, 65535, 65535)},
    };
    for (const Case& c : refused) {
        const std::string path = PathOf("big.rgb");
        EXPECT_EQ(WriteSgiImage(path, c.image, SgiLayout::Rle), SgiWriteStatus::OffsetsBeyond4GiB)
            << c.name;
        EXPECT_FALSE(std::filesystem::exists(path)) << c.name;
    }
    EXPECT_THROW(EncodeSgi(refused[1].image, SgiLayout::Rle), std::length_error);
    // The verbatim layout has no offsets to overflow.
    const std::string path = PathOf("verbatim.rgb");
    EXPECT_EQ(WriteSgiImage(path, refused[1].image, SgiLayout::Verbatim), SgiWriteStatus::Written);
    EXPECT_EQ(ReadFile(path).size(), 512u);
}

#if defined(__SANITIZE_ADDRESS__)
#define SGI_WRITE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SGI_WRITE_ASAN 1
#endif
#endif

TEST_F(TempDirTest, PlanesThatCannotBeAllocatedGiveNoImage) {
#ifdef SGI_WRITE_ASAN
    GTEST_SKIP() << "AddressSanitizer ends the process on an allocation beyond its maximum";
#else
    // 65535^3 bytes, beyond any address space.
    EXPECT_FALSE(TryMakePatternImage(65535, 65535, 65535, 1));
    const auto image = TryMakePatternImage(3, 2, 4, 1);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->planes, MakePatternImage(3, 2, 4, 1).planes);
#endif
}

} // namespace
