// SPDX-License-Identifier: MIT
// The strict SGI decoder and the encoder: round trips through every kind of source, the 16-bit
// byte order and the longest valid packed rows pinned by hand-made files, the caller's buffer
// and the allocation limit, and a table of crafted files that each must fail with their own
// reason, in silence.
#include "util/sgi_codec.h"
#include "util/sgi_image.h" // SetImageLimits

#include "support/image_fixture.h" // TempDirTest, StderrCapture

#include <gtest/gtest.h>

#include <fcntl.h>  // open
#include <unistd.h> // write, read, close, lseek
#ifdef _WIN32
#include <io.h> // _pipe
#else
#include <sys/resource.h> // setrlimit, RLIMIT_FSIZE
#include <sys/wait.h>     // waitpid
#endif

#include <csignal>    // signal, SIGXFSZ
#include <filesystem> // std::filesystem::directory_iterator
#include <fstream>    // std::ifstream
#include <iterator>   // std::istreambuf_iterator

#include <algorithm> // std::min
#include <cstdint>   // std::uint8_t, std::uint16_t, std::uint32_t
#include <cstdio>    // std::fopen, std::fmemopen
#include <cstring>   // std::memcpy
#include <string>    // std::string
#include <thread>    // std::thread
#include <vector>    // std::vector

using namespace glintwork;

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v >> 8);
    b[at + 1] = static_cast<std::uint8_t>(v);
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    Put16(b, at, static_cast<std::uint16_t>(v >> 16));
    Put16(b, at + 2, static_cast<std::uint16_t>(v));
}

// A 512-byte header; fields as the file stores them.
Bytes Header(std::uint16_t x, std::uint16_t y, std::uint16_t z, std::uint8_t storage = 0,
             std::uint8_t bpc = 1, std::uint16_t dimension = 3) {
    Bytes h(512, 0);
    Put16(h, 0, 474);
    h[2] = storage;
    h[3] = bpc;
    Put16(h, 4, dimension);
    Put16(h, 6, x);
    Put16(h, 8, y);
    Put16(h, 10, z);
    return h;
}

// An RLE file whose rows (in table order, y + z * height) follow the tables as given.
Bytes RleFile(std::uint16_t x, std::uint16_t y, std::uint16_t z, const std::vector<Bytes>& rows,
              std::uint8_t bpc = 1) {
    Bytes file = Header(x, y, z, 1, bpc);
    const std::size_t entries = std::size_t{y} * z;
    file.resize(512 + 8 * entries);
    std::uint32_t offset = static_cast<std::uint32_t>(file.size());
    for (std::size_t i = 0; i < entries; ++i) {
        Put32(file, 512 + 4 * i, offset);
        Put32(file, 512 + 4 * (entries + i), static_cast<std::uint32_t>(rows[i].size()));
        offset += static_cast<std::uint32_t>(rows[i].size());
    }
    for (const Bytes& row : rows) {
        file.insert(file.end(), row.begin(), row.end());
    }
    return file;
}

// Seeded interleaved test pixels with runs and noise, so that RLE rows hold both packet kinds.
Bytes Pattern(std::uint32_t w, std::uint32_t h, std::uint32_t c, std::uint32_t sampleSize) {
    Bytes out(std::size_t{w} * h * c * sampleSize);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < out.size(); ++i) {
        state = state * 1103515245u + 12345u;
        const std::size_t pixel = i / (c * sampleSize);
        out[i] = (pixel % w) < w / 3 ? static_cast<std::uint8_t>(i % (c * sampleSize) * 40)
                                     : static_cast<std::uint8_t>(state >> 16);
    }
    return out;
}

SgiDecoded DecodeBytes(const Bytes& file, SgiDecodeOptions options = {}) {
    return SgiDecode(SgiFromMemory(file.data(), file.size()), options);
}

Bytes PixelsOf(const SgiDecoded& d) {
    return Bytes(d.pixels.get(), d.pixels.get() + d.info.ByteSize());
}

Bytes Encode(const Bytes& pixels, std::uint32_t w, std::uint32_t h, std::uint32_t c,
             std::uint32_t sampleSize, bool rle, std::uint32_t fileSampleSize = 0) {
    SgiImageView view{pixels.data(), w, h, c, sampleSize, SgiRowOrder::TopFirst};
    SgiEncodeOptions options;
    options.rle = rle;
    options.fileSampleSize = fileSampleSize;
    const SgiEncoded e = SgiEncode(view, options);
    EXPECT_FALSE(e.error) << e.error.text;
    return e.bytes ? Bytes(e.bytes.get(), e.bytes.get() + e.size) : Bytes{};
}

// A pipe whose ends carry bytes as they are (binary on Windows).
int MakePipe(int fds[2]) {
#ifdef _WIN32
    return _pipe(fds, 1 << 16, _O_BINARY);
#else
    return pipe(fds);
#endif
}

class SgiCodecTest : public TempDirTest {};

// ---- Round trips ------------------------------------------------------------

