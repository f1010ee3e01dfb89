// SPDX-License-Identifier: MIT
// Tests of the SGI decoder on files made by the SGI writer: layouts, header
// bytes, packet decoding, broken and cut files with their exact messages, the
// base-name fallback, what opens at all, and allocation failures. The decoder
// alone is linked: nothing here needs GL.
#include "util/sgi_image.h"

#include "support/image_fixture.h" // TempDirTest, StderrCapture, ExpectedPixels, LimitAddressSpace
#include "sgi_write.h"             // SgiImage, EncodeSgi, EncodeSgiPackedRows, EncodeSgiSharedRow

#include <gtest/gtest.h> // TEST_F, TEST_P, EXPECT_*

// The bounded-memory and non-regular-file cases are POSIX's: an address-space limit, the peak
// resident size, FIFOs, device links and alarms. On Windows they say so and skip;
// sgicodec.ImageFilesTest.* hold Windows's own non-regular names.
#ifdef _WIN32
constexpr const char* PosixOnly = "needs setrlimit, getrusage, FIFOs or alarm (POSIX)";
#else
#include "peak_memory.h" // ResetPeakResident, PeakResidentMiB

#include <sys/stat.h> // mkfifo, mkdir
#include <unistd.h>   // alarm, chdir, symlink
#endif

#include <algorithm>  // std::min
#include <cstdint>    // std::uint8_t, std::uint16_t, std::uint32_t
#include <cstdio>     // std::fprintf
#include <cstdlib>    // std::exit
#include <filesystem> // std::filesystem::current_path, std::filesystem::resize_file
#include <limits>     // std::numeric_limits
#include <ostream>    // std::ostream
#include <string>     // std::string
#include <vector>     // std::vector

using namespace glintwork; // the decoder's names

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes PixelsOf(const DecodedImage& image) {
    const std::size_t perPixel = image.componentCount >= 4 ? 4 : 3;
    const std::uint8_t* p = image.pixels.get();
    return Bytes(p, p + perPixel * image.width * image.height);
}

// ---- Layouts and header bytes ----------------------------------------------

struct LayoutCase {
    SgiLayout layout;
    std::uint16_t width, height, channels;
};

// "Rle_300x7x4": the case's name in the test list and in failure messages.
std::string NameOf(const LayoutCase& c) {
    return std::string(c.layout == SgiLayout::Rle ? "Rle" : "Verbatim") + "_" +
           std::to_string(c.width) + "x" + std::to_string(c.height) + "x" +
           std::to_string(c.channels);
}

void PrintTo(const LayoutCase& c, std::ostream* out) {
    *out << NameOf(c);
}

class ReadAllLayouts : public TempDirTest, public testing::WithParamInterface<LayoutCase> {};

TEST_P(ReadAllLayouts, GivesEveryPixelInFileOrder) {
    const LayoutCase c = GetParam();
    const SgiImage image = MakePatternImage(c.width, c.height, c.channels, 7);
    const std::string path = WriteFixture("image.rgb", EncodeSgi(image, c.layout));
    StderrCapture err(PathOf("err"));
    const auto decoded = RawImageReadAll(path.c_str());
    EXPECT_EQ(err.Text(), "");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, c.width);
    EXPECT_EQ(decoded->height, c.height);
    EXPECT_EQ(decoded->componentCount, c.channels);
    EXPECT_EQ(PixelsOf(*decoded), ExpectedPixels(image));
}

INSTANTIATE_TEST_SUITE_P(
    Readtex, ReadAllLayouts,
    testing::Values(LayoutCase{SgiLayout::Verbatim, 2, 2, 3}, LayoutCase{SgiLayout::Rle, 2, 2, 3},
                    LayoutCase{SgiLayout::Verbatim, 2, 2, 4}, LayoutCase{SgiLayout::Rle, 2, 2, 4},
                    LayoutCase{SgiLayout::Verbatim, 5, 3, 5}, LayoutCase{SgiLayout::Rle, 5, 3, 5},
                    LayoutCase{SgiLayout::Verbatim, 1, 1, 3}, LayoutCase{SgiLayout::Rle, 1, 1, 3},
                    // Long enough for runs and literals beyond one packet's 127.
                    LayoutCase{SgiLayout::Verbatim, 300, 7, 3},
                    LayoutCase{SgiLayout::Rle, 300, 7, 4},
                    // Pixel buffers large enough to be mapped ahead in blocks.
                    LayoutCase{SgiLayout::Verbatim, 1500, 1000, 3},
                    LayoutCase{SgiLayout::Rle, 2048, 600, 4}),
    [](const testing::TestParamInfo<LayoutCase>& param) { return NameOf(param.param); });

