// SPDX-License-Identifier: MIT
// The image library's files on every system (the same cases on Linux and under Wine): positioned
// reads that leave a descriptor's and a stream's position alone, the older reader's rows in the
// order its whole-image decode reads them, UTF-8 names read and written by both decoders and the
// encoder, small and huge-page aligned blocks, and a failed replacement that leaves the old file
// whole and nothing else.
#include "util/file_replace.h"
#include "util/platform_io.h"
#include "util/sgi_codec.h"
#include "util/sgi_image.h"

#include "image_files.h" // ImageFilesTest

#include <gtest/gtest.h> // TEST_F, EXPECT_*

#include <cerrno>  // errno, ENOSPC
#include <cstdint> // std::uint8_t, std::uint32_t
#include <cstdio>  // std::FILE, std::fread, std::fputs, fdopen
#include <cstring> // std::memcmp
#include <string>  // std::string
#include <vector>  // std::vector

namespace {

using namespace glintwork;

// Bytes that differ at every offset of a few megabytes, so a read from the wrong place shows.
std::vector<std::uint8_t> Pattern(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8) * 13 + (i >> 16));
    }
    return bytes;
}

// Interleaved top-first pixels of width x height x channels with a value of their own each.
std::vector<std::uint8_t> Pixels(std::uint32_t width, std::uint32_t height,
                                 std::uint32_t channels) {
    return Pattern(std::size_t{width} * height * channels);
}

TEST_F(ImageFilesTest, PositionedReadsLeaveTheDescriptorAndItsStreamWhereTheyStood) {
    const std::vector<std::uint8_t> file = Pattern(std::size_t{1} << 20);
    Write("bytes", file);
    const int fd = platform::OpenForReading(PathOf("bytes").c_str());
    ASSERT_GE(fd, 0);
    std::uint8_t got[16];
    ASSERT_EQ(platform::ReadDescriptor(fd, got, sizeof got), 16);
    std::vector<std::uint8_t> far(100000);
    ASSERT_EQ(platform::ReadDescriptorAt(fd, far.data(), far.size(), 700000), 100000);
    EXPECT_EQ(std::memcmp(far.data(), file.data() + 700000, far.size()), 0);
    ASSERT_EQ(platform::ReadDescriptor(fd, got, sizeof got), 16);
    EXPECT_EQ(std::memcmp(got, file.data() + 16, sizeof got), 0) << "the read moved the position";
    EXPECT_EQ(platform::ReadDescriptorAt(fd, got, sizeof got, file.size()), 0) << "past the end";

    // A stream's next buffer fill reads from the descriptor's position.
    std::FILE* stream = fdopen(fd, "rb");
    ASSERT_NE(stream, nullptr);
    std::vector<std::uint8_t> run(300000);
    ASSERT_EQ(std::fread(run.data(), 1, 10, stream), 10u);
    ASSERT_EQ(platform::ReadDescriptorAt(fd, far.data(), far.size(), 5000), 100000);
    ASSERT_EQ(std::fread(run.data(), 1, run.size(), stream), run.size());
    EXPECT_EQ(std::memcmp(run.data(), file.data() + 42, run.size()), 0);
    std::fclose(stream);
}

TEST_F(ImageFilesTest, DescriptorsAndStreamsAreReadFromWhereTheyStand) {
    constexpr std::uint32_t Width = 300, Height = 9, Channels = 3;
    const std::vector<std::uint8_t> pixels = Pixels(Width, Height, Channels);
    SgiEncodeOptions rle;
    rle.rle = true;
    const SgiEncoded image = SgiEncode({pixels.data(), Width, Height, Channels, 1}, rle);
    ASSERT_FALSE(image.error) << image.error.text;
    std::vector<std::uint8_t> archive(1000 + image.size, 0xee); // the image after 1000 bytes
    std::memcpy(archive.data() + 1000, image.bytes.get(), image.size);
    Write("archive", archive);

    const int fd = platform::OpenForReading(PathOf("archive").c_str());
    ASSERT_GE(fd, 0);
    std::vector<std::uint8_t> skipped(1000);
    ASSERT_EQ(platform::ReadDescriptor(fd, skipped.data(), skipped.size()), 1000);
    const SgiDecoded fromDescriptor = SgiDecode(SgiFromDescriptor(fd));
    platform::CloseDescriptor(fd);
    ASSERT_FALSE(fromDescriptor.error) << fromDescriptor.error.text;
    EXPECT_EQ(std::memcmp(fromDescriptor.pixels.get(), pixels.data(), pixels.size()), 0);

    std::FILE* stream = std::fopen(PathOf("archive").c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    std::uint8_t prefix[1010];
    ASSERT_EQ(std::fread(prefix, 1, sizeof prefix, stream), sizeof prefix);
    const SgiDecoded fromStream = SgiDecode(SgiFromStream(stream, prefix + 1000, 10));
    std::fclose(stream);
    ASSERT_FALSE(fromStream.error) << fromStream.error.text;
    EXPECT_EQ(std::memcmp(fromStream.pixels.get(), pixels.data(), pixels.size()), 0);
}

TEST_F(ImageFilesTest, OlderReaderReadsEveryChannelOfAWideVerbatimImage) {
    // Rows of channel 0 follow each other in the file and may come from the stream's buffer;
    // those of the other channels are positioned reads in between.
    constexpr std::uint32_t Width = 3000, Height = 40, Channels = 4;
    const std::vector<std::uint8_t> pixels = Pixels(Width, Height, Channels);
    const SgiImageView view{pixels.data(), Width, Height, Channels, 1, SgiRowOrder::FileOrder};
    ASSERT_FALSE(SgiWriteFile(PathOf("wide.rgba").c_str(), view)) << PathOf("wide.rgba");
    const std::unique_ptr<DecodedImage> image = RawImageReadAll(PathOf("wide.rgba").c_str());
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, int(Width));
    EXPECT_EQ(std::memcmp(image->pixels.get(), pixels.data(), pixels.size()), 0);
}