TEST_F(SgiCodecTest, EncodedImagesDecodeToTheirPixelsFromEverySource) {
    for (std::uint32_t c = 1; c <= 4; ++c) {
        for (std::uint32_t size : {1u, 2u}) {
            for (bool rle : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << c << " channels, " << size << " bytes, rle " << rle);
                const std::uint32_t w = 300, h = 7; // over 127 samples: several packets a row
                const Bytes pixels = Pattern(w, h, c, size);
                const Bytes file = Encode(pixels, w, h, c, size, rle);
                const std::string path = WriteFixture("image.sgi", file);

                const SgiDecoded fromMemory = DecodeBytes(file);
                ASSERT_FALSE(fromMemory.error) << fromMemory.error.text;
                EXPECT_EQ(fromMemory.info.width, w);
                EXPECT_EQ(fromMemory.info.height, h);
                EXPECT_EQ(fromMemory.info.channels, c);
                EXPECT_EQ(fromMemory.info.sampleSize, size);
                EXPECT_EQ(fromMemory.info.rle, rle);
                EXPECT_EQ(PixelsOf(fromMemory), pixels);

                const SgiDecoded fromPath = SgiDecode(SgiFromPath(path.c_str()));
                ASSERT_FALSE(fromPath.error) << fromPath.error.text;
                EXPECT_EQ(PixelsOf(fromPath), pixels);

                std::FILE* stream = std::fopen(path.c_str(), "rb");
                const SgiDecoded fromStream = SgiDecode(SgiFromStream(stream));
                std::fclose(stream);
                ASSERT_FALSE(fromStream.error) << fromStream.error.text;
                EXPECT_EQ(PixelsOf(fromStream), pixels);

#ifndef _WIN32                     // Windows's C library has no stream without a descriptor
                Bytes copy = file; // a stream with no descriptor: seeks and reads through stdio
                std::FILE* memoryStream = fmemopen(copy.data(), copy.size(), "rb");
                const SgiDecoded fromMemoryStream = SgiDecode(SgiFromStream(memoryStream));
                std::fclose(memoryStream);
                ASSERT_FALSE(fromMemoryStream.error) << fromMemoryStream.error.text;
                EXPECT_EQ(PixelsOf(fromMemoryStream), pixels);
#endif
            }
        }
    }
}

// A pipe cannot seek: the rows are read in order, and nothing past the image is consumed.
TEST_F(SgiCodecTest, PipesDecodeAndAreReadNoFurtherThanTheImage) {
    for (bool rle : {false, true}) {
        const Bytes pixels = Pattern(70, 40, 3, 1);
        Bytes file = Encode(pixels, 70, 40, 3, 1, rle);
        const std::size_t imageSize = file.size();
        file.insert(file.end(), {'t', 'a', 'i', 'l'});
        int fds[2];
        ASSERT_EQ(MakePipe(fds), 0);
        std::thread writer([&] {
            EXPECT_EQ(write(fds[1], file.data(), file.size()), ssize_t(file.size()));
            close(fds[1]);
        });
        const SgiDecoded d = SgiDecode(SgiFromDescriptor(fds[0]));
        char rest[8] = {};
        const ssize_t left = read(fds[0], rest, sizeof rest);
        writer.join();
        close(fds[0]);
        ASSERT_FALSE(d.error) << d.error.text;
        EXPECT_EQ(PixelsOf(d), pixels) << "rle " << rle;
        EXPECT_EQ(std::string(rest, left > 0 ? left : 0), "tail") << imageSize;
    }
}

// A descriptor or stream is read from where it stands: an image inside a larger file.
TEST_F(SgiCodecTest, DescriptorsAreReadFromTheirCurrentPosition) {
    const Bytes pixels = Pattern(9, 5, 2, 1);
    Bytes file(100, 0xee);
    const Bytes image = Encode(pixels, 9, 5, 2, 1, true);
    file.insert(file.end(), image.begin(), image.end());
    const std::string path = WriteFixture("archive", file);
    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_EQ(lseek(fd, 100, SEEK_SET), 100);
    const SgiDecoded d = SgiDecode(SgiFromDescriptor(fd));
    close(fd);
    ASSERT_FALSE(d.error) << d.error.text;
    EXPECT_EQ(PixelsOf(d), pixels);
}