TEST_F(TempDirTest, OnlyStorageOneSelectsRleAndOtherHeaderBytesAreIgnored) {
    struct Patch {
        std::size_t offset;
        std::uint8_t value;
    };
    // STORAGE 0, 2 and 255, BPC 2, MAGIC 0 and DIMENSION 0x0909, on a verbatim file.
    const Patch patches[] = {{2, 0}, {2, 2}, {2, 255}, {3, 2}, {0, 0}, {1, 0}, {4, 9}, {5, 9}};
    const SgiImage image = MakePatternImage(4, 3, 3, 11);
    for (const Patch& p : patches) {
        Bytes file = EncodeSgi(image, SgiLayout::Verbatim);
        file[p.offset] = p.value;
        const std::string path = WriteFixture("patched.rgb", file);
        const auto decoded = RawImageReadAll(path.c_str());
        ASSERT_TRUE(decoded) << "byte " << p.offset << " = " << int(p.value);
        EXPECT_EQ(PixelsOf(*decoded), ExpectedPixels(image)) << "byte " << p.offset;
    }
}

// An image of no rows needs no row buffers: at a width of 65535 they would
// take 80 MB, more than the address space left to spare here.
TEST_F(TempDirTest, NoRowsGivesAnEmptyImage) {
#ifdef _WIN32
    GTEST_SKIP() << PosixOnly;
#else
    // Empty tables read whole whatever the file holds, so 12 bytes will do.
    for (const std::uint16_t width : {6, 65535}) {
        for (const std::size_t keep : {std::size_t{512}, std::size_t{12}}) {
            for (const SgiLayout layout : {SgiLayout::Verbatim, SgiLayout::Rle}) {
                Bytes file = SgiHeader(width, 0, 3, layout);
                file.resize(keep);
                const std::string path = WriteFixture("empty.rgb", file);
                EXPECT_EXIT(
                    {
#ifndef GLINTWORK_TEST_ASAN
                        LimitAddressSpace(rlim_t{16} << 20);
#endif
                        StderrCapture err(PathOf("err"));
                        const auto decoded = RawImageReadAll(path.c_str());
                        const std::string text = err.Text();
                        std::fprintf(stderr, "image %d, messages '%s'", int{decoded != nullptr},
                                     text.c_str());
                        std::exit(decoded && decoded->width == width && decoded->height == 0 &&
                                          decoded->componentCount == 3 && text.empty()
                                      ? 0
                                      : 1);
                    },
                    testing::ExitedWithCode(0), "")
                    << width << " wide, " << keep << " bytes"
                    << (layout == SgiLayout::Rle ? ", RLE" : "");
            }
        }
    }
#endif
}

// Rows of no bytes: every verbatim one reads (the file need hold no more than
// the header), while an RLE one lacks its end marker and fails the read.
TEST_F(TempDirTest, ZeroWidthRowsReadEmptyWhenVerbatimAndFailWhenRle) {
    Bytes header = SgiHeader(0, 65535, 4, SgiLayout::Verbatim);
    header.resize(12);
    const std::string verbatim = WriteFixture("verbatim.rgb", header);
    const auto empty = RawImageReadAll(verbatim.c_str());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->width, 0);
    EXPECT_EQ(empty->height, 65535);
    EXPECT_EQ(empty->componentCount, 4);
    const std::string rle =
        WriteFixture("rle.rgb", EncodeSgiPackedRows(0, 3, 4, std::vector<Bytes>(12, Bytes{})));
    StderrCapture err(PathOf("err"));
    EXPECT_FALSE(RawImageReadAll(rle.c_str()));
    EXPECT_EQ(err.Text(), "");
}