TEST_F(ImageFilesTest, Utf8NamesAreWrittenAndReadByBothDecoders) {
    constexpr std::uint32_t Width = 5, Height = 3, Channels = 3;
    const std::vector<std::uint8_t> pixels = Pixels(Width, Height, Channels);
    const SgiImageView view{pixels.data(), Width, Height, Channels, 1, SgiRowOrder::FileOrder};
    for (const char* name :
         {"caf\xc3\xa9.rgb", "\xce\xb5\xce\xb9\xce\xba\xcf\x8c\xce\xbd\xce\xb1.rgb"}) {
        SgiEncodeOptions options;
        options.rle = true;
        ASSERT_FALSE(SgiWriteFile(PathOf(name).c_str(), view, options)) << name;
        EXPECT_TRUE(fs::is_regular_file(NativePathOf(name))) << "not under its own name: " << name;
        SgiDecodeOptions fileOrder;
        fileOrder.rowOrder = SgiRowOrder::FileOrder;
        const SgiDecoded strict = SgiDecode(SgiFromPath(PathOf(name).c_str()), fileOrder);
        ASSERT_FALSE(strict.error) << strict.error.text;
        EXPECT_EQ(std::memcmp(strict.pixels.get(), pixels.data(), pixels.size()), 0) << name;
        const std::unique_ptr<DecodedImage> older = RawImageReadAll(PathOf(name).c_str());
        ASSERT_TRUE(older) << name;
        EXPECT_EQ(std::memcmp(older->pixels.get(), pixels.data(), pixels.size()), 0) << name;
    }
}

TEST_F(ImageFilesTest, SmallAndHugePageAlignedBlocksHoldTheirImages) {
    // Small blocks, and pixel and file blocks from four huge pages on (8 MiB here), which the
    // system's aligned allocation serves.
    for (const std::uint32_t side : {4u, 1448u}) {
        const std::vector<std::uint8_t> pixels = Pixels(side, side, 4);
        const SgiEncoded encoded =
            SgiEncode({pixels.data(), side, side, 4, 1, SgiRowOrder::TopFirst});
        ASSERT_FALSE(encoded.error) << encoded.error.text;
        SgiDecoded decoded = SgiDecode(SgiFromMemory(encoded.bytes.get(), encoded.size));
        ASSERT_FALSE(decoded.error) << decoded.error.text;
        EXPECT_EQ(std::memcmp(decoded.pixels.get(), pixels.data(), pixels.size()), 0) << side;
        decoded.pixels.reset();
    }
}

TEST_F(ImageFilesTest, FailedWriteLeavesTheOldFileWholeAndNothingElse) {
    const std::vector<std::uint8_t> old = {'o', 'l', 'd', '\n'};
    Write("image.rgb", old);
    const FileReplaceResult result = ReplaceFile(PathOf("image.rgb"), [](std::FILE* stream) {
        std::fputs("half of the new file", stream);
        errno = ENOSPC;
        return false;
    });
    EXPECT_EQ(result.error, ENOSPC);
    EXPECT_STREQ(result.step, "writing");
    EXPECT_STRNE(result.reason, "");
    EXPECT_EQ(Bytes("image.rgb"), old);
    EXPECT_EQ(Listing(), std::vector<std::string>{"image.rgb"});
}

} // namespace