// Packed rows may lie anywhere, in any order, and share bytes: far apart they are read one by
// one, close together in one read per channel.
TEST_F(SgiCodecTest, RleRowsAnywhereInTheFileDecodeFromEverySource) {
    const std::uint16_t w = 8, h = 3, c = 2;
    Bytes file = Header(w, h, c, 1);
    file.resize(512 + 8 * h * c);
    Bytes want(std::size_t{w} * h * c);
    for (std::uint32_t i = 0; i < h * c; ++i) {
        const std::uint32_t entry = h * c - 1 - i; // the last row first
        const std::uint32_t y = entry % h, z = entry / h;
        const std::uint8_t value = static_cast<std::uint8_t>(16 * z + y + 1);
        file.resize(file.size() + (i % 2 ? 4096 : 0), 0xee); // far apart, or side by side
        Put32(file, 512 + 4 * entry, static_cast<std::uint32_t>(file.size()));
        Put32(file, 512 + 4 * (h * c + entry), 3);
        file.insert(file.end(), {0x08, value, 0x00});
        for (std::uint32_t x = 0; x < w; ++x) {
            want[((h - 1 - y) * w + x) * c + z] = value;
        }
    }
    const std::string path = WriteFixture("scattered.sgi", file);
    EXPECT_EQ(PixelsOf(DecodeBytes(file)), want);
    const SgiDecoded fromPath = SgiDecode(SgiFromPath(path.c_str()));
    ASSERT_FALSE(fromPath.error) << fromPath.error.text;
    EXPECT_EQ(PixelsOf(fromPath), want);

    // Every entry pointing at one row is a valid file too.
    Bytes shared = RleFile(4, 2, 3, {{0x04, 9, 0}, {}, {}, {}, {}, {}});
    for (std::uint32_t i = 1; i < 6; ++i) {
        Put32(shared, 512 + 4 * i, 512 + 48);
        Put32(shared, 512 + 24 + 4 * i, 3);
    }
    const std::string sharedPath = WriteFixture("shared.sgi", shared);
    EXPECT_EQ(PixelsOf(SgiDecode(SgiFromPath(sharedPath.c_str()))), Bytes(4 * 2 * 3, 9));
}

TEST_F(SgiCodecTest, RowsComeTopFirstUnlessFileOrderIsAsked) {
    // Verbatim 1 x 3, one channel: the file stores the bottom row (10) first.
    Bytes file = Header(1, 3, 1, 0, 1, 2);
    file.insert(file.end(), {10, 20, 30});
    EXPECT_EQ(PixelsOf(DecodeBytes(file)), (Bytes{30, 20, 10}));
    SgiDecodeOptions fileOrder;
    fileOrder.rowOrder = SgiRowOrder::FileOrder;
    const SgiDecoded d = DecodeBytes(file, fileOrder);
    EXPECT_EQ(PixelsOf(d), (Bytes{10, 20, 30}));
    EXPECT_EQ(d.info.rowOrder, SgiRowOrder::FileOrder);
}

// ---- Samples and channels ---------------------------------------------------

TEST_F(SgiCodecTest, SixteenBitSamplesAreBigEndianInTheFileAndHostOrderInTheResult) {
    // 2 x 1, one channel, verbatim 0x1234 0xabcd; and RLE: a literal of one, a run of one.
    Bytes verbatim = Header(2, 1, 1, 0, 2, 1);
    verbatim.insert(verbatim.end(), {0x12, 0x34, 0xab, 0xcd});
    const Bytes rle = RleFile(2, 1, 1, {{0x00, 0x81, 0x12, 0x34, 0x00, 0x01, 0xab, 0xcd, 0, 0}}, 2);
    for (const Bytes& file : {verbatim, rle}) {
        const SgiDecoded d = DecodeBytes(file);
        ASSERT_FALSE(d.error) << d.error.text;
        ASSERT_EQ(d.info.sampleSize, 2u);
        std::uint16_t samples[2];
        std::memcpy(samples, d.pixels.get(), 4);
        EXPECT_EQ(samples[0], 0x1234);
        EXPECT_EQ(samples[1], 0xabcd);

        SgiDecodeOptions high;
        high.eightBit = true;
        const SgiDecoded h = DecodeBytes(file, high);
        EXPECT_EQ(h.info.sampleSize, 1u);
        EXPECT_EQ(h.info.fileSampleSize, 2u);
        EXPECT_EQ(PixelsOf(h), (Bytes{0x12, 0xab}));
    }
}

TEST_F(SgiCodecTest, PacketsDecodeAsTheFormatDefinesThem) {
    // 0x83 A B C, 0x02 D, 0x00: A B C D D; a 0x80 control ends a row as 0x00 does.
    const Bytes file = RleFile(5, 2, 1, {{0x83, 1, 2, 3, 0x02, 4, 0x00}, {0x05, 9, 0x80}});
    SgiDecodeOptions fileOrder;
    fileOrder.rowOrder = SgiRowOrder::FileOrder;
    const SgiDecoded d = DecodeBytes(file, fileOrder);
    ASSERT_FALSE(d.error) << d.error.text;
    EXPECT_EQ(PixelsOf(d), (Bytes{1, 2, 3, 4, 4, 9, 9, 9, 9, 9}));
}

// Rows packed the longest way a valid row can be: every sample its own run or its own literal
// takes two units, twice what an all-literal row of long packets takes. Encoders that end rows
// in one-sample runs write such rows.
enum class LongPacking { Runs, Literals, LiteralThenRuns };
const char* const LongPackingNames[] = {"runs of one", "literals of one", "a literal, then runs"};