TEST_F(TempDirTest, GetRowRefusesRowsAndChannelsOutsideTheImage) {
    const SgiImage image = MakePatternImage(3, 2, 3, 5);
    const std::string path = WriteFixture("rows.rgb", EncodeSgi(image, SgiLayout::Verbatim));
    auto raw = RawImageOpen(path.c_str());
    ASSERT_TRUE(raw);
    std::vector<std::uint8_t> row(256 * 3, 0xEE);
    EXPECT_TRUE(RawImageGetRow(*raw, row.data(), 1, 2));
    EXPECT_EQ(Bytes(row.begin(), row.begin() + 3),
              Bytes(image.planes.end() - 3, image.planes.end()));
    EXPECT_FALSE(RawImageGetRow(*raw, row.data(), 2, 0));
    EXPECT_FALSE(RawImageGetRow(*raw, row.data(), -1, 0));
    EXPECT_FALSE(RawImageGetRow(*raw, row.data(), 0, 3));
    EXPECT_FALSE(RawImageGetRow(*raw, row.data(), 0, -1));
    RawImageRelease(std::move(raw));
}

// ---- Packet decoding ---------------------------------------------------------

TEST_F(TempDirTest, PacketsDecodeLiteralsRunsAndBothEndMarkers) {
    const Bytes rows[] = {
        {0x83, 'A', 'B', 'C', 0x02, 'D', 0x00},     // literal, run, 0x00
        {0x85, 1, 2, 3, 4, 5, 0x80, 0x83, 9, 9, 9}, // 0x80 ends the row too
        {0x05, 7, 0x00, 0x85, 9, 9, 9, 9, 9},       // bytes after the end are ignored
    };
    const std::string path =
        WriteFixture("packets.rgb", EncodeSgiPackedRows(5, 1, 3, {rows[0], rows[1], rows[2]}));
    const auto decoded = RawImageReadAll(path.c_str());
    ASSERT_TRUE(decoded);
    const Bytes expected = {'A', 1, 7, 'B', 2, 7, 'C', 3, 7, 'D', 4, 7, 'D', 5, 7};
    EXPECT_EQ(PixelsOf(*decoded), expected);
}

TEST_F(TempDirTest, ShortRowsKeepWhatTheChannelBufferHeld) {
    // Rows in table order: channel 0 rows 0, 1, channel 1 rows 0, 1, channel 2 rows 0, 1.
    const std::vector<Bytes> rows = {
        {0x84, 1, 2, 3, 4, 0}, {0x81, 9, 0},  // red: row 1 replaces only its first byte
        {0x04, 5, 0},          {0x00},        // green: row 1 decodes to nothing
        {0x82, 10, 11, 0},     {0x02, 20, 0}, // blue: row 0 leaves its tail as allocated (0)
    };
    const std::string path = WriteFixture("short.rgb", EncodeSgiPackedRows(4, 2, 3, rows));
    const auto decoded = RawImageReadAll(path.c_str());
    ASSERT_TRUE(decoded);
    const Bytes expected = {1, 5, 10, 2, 5, 11, 3, 5, 0, 4, 5, 0,
                            9, 5, 20, 2, 5, 20, 3, 5, 0, 4, 5, 0};
    EXPECT_EQ(PixelsOf(*decoded), expected);
}

// A packed row that breaks the buffer limits, or a table entry that points
// outside the file, fails the read with no message and no access outside the
// buffers (the sanitizer build checks the latter).
struct BrokenRowCase {
    const char* name;
    std::uint16_t width;
    Bytes row;                // row 0 of channel 0; the others are valid
    std::uint32_t offset = 0; // non-zero: replaces the row's offset entry
    std::uint32_t length = 0; // non-zero: replaces the row's length entry
    bool reads = false;
};