Bytes PackLong(const std::vector<std::uint16_t>& row, std::uint8_t bpc, LongPacking packing) {
    Bytes out;
    auto unit = [&](std::uint16_t v) {
        if (bpc == 2) {
            out.push_back(static_cast<std::uint8_t>(v >> 8));
        }
        out.push_back(static_cast<std::uint8_t>(v));
    };
    std::size_t x = 0;
    if (packing == LongPacking::LiteralThenRuns && row.size() > 1) { // a literal, then runs
        const std::size_t n = std::min<std::size_t>(127, row.size() - 1);
        unit(static_cast<std::uint16_t>(0x80 | n));
        for (; x < n; ++x) {
            unit(row[x]);
        }
    }
    for (; x < row.size(); ++x) {
        unit(packing == LongPacking::Literals ? 0x81 : 0x01);
        unit(row[x]);
    }
    unit(0);
    return out;
}

// A w x h x c RLE file of distinct samples, every row packed as packing says, and the pixels
// it holds (top row first, 16-bit samples in host order).
struct LongRowImage {
    Bytes file, pixels;
};

LongRowImage MakeLongRowImage(std::uint16_t w, std::uint16_t h, std::uint16_t c, std::uint8_t bpc,
                              LongPacking packing) {
    LongRowImage image;
    image.pixels.resize(std::size_t{w} * h * c * bpc);
    std::vector<Bytes> rows;
    for (std::uint16_t z = 0; z < c; ++z) {
        for (std::uint16_t y = 0; y < h; ++y) {
            std::vector<std::uint16_t> row(w);
            for (std::uint16_t x = 0; x < w; ++x) {
                const unsigned v = (x * 7u + y * 13u + z * 51u) & 0xff;
                row[x] = static_cast<std::uint16_t>(bpc == 2 ? v << 8 | (v ^ 0xa5) : v);
                const std::size_t at = ((std::size_t{h} - 1 - y) * w + x) * c + z;
                if (bpc == 2) {
                    std::memcpy(image.pixels.data() + 2 * at, &row[x], 2);
                } else {
                    image.pixels[at] = static_cast<std::uint8_t>(v);
                }
            }
            rows.push_back(PackLong(row, bpc, packing));
        }
    }
    image.file = RleFile(w, h, c, rows, bpc);
    return image;
}

TEST_F(SgiCodecTest, RowsOfOneSamplePacketsDecodeFromEverySource) {
    for (const std::uint16_t w : {1, 6, 130}) {
        for (const std::uint8_t bpc : {1, 2}) {
            for (std::uint16_t c = 1; c <= 4; ++c) {
                for (const LongPacking packing :
                     {LongPacking::Runs, LongPacking::Literals, LongPacking::LiteralThenRuns}) {
                    SCOPED_TRACE(testing::Message() << w << " x 3 x " << c << ", bpc " << int{bpc}
                                                    << ", " << LongPackingNames[int(packing)]);
                    const LongRowImage image = MakeLongRowImage(w, 3, c, bpc, packing);
                    const std::string path = WriteFixture("long.sgi", image.file);
                    for (const SgiDecoded& d :
                         {DecodeBytes(image.file), SgiDecode(SgiFromPath(path.c_str()))}) {
                        EXPECT_STREQ(d.error.text, "");
                        if (!d.error) {
                            EXPECT_EQ(PixelsOf(d), image.pixels);
                        }
                    }
                }
            }
        }
    }
}

TEST_F(SgiCodecTest, MoreThanFourChannelsGiveTheFirstFourAndSaySo) {
    Bytes file = Header(1, 1, 6);
    file.insert(file.end(), {1, 2, 3, 4, 5, 6});
    const SgiDecoded d = DecodeBytes(file);
    ASSERT_FALSE(d.error) << d.error.text;
    EXPECT_EQ(d.info.channels, 4u);
    EXPECT_EQ(d.info.fileChannels, 6u);
    EXPECT_TRUE(d.info.ChannelsDropped());
    EXPECT_EQ(PixelsOf(d), (Bytes{1, 2, 3, 4}));
}

// Dimension 1 is one row of one channel and 2 one channel, whatever the other sizes say.
TEST_F(SgiCodecTest, DimensionDecidesWhichSizesCount) {
    Bytes one = Header(3, 0, 0, 0, 1, 1);
    one.insert(one.end(), {7, 8, 9});
    Bytes two = Header(1, 2, 9, 0, 1, 2);
    two.insert(two.end(), {5, 6});
    const SgiDecoded a = DecodeBytes(one), b = DecodeBytes(two);
    ASSERT_FALSE(a.error) << a.error.text;
    ASSERT_FALSE(b.error) << b.error.text;
    EXPECT_EQ(a.info.height, 1u);
    EXPECT_EQ(a.info.channels, 1u);
    EXPECT_EQ(b.info.channels, 1u);
    EXPECT_EQ(PixelsOf(b), (Bytes{6, 5}));
}