TEST_F(TempDirTest, BrokenPackedRowsFailWithoutAMessage) {
    const BrokenRowCase cases[] = {
        {"decodes to exactly 256 x sizeX", 1, {0x7F, 1, 0x7F, 1, 0x02, 1, 0}, 0, 0, true},
        {"decodes beyond 256 x sizeX", 1, {0x7F, 1, 0x7F, 1, 0x03, 1, 0}},
        {"literal beyond 256 x sizeX", 1, {0x7F, 1, 0x7F, 1, 0x83, 1, 2, 3, 0}},
        {"length entry beyond 256 x sizeX", 1, {0x01, 1, 0}, 0, 257},
        {"no end marker", 2, {0x82, 1, 2}},
        {"literal beyond the packed bytes", 2, {0x85, 1, 2}},
        {"run without its byte", 2, {0x02}},
        {"empty packed row", 2, {}},
        {"offset beyond the file", 2, {0x02, 1, 0}, 0xFFFFFFF0u},
        {"row beyond the file's end", 2, {0x02, 1, 0}, 0, 400},
    };
    for (const BrokenRowCase& c : cases) {
        const Bytes valid = {static_cast<std::uint8_t>(c.width), 9, 0};
        Bytes file = EncodeSgiPackedRows(c.width, 1, 3, {c.row, valid, valid});
        // Room after the rows, so that an oversized length entry would read whole.
        file.resize(file.size() + 300, 0);
        auto put32 = [&file](std::size_t at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i) {
                file[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
            }
        };
        if (c.offset != 0) {
            put32(512, c.offset);
        }
        if (c.length != 0) {
            put32(512 + 12, c.length);
        }
        const std::string path = WriteFixture("broken.rgb", file);
        StderrCapture err(PathOf("err"));
        const auto decoded = RawImageReadAll(path.c_str());
        EXPECT_EQ(err.Text(), "") << c.name;
        EXPECT_EQ(decoded != nullptr, c.reads) << c.name;
    }
}

// ---- Failures and their messages ---------------------------------------------

// The file's channels and zeros for those it lacks, with no read beyond its
// rows or table entries: the files here end with their last row.
TEST_F(TempDirTest, FewerThanThreeChannelsGiveZerosForTheOthers) {
    for (std::uint16_t channels : {1, 2}) {
        for (SgiLayout layout : {SgiLayout::Verbatim, SgiLayout::Rle}) {
            const SgiImage image = MakePatternImage(3, 2, channels, 1);
            const std::string path = WriteFixture("few.rgb", EncodeSgi(image, layout));
            StderrCapture err(PathOf("err"));
            const auto decoded = RawImageReadAll(path.c_str());
            EXPECT_EQ(err.Text(), "");
            ASSERT_TRUE(decoded) << channels << " channels";
            EXPECT_EQ(decoded->componentCount, channels);
            EXPECT_EQ(PixelsOf(*decoded), ExpectedPixels(image)) << channels << " channels";
        }
    }
}

#ifndef _WIN32
// Run in a death test's child: exits with 0 when RawImageReadAll gives no image for path, writes
// exactly messages on standard error (captured through errPath) and peaks under 64 MiB, and says
// what it saw otherwise. The address-space limit of room bytes (none under AddressSanitizer,
// whose shadow needs more) only keeps a regression from taking the machine's memory.
[[noreturn]] void ReadAllInBoundedMemory(const std::string& path, rlim_t room,
                                         const std::string& messages, const std::string& errPath) {
#ifndef GLINTWORK_TEST_ASAN
    LimitAddressSpace(room);
#else
    (void)room;
#endif
    ResetPeakResident();
    StderrCapture err(errPath);
    const bool image = RawImageReadAll(path.c_str()) != nullptr;
    const std::string text = err.Text();
    const std::uint64_t peak = PeakResidentMiB();
    std::fprintf(stderr, "image %d, peak %llu MiB, messages '%s'", int{image},
                 static_cast<unsigned long long>(peak), text.c_str());
    std::exit(!image && text == messages && peak < 64 ? 0 : 1);
}
#endif

// A file of no channels has no row that could fail to read: it gives no image,
// silently as a failed row does, before the pixel buffer exists. The 12-byte
// headers here once had up to 16 GiB allocated and 12 GiB written. The
// address-space limit only keeps a regression from taking the machine's memory.
TEST_F(TempDirTest, NoChannelsGiveNoImageInBoundedMemory) {
#ifdef _WIN32
    GTEST_SKIP() << PosixOnly;
#else
    struct Case {
        std::uint16_t width, height;
        SgiLayout layout;
        std::size_t keep; // bytes of the file kept; 0: all of it
    };
    const Case cases[] = {
        {65535, 65535, SgiLayout::Verbatim, 12}, {65535, 65535, SgiLayout::Rle, 12},
        {16384, 16384, SgiLayout::Verbatim, 12}, {16384, 16384, SgiLayout::Rle, 512},
        {3, 2, SgiLayout::Verbatim, 0},          {3, 2, SgiLayout::Rle, 0},
    };
    for (const Case& c : cases) {
        Bytes file = c.keep == 0 ? EncodeSgi(MakePatternImage(c.width, c.height, 0, 1), c.layout)
                                 : SgiHeader(c.width, c.height, 0, c.layout);
        if (c.keep != 0) {
            file.resize(c.keep);
        }
        const std::string path = WriteFixture("none.rgb", file);
        EXPECT_EXIT(ReadAllInBoundedMemory(path, rlim_t{2} << 30, "", PathOf("err")),
                    testing::ExitedWithCode(0), "")
            << c.width << "x" << c.height << (c.layout == SgiLayout::Rle ? " RLE" : " verbatim");
    }
#endif
}

TEST_F(TempDirTest, FileCutShortAnywhereGivesNoImage) {
    for (SgiLayout layout : {SgiLayout::Verbatim, SgiLayout::Rle}) {
        const Bytes whole = EncodeSgi(MakePatternImage(3, 2, 4, 3), layout);
        // Header and, for RLE, both tables must be whole for the open to succeed.
        const std::size_t opensFrom = layout == SgiLayout::Rle ? 512 + 2 * 4 * 2 * 4 : 12;
        for (std::size_t size = 0; size < whole.size(); ++size) {
            const std::string path =
                WriteFixture("cut.rgb", Bytes(whole.begin(), whole.begin() + size));
            StderrCapture err(PathOf("err"));
            EXPECT_FALSE(RawImageReadAll(path.c_str())) << size << " bytes";
            EXPECT_EQ(err.Text(), size < opensFrom ? "File not found\n" : "") << size << " bytes";
        }
    }
}

TEST_F(TempDirTest, MissingFileWritesThePerrorLineForTheFullName) {
    const std::string names[] = {"readtex-no-such-file.rgb", PathOf("no-such.rgb"),
                                 PathOf("no/such/dir/no-such.rgb")};
    for (const std::string& name : names) {
        StderrCapture err(PathOf("err"));
        EXPECT_FALSE(RawImageReadAll(name.c_str()));
        EXPECT_EQ(err.Text(), name + ": No such file or directory\nFile not found\n");
    }
}

TEST_F(TempDirTest, MissingDirectoriesFallBackToTheBaseNameSilently) {
    const SgiImage image = MakePatternImage(2, 2, 3, 9);
    WriteFixture("fallback.rgb", EncodeSgi(image, SgiLayout::Rle));
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    StderrCapture err(PathOf("err"));
    const auto decoded = RawImageReadAll("/readtex-no-such-dir/deeper/fallback.rgb");
    const std::string text = err.Text();
    std::filesystem::current_path(saved);
    EXPECT_EQ(text, "");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(PixelsOf(*decoded), ExpectedPixels(image));
}

// Something other than a regular file at the name is found but not read, and
// never opened in a way that blocks (a FIFO would wait for a writer): the read
// stops there with "File not found" alone, without the perror line and without
// the base name, which could be another file altogether. One at the base name
// only is no fallback either: the full name's own failure is reported.
TEST_F(TempDirTest, OnlyRegularFilesOpenAndOthersStopTheRead) {
#ifdef _WIN32
    GTEST_SKIP() << PosixOnly;
#else
    struct Kind {
        const char* name;
        int (*make)(const char* path);
    };
    const Kind kinds[] = {
        {"FIFO", [](const char* path) { return mkfifo(path, 0600); }},
        {"directory", [](const char* path) { return mkdir(path, 0700); }},
        {"device", [](const char* path) { return symlink("/dev/null", path); }},
    };
    enum class Base { RegularFile, Nothing, SameKind };
    const SgiImage image = MakePatternImage(3, 2, 3, 8);
    const Bytes file = EncodeSgi(image, SgiLayout::Verbatim);
    for (const Kind& kind : kinds) {
        for (const Base base : {Base::RegularFile, Base::Nothing, Base::SameKind}) {
            std::filesystem::remove_all(dir_);
            std::filesystem::create_directories(PathOf("at"));
            std::filesystem::create_directories(PathOf("cwd"));
            const std::string full = PathOf("at/tex.rgb");
            if (base == Base::SameKind) {
                ASSERT_EQ(kind.make(PathOf("cwd/tex.rgb").c_str()), 0) << kind.name;
            } else {
                ASSERT_EQ(kind.make(full.c_str()), 0) << kind.name;
            }
            if (base == Base::RegularFile) {
                WriteFixture("cwd/tex.rgb", file);
            }
            const std::string messages =
                base == Base::SameKind ? full + ": No such file or directory\nFile not found\n"
                                       : "File not found\n";
            // In a child with an alarm, so that an open that blocks fails the test.
            EXPECT_EXIT(
                {
                    alarm(10);
                    if (chdir(PathOf("cwd").c_str()) != 0) {
                        std::exit(2);
                    }
                    StderrCapture err(PathOf("err"));
                    const bool decoded = RawImageReadAll(full.c_str()) != nullptr;
                    const std::string text = err.Text();
                    std::fprintf(stderr, "image %d, messages '%s'", int{decoded}, text.c_str());
                    std::exit(!decoded && text == messages ? 0 : 1);
                },
                testing::ExitedWithCode(0), "")
                << kind.name
                << (base == Base::RegularFile ? " at the full name, a file at the base name"
                    : base == Base::Nothing   ? " at the full name"
                                              : " at the base name only")
                << "; expected messages: " << messages;
        }
    }
#endif
}