TEST_F(SgiCodecTest, EncoderConvertsSampleSizesAsDocumented) {
    const Bytes eight{0x00, 0x7f, 0xff};
    const SgiDecoded wide = DecodeBytes(Encode(eight, 3, 1, 1, 1, true, 2));
    ASSERT_FALSE(wide.error) << wide.error.text;
    std::uint16_t samples[3];
    std::memcpy(samples, wide.pixels.get(), 6);
    EXPECT_EQ(samples[0], 0x0000);
    EXPECT_EQ(samples[1], 0x7f7f);
    EXPECT_EQ(samples[2], 0xffff);
    const std::uint16_t words[2] = {0x12ff, 0xab00};
    Bytes sixteen(4);
    std::memcpy(sixteen.data(), words, 4);
    EXPECT_EQ(PixelsOf(DecodeBytes(Encode(sixteen, 2, 1, 1, 2, false, 1))), (Bytes{0x12, 0xab}));
}

// ---- The caller's buffer and the limit --------------------------------------

TEST_F(SgiCodecTest, DecodesIntoTheCallersBufferAndRefusesOneTooSmall) {
    const Bytes pixels = Pattern(20, 10, 4, 1);
    const Bytes file = Encode(pixels, 20, 10, 4, 1, true);
    Bytes buffer(pixels.size() + 1, 0x5a);
    const SgiSource source = SgiFromMemory(file.data(), file.size());
    const SgiDecoded small = SgiDecodeInto(source, buffer.data(), pixels.size() - 1);
    EXPECT_EQ(small.error.code, SgiErrorCode::BufferTooSmall) << small.error.text;
    EXPECT_EQ(small.info.ByteSize(), pixels.size());
    EXPECT_EQ(buffer[0], 0x5a) << "no pixel written before the refusal";

    const SgiDecoded d = SgiDecodeInto(source, buffer.data(), buffer.size());
    ASSERT_FALSE(d.error) << d.error.text;
    EXPECT_EQ(d.pixels, nullptr);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.end() - 1), pixels);
    EXPECT_EQ(buffer.back(), 0x5a);
}

TEST_F(SgiCodecTest, LimitsRefuseBeforeAllocatingAndZeroLiftsThem) {
    // The pixel limit is the library's ImageLimits unless the options give one.
    const Bytes header = Header(60000, 60000, 4);
    EXPECT_STREQ(DecodeBytes(header).error.text,
                 "image of 60000 x 60000 has 3600000000 pixels, over the limit of 67108864");
    SgiDecodeOptions noPixelLimit;
    noPixelLimit.maxPixels = 0;
    const SgiDecoded big = DecodeBytes(header, noPixelLimit);
    EXPECT_EQ(big.error.code, SgiErrorCode::OverLimit);
    EXPECT_STREQ(big.error.text,
                 "image of 60000 x 60000 x 4 would need 13.4 GiB, over the limit of 1 GiB");
    const ImageLimits saved = SetImageLimits(ImageLimits{255});
    const SgiDecoded small = DecodeBytes(Header(16, 16, 1));
    SetImageLimits(saved);
    EXPECT_STREQ(small.error.text, "image of 16 x 16 has 256 pixels, over the limit of 255");

    const Bytes pixels = Pattern(16, 16, 4, 1); // 1 KiB of pixels
    const Bytes file = Encode(pixels, 16, 16, 4, 1, false);
    SgiDecodeOptions options;
    options.limit = 1023;
    EXPECT_EQ(DecodeBytes(file, options).error.code, SgiErrorCode::OverLimit);
    options.limit = 1024;
    EXPECT_FALSE(DecodeBytes(file, options).error);
    options.limit = 0;
    EXPECT_FALSE(DecodeBytes(file, options).error);
    // Into the caller's buffer the pixels are not ours to count.
    Bytes buffer(pixels.size());
    options.limit = 1;
    EXPECT_FALSE(SgiDecodeInto(SgiFromMemory(file.data(), file.size()), buffer.data(),
                               buffer.size(), options)
                     .error);
}

// ---- Crafted files ----------------------------------------------------------

struct Crafted {
    const char* name;
    Bytes file;
    SgiErrorCode code;
    const char* text;
    std::uint64_t maxPixels = SgiImageLimitsInForce;
};

Bytes WithByte(Bytes b, std::size_t at, std::uint8_t v) {
    b[at] = v;
    return b;
}
Bytes Cut(Bytes b, std::size_t size) {
    b.resize(size);
    return b;
}
Bytes With32(Bytes b, std::size_t at, std::uint32_t v) {
    Put32(b, at, v);
    return b;
}