// ---- Limits -------------------------------------------------------------------

TEST(ImageLimitsTest, DefaultIs8192Squared) {
    EXPECT_EQ(GetImageLimits().maxPixels, std::uint64_t{67108864});
}

TEST(ImageLimitsTest, SetGivesThePreviousAndTheNewOnesHold) {
    const ImageLimits saved = SetImageLimits({100});
    EXPECT_EQ(saved.maxPixels, DefaultMaxImagePixels);
    EXPECT_EQ(GetImageLimits().maxPixels, 100u);
    EXPECT_EQ(SetImageLimits(saved).maxPixels, 100u);
    EXPECT_EQ(GetImageLimits().maxPixels, DefaultMaxImagePixels);
}

TEST(ImageLimitsTest, PixelCountsAtAndAroundTheLimit) {
    constexpr std::uint64_t Big = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        std::uint64_t width, height, maxPixels;
        bool within;
    };
    const Case cases[] = {
        {8192, 8192, DefaultMaxImagePixels, true},
        {8193, 8192, DefaultMaxImagePixels, false},
        {8192, 8193, DefaultMaxImagePixels, false},
        {65535, 1024, DefaultMaxImagePixels, true},
        {65535, 1025, DefaultMaxImagePixels, false},
        {16384, 16384, DefaultMaxImagePixels, false},
        {0, 65535, DefaultMaxImagePixels, true},
        {65535, 0, DefaultMaxImagePixels, true},
        {10, 10, 100, true},
        {11, 10, 100, false},
        {1, 100, 100, true},
        {1, 101, 100, false},
        {65535, 65535, 0, true}, // 0 lifts the limit
        {Big, Big, 0, true},
        {Big, 2, Big, false}, // products that would wrap
        {2, Big / 2, Big, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WithinImageLimits(c.width, c.height, {c.maxPixels}), c.within)
            << c.width << "x" << c.height << " against " << c.maxPixels;
    }
}

// Files of 394 KB and 1.6 MB whose every table entry points at one packed row
// decode to 16384 x 16384 and 65535 x 65535 RGB images: the read once took
// 790 MB, and would have taken 13 GB. Refused from the header with one line
// naming the size and the limit, before the row buffers (80 MB at a width of
// 65535) or the tables exist: the address space to spare is less than that,
// and an RLE header without its tables is refused the same way.
TEST_F(TempDirTest, ReadAllRefusesImagesBeyondThePixelLimitInBoundedMemory) {
#ifdef _WIN32
    GTEST_SKIP() << PosixOnly;
#else
    struct Case {
        std::uint16_t side;
        bool tables;
    };
    for (const Case c : {Case{16384, true}, Case{65535, true}, Case{65535, false}}) {
        Bytes row;
        for (std::size_t left = c.side; left > 0; left -= std::min<std::size_t>(127, left)) {
            row.push_back(static_cast<std::uint8_t>(std::min<std::size_t>(127, left)));
            row.push_back(0x5A);
        }
        row.push_back(0);
        const std::string path =
            WriteFixture("bomb.rgb", c.tables ? EncodeSgiSharedRow(c.side, c.side, 3, row)
                                              : SgiHeader(c.side, c.side, 3, SgiLayout::Rle));
        const std::string size = std::to_string(c.side) + "x" + std::to_string(c.side);
        const std::string messages = "Error in RawImageReadAll " + path + ": " + size +
                                     " image exceeds the limit of 67108864 pixels\n";
        EXPECT_EXIT(ReadAllInBoundedMemory(path, rlim_t{16} << 20, messages, PathOf("err")),
                    testing::ExitedWithCode(0), "")
            << size << (c.tables ? "" : ", no tables") << "; expected messages: " << messages;
    }
#endif
}