std::vector<Crafted> CraftedFiles() {
    const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n',
                       0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    Bytes verbatim = Header(100, 100, 4);
    verbatim.resize(512 + 40000, 1);
    // 2 x 2 x 1 RLE, rows at 528 and 531 (3 bytes each: a run of two, the end).
    const Bytes rle = RleFile(2, 2, 1, {{0x02, 7, 0}, {0x02, 8, 0}});
    return {
        {"png", png, SgiErrorCode::NotSgi, "not an SGI image (magic 0x8950)"},
        {"zeros", Bytes(4096, 0), SgiErrorCode::NotSgi, "not an SGI image (magic 0x0000)"},
        {"bad magic", WithByte(Header(2, 2, 3), 1, 0xdb), SgiErrorCode::NotSgi,
         "not an SGI image (magic 0x01db)"},
        {"empty",
         {},
         SgiErrorCode::Truncated,
         "truncated: the header needs 512 bytes, the input has 0"},
        {"header cut", Cut(Header(2, 2, 3), 100), SgiErrorCode::Truncated,
         "truncated: the header needs 512 bytes, the input has 100"},
        {"storage 2", Header(2, 2, 3, 2), SgiErrorCode::BadStorage,
         "storage 2 is neither 0 (verbatim) nor 1 (RLE)"},
        {"bpc 0", Header(2, 2, 3, 0, 0), SgiErrorCode::BadSampleSize,
         "0 bytes per sample (only 1 or 2)"},
        {"bpc 3", Header(2, 2, 3, 0, 3), SgiErrorCode::BadSampleSize,
         "3 bytes per sample (only 1 or 2)"},
        {"dimension 0", Header(2, 2, 3, 0, 1, 0), SgiErrorCode::BadDimension,
         "dimension 0 (only 1, 2 or 3)"},
        {"dimension 4", Header(2, 2, 3, 0, 1, 4), SgiErrorCode::BadDimension,
         "dimension 4 (only 1, 2 or 3)"},
        {"width 0", Header(0, 2, 3), SgiErrorCode::BadSize,
         "the width is 0 (dimension 3, sizes 0 x 2 x 3)"},
        {"height 0", Header(2, 0, 3), SgiErrorCode::BadSize,
         "the height is 0 (dimension 3, sizes 2 x 0 x 3)"},
        {"channels 0", Header(2, 2, 0), SgiErrorCode::BadSize,
         "the channel count is 0 (dimension 3, sizes 2 x 2 x 0)"},
        {"height 0, dimension 2", Header(2, 0, 3, 0, 1, 2), SgiErrorCode::BadSize,
         "the height is 0 (dimension 2, sizes 2 x 0 x 3)"},
        {"colour map 1", With32(Header(2, 2, 3), 104, 1), SgiErrorCode::BadColormap,
         "colour map 1 (only 0, a normal image)"},
        {"verbatim row cut", Cut(verbatim, 512 + 2 * 10000 + 1700 * 4 - 1), SgiErrorCode::Truncated,
         "truncated: row 67 of channel 2 ends at byte 27312 of 27311"},
        {"verbatim last byte missing", Cut(verbatim, verbatim.size() - 1), SgiErrorCode::Truncated,
         "truncated: row 99 of channel 3 ends at byte 40512 of 40511"},
        {"rle tables cut", Cut(rle, 520), SgiErrorCode::Truncated,
         "truncated: the RLE tables end at byte 528 of 520"},
        {"rle row cut", Cut(rle, rle.size() - 1), SgiErrorCode::BadRleTable,
         "RLE row 1 of channel 0 points past the end of the file"},
        {"rle offset far", With32(rle, 512, 0xfffffff0), SgiErrorCode::BadRleTable,
         "RLE row 0 of channel 0 points past the end of the file"},
        {"rle length far", With32(rle, 520 + 4, 0x7fffffff), SgiErrorCode::BadRleTable,
         "RLE row 1 of channel 0 points past the end of the file"},
        {"rle offset into header", With32(rle, 512, 10), SgiErrorCode::BadRleTable,
         "RLE row 0 of channel 0 starts at byte 10, inside the header and tables"},
        {"rle row too long", RleFile(2, 1, 1, {{0x03, 7, 0}}), SgiErrorCode::BadRleRow,
         "RLE row 0 of channel 0 decodes to more than 2 samples"},
        {"rle row short", RleFile(2, 1, 1, {{0x01, 7, 0}}), SgiErrorCode::BadRleRow,
         "RLE row 0 of channel 0 decodes to 1 of 2 samples"},
        {"rle literal cut", RleFile(2, 1, 1, {{0x82, 7}}), SgiErrorCode::BadRleRow,
         "RLE row 0 of channel 0 ends inside a packet"},
        {"rle run value missing", RleFile(2, 1, 1, {{0x02}}), SgiErrorCode::BadRleRow,
         "RLE row 0 of channel 0 ends inside a packet"},
        {"rle empty row", RleFile(2, 1, 1, {{}}), SgiErrorCode::BadRleRow,
         "RLE row 0 of channel 0 decodes to 0 of 2 samples"},
        {"largest verbatim", Header(65535, 65535, 65535), SgiErrorCode::OverLimit,
         "image of 65535 x 65535 has 4294836225 pixels, over the limit of 67108864"},
        {"largest rle", Header(65535, 65535, 65535, 1, 2), SgiErrorCode::OverLimit,
         "image of 65535 x 65535 has 4294836225 pixels, over the limit of 67108864"},
        {"largest rle, no pixel limit", Header(65535, 65535, 65535, 1, 2), SgiErrorCode::Truncated,
         "truncated: the RLE tables end at byte 34358690312 of 512", 0},
    };
}

TEST_F(SgiCodecTest, EachCraftedFileFailsWithItsOwnReasonAndWritesNothing) {
    for (const Crafted& c : CraftedFiles()) {
        SCOPED_TRACE(c.name);
        SgiDecodeOptions options;
        options.maxPixels = c.maxPixels;
        StderrCapture capture(PathOf("stderr"));
        const SgiDecoded fromMemory = DecodeBytes(c.file, options);
        const std::string path = WriteFixture("crafted.sgi", c.file);
        const SgiDecoded fromPath = SgiDecode(SgiFromPath(path.c_str()), options);
        const SgiDecoded info = SgiReadInfo(SgiFromMemory(c.file.data(), c.file.size()), options);
        EXPECT_EQ(capture.Text(), "");
        EXPECT_EQ(fromMemory.error.code, c.code);
        EXPECT_STREQ(fromMemory.error.text, c.text);
        EXPECT_EQ(fromMemory.pixels, nullptr);
        EXPECT_EQ(fromPath.error.code, c.code);
        EXPECT_STREQ(fromPath.error.text, c.text);
        if (c.code != SgiErrorCode::BadRleRow &&
            !(c.code == SgiErrorCode::OverLimit &&
              std::string(c.text).find("GiB") != std::string::npos) &&
            !(c.code == SgiErrorCode::Truncated && c.file.size() >= 512 && c.file[2] == 0)) {
            EXPECT_EQ(info.error.code, c.code) << "the header and tables alone tell";
        }
    }
}

// The same failures through a pipe, where the size is known only at the end.
TEST_F(SgiCodecTest, PipesFailWithTheSameReasons) {
    for (const Crafted& c : CraftedFiles()) {
        // Larger than a pipe's buffer, the writer would block; and where the file's size would
        // tell that a header's tables cannot be there, a pipe's tells only at its end.
        if (c.code == SgiErrorCode::OverLimit || c.file.size() > 65536 ||
            std::string(c.name) == "largest rle, no pixel limit") {
            continue;
        }
        SCOPED_TRACE(c.name);
        int fds[2];
        ASSERT_EQ(MakePipe(fds), 0);
        ASSERT_EQ(write(fds[1], c.file.data(), c.file.size()), ssize_t(c.file.size()));
        close(fds[1]);
        const SgiDecoded d = SgiDecode(SgiFromDescriptor(fds[0]));
        close(fds[0]);
        EXPECT_EQ(d.error.code, c.code);
        EXPECT_STREQ(d.error.text, c.text);
    }
}

// Bytes a caller read before handing over a descriptor or stream (to tell the format) come
// first, through data and size, and are not read again: the file's own first bytes here are
// zeros. From a pipe the decode stops at the image's end as without them.
TEST_F(SgiCodecTest, APrefixGivenWithADescriptorOrStreamComesFirst) {
    for (bool rle : {false, true}) {
        const Bytes pixels = Pattern(70, 40, 3, 1);
        const Bytes file = Encode(pixels, 70, 40, 3, 1, rle);
        for (std::size_t prefix :
             {std::size_t{1}, std::size_t{2}, std::size_t{512}, std::size_t{700}, file.size()}) {
            SCOPED_TRACE(testing::Message() << "rle " << rle << ", prefix " << prefix);
            Bytes onDisk = file;
            std::fill(onDisk.begin(), onDisk.begin() + prefix, 0);
            const std::string path = WriteFixture("image.sgi", onDisk);
            const int fd = open(path.c_str(), O_RDONLY);
            ASSERT_EQ(lseek(fd, static_cast<off_t>(prefix), SEEK_SET), off_t(prefix));
            const SgiDecoded fromFd = SgiDecode(SgiFromDescriptor(fd, file.data(), prefix));
            close(fd);
            ASSERT_FALSE(fromFd.error) << fromFd.error.text;
            EXPECT_EQ(PixelsOf(fromFd), pixels);

            std::FILE* stream = std::fopen(path.c_str(), "rb");
            ASSERT_EQ(std::fseek(stream, static_cast<long>(prefix), SEEK_SET), 0);
            const SgiDecoded fromStream = SgiDecode(SgiFromStream(stream, file.data(), prefix));
            std::fclose(stream);
            ASSERT_FALSE(fromStream.error) << fromStream.error.text;
            EXPECT_EQ(PixelsOf(fromStream), pixels);

            int fds[2];
            ASSERT_EQ(MakePipe(fds), 0);
            Bytes rest(file.begin() + static_cast<std::ptrdiff_t>(prefix), file.end());
            rest.insert(rest.end(), {'t', 'a', 'i', 'l'});
            ASSERT_EQ(write(fds[1], rest.data(), rest.size()), ssize_t(rest.size()));
            close(fds[1]);
            const SgiDecoded fromPipe = SgiDecode(SgiFromDescriptor(fds[0], file.data(), prefix));
            char tail[8] = {};
            const ssize_t left = read(fds[0], tail, sizeof tail);
            close(fds[0]);
            ASSERT_FALSE(fromPipe.error) << fromPipe.error.text;
            EXPECT_EQ(PixelsOf(fromPipe), pixels);
            EXPECT_EQ(std::string(tail, left > 0 ? left : 0), "tail");
        }
    }
}