// The limit a program puts in force, at its edge, and 0 lifting it; a
// refusal comes after the accept hook, which keeps its own say.
TEST_F(TempDirTest, ReadAllAppliesTheLimitInForce) {
    struct Case {
        std::uint64_t maxPixels;
        std::uint16_t width, height;
        bool reads;
    };
    const Case cases[] = {
        {100, 10, 10, true}, {100, 11, 10, false}, {100, 10, 11, false},
        {0, 11, 10, true},   {99, 1, 100, false},  {100, 1, 100, true},
    };
    for (const Case& c : cases) {
        const SgiImage image = MakePatternImage(c.width, c.height, 4, 2);
        const std::string path = WriteFixture("limit.rgb", EncodeSgi(image, SgiLayout::Rle));
        const ImageLimits saved = SetImageLimits({c.maxPixels});
        StderrCapture err(PathOf("err"));
        const auto decoded = RawImageReadAll(path.c_str());
        const auto refusedByHook =
            RawImageReadAll(path.c_str(), [](const RawImageReader&, const char*) { return false; });
        const std::string text = err.Text();
        SetImageLimits(saved);
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        EXPECT_EQ(text, c.reads ? ""
                                : "Error in RawImageReadAll " + path + ": " + size +
                                      " image exceeds the limit of " + std::to_string(c.maxPixels) +
                                      " pixels\n")
            << size << " against " << c.maxPixels;
        EXPECT_FALSE(refusedByHook);
        ASSERT_EQ(decoded != nullptr, c.reads) << size << " against " << c.maxPixels;
        if (decoded) {
            EXPECT_EQ(PixelsOf(*decoded), ExpectedPixels(image)) << size;
        }
    }
}

#if !defined(GLINTWORK_TEST_ASAN) && !defined(_WIN32)
// Exits with 0 when the read gives no image with only `room` bytes of address
// space to spare, the pixel limit lifted so that the allocations are tried.
[[noreturn]] void ReadAllWithRoom(const std::string& path, rlim_t room) {
    SetImageLimits({0});
    LimitAddressSpace(room);
    std::exit(RawImageReadAll(path.c_str()) ? 1 : 0);
}
#endif

TEST_F(TempDirTest, AllocationFailuresSayOutOfMemory) {
#if defined(GLINTWORK_TEST_ASAN)
    GTEST_SKIP() << "an address-space limit breaks AddressSanitizer's shadow memory";
#elif defined(_WIN32)
    GTEST_SKIP() << PosixOnly;
#else
    struct Case {
        const char* name;
        std::uint16_t width, height, channels;
        SgiLayout layout;
        std::uintmax_t fileSize; // the header, then zeros (sparse)
        rlim_t room;
        const char* messages; // a regular expression of all of standard error
    };
    constexpr rlim_t MiB = 1 << 20;
    const Case cases[] = {
        // Five 256-row buffers of 16 MiB each.
        {"row buffers", 65535, 1, 3, SgiLayout::Verbatim, 512, 8 * MiB,
         "^Out of memory!\nFile not found\n$"},
        // Two tables of 8 MiB each, which the 17 MiB file does hold.
        {"RLE tables", 1, 65535, 32, SgiLayout::Rle, 17 * MiB, 4 * MiB,
         "^Out of memory!\nFile not found\n$"},
        // A 16 GiB pixel buffer, beyond the default pixel limit (lifted for these cases);
        // the rows are never reached.
        {"pixel buffer", 65535, 65535, 3, SgiLayout::Verbatim, 512, 1024 * MiB,
         "^Out of memory!\n$"},
    };
    for (const Case& c : cases) {
        const std::string path =
            WriteFixture("huge.rgb", SgiHeader(c.width, c.height, c.channels, c.layout));
        std::filesystem::resize_file(path, c.fileSize);
        EXPECT_EXIT(ReadAllWithRoom(path, c.room), testing::ExitedWithCode(0), c.messages)
            << c.name;
    }
#endif
}

} // namespace