// A pipe's decode allocates the pixels and the rows it reads, and no staging: it is charged
// that, so it decodes under the limit a file decodes under, and one byte less refuses it.
TEST_F(SgiCodecTest, PipesAreChargedForWhatTheyAllocate) {
    for (std::uint32_t size : {1u, 2u}) {
        const std::uint32_t w = 64, h = 64, c = 4;
        const Bytes pixels = Pattern(w, h, c, size);
        const Bytes file = Encode(pixels, w, h, c, size, false);
        const std::uint64_t allocated = pixels.size() + (file.size() - 512);
        for (std::uint64_t limit : {allocated, allocated - 1}) {
            SCOPED_TRACE(testing::Message() << size << "-byte samples, limit " << limit);
            int fds[2];
            ASSERT_EQ(MakePipe(fds), 0);
            ASSERT_EQ(write(fds[1], file.data(), file.size()), ssize_t(file.size()));
            close(fds[1]);
            SgiDecodeOptions options;
            options.limit = limit;
            const SgiDecoded d = SgiDecode(SgiFromDescriptor(fds[0]), options);
            close(fds[0]);
            if (limit == allocated) {
                ASSERT_FALSE(d.error) << d.error.text;
                EXPECT_EQ(PixelsOf(d), pixels);
            } else {
                EXPECT_EQ(d.error.code, SgiErrorCode::OverLimit) << d.error.text;
            }
        }
    }
}

// PIXMAX is bytes 16 to 19, big-endian, of a header that starts with the magic number.
TEST_F(SgiCodecTest, HeaderPixmaxIsReadFromTheHeadersBytes) {
    Bytes h = Header(2, 2, 1);
    Put32(h, 16, 1000);
    EXPECT_EQ(SgiHeaderPixmax(h.data(), h.size()), 1000u);
    EXPECT_EQ(SgiHeaderPixmax(h.data(), 20), 1000u);
    EXPECT_EQ(SgiHeaderPixmax(h.data(), 19), 0u) << "too few bytes";
    h[1] ^= 1;
    EXPECT_EQ(SgiHeaderPixmax(h.data(), h.size()), 0u) << "no SGI magic";
    EXPECT_EQ(SgiHeaderPixmax(nullptr, 0), 0u);
}

// A file is replaced only once the new one is whole: a refused image or a write cut short by
// the file-size limit leaves the old file as it was and nothing beside it.
TEST_F(SgiCodecTest, WritingAFileLeavesTheOldOneWholeOnFailure) {
    const Bytes pixels = Pattern(64, 64, 3, 1);
    SgiImageView view{pixels.data(), 64, 64, 3, 1, SgiRowOrder::TopFirst};
    const std::string path = WriteFixture("out.sgi", {'o', 'l', 'd'});
    ASSERT_FALSE(SgiWriteFile(path.c_str(), view));
    EXPECT_EQ(PixelsOf(SgiDecode(SgiFromPath(path.c_str()))), pixels);

    WriteFixture("out.sgi", {'o', 'l', 'd'});
    SgiImageView bad = view;
    bad.channels = 5;
    EXPECT_EQ(SgiWriteFile(path.c_str(), bad).code, SgiErrorCode::BadImage);
#ifndef _WIN32 // Windows has no file-size limit to cut a write short (ImageFilesTest fails one)
    const pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(SgiWriteFile(path.c_str(), view).code == SgiErrorCode::WriteFailed ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's write must fail";
#endif
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(SgiCodecTest, MissingPathsAndBadArgumentsAreErrorsToo) {
    const SgiDecoded missing = SgiDecode(SgiFromPath(PathOf("none.sgi").c_str()));
    EXPECT_EQ(missing.error.code, SgiErrorCode::OpenFailed);
    EXPECT_NE(std::string(missing.error.text).find("No such file or directory"), std::string::npos);
    EXPECT_EQ(SgiDecode(SgiFromPath(dir_.c_str())).error.code, SgiErrorCode::ReadFailed);
    EXPECT_EQ(SgiDecode(SgiFromDescriptor(-1)).error.code, SgiErrorCode::ReadFailed);
    const Bytes none;
    const SgiImageView empty{none.data(), 0, 1, 1, 1, SgiRowOrder::TopFirst};
    EXPECT_EQ(SgiEncode(empty).error.code, SgiErrorCode::BadImage);
}

} // namespace
