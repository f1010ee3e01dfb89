// SPDX-License-Identifier: MIT
// The strict SGI decoder and the encoder (see sgi_codec.h). Sizes and positions are 64-bit
// throughout, so that no header value can make them wrap; every table entry and row extent is
// checked against the input's size before a pixel is written.
#include "util/sgi_codec.h"

#include "util/file_replace.h" // ReplaceFile
#include "util/platform_io.h"  // the system's file and memory calls
#include "util/sgi_image.h"    // GetImageLimits, WithinImageLimits

#include <algorithm> // std::min, std::max
#include <cerrno>    // errno, EIO
#include <cstddef>   // std::max_align_t
#include <cstdarg>   // va_list
#include <cstdint>   // UINT64_MAX
#include <cstdio>    // std::vsnprintf, std::snprintf, fileno, std::fread
#include <cstring>   // std::memcpy, std::memset, std::strerror, std::strlen
#include <limits>    // std::numeric_limits

// RGB rows are interleaved with byte shuffles on x86-64 processors that have them.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define GLINTWORK_SGI_SSSE3 1
#include <tmmintrin.h> // _mm_shuffle_epi8
#else
#define GLINTWORK_SGI_SSSE3 0
#endif

namespace glintwork {

void SgiPixelsFree::operator()(std::uint8_t* pixels) const noexcept {
    platform::FreeAligned(pixels);
}

namespace {

// ---- Internal helpers: errors and sizes -------------------------------------

constexpr std::uint16_t Magic = 474;
constexpr std::uint64_t HeaderSize = 512;
constexpr std::uint64_t Unknown = UINT64_MAX;

// Each band of rows decoded together aims at this many bytes of staging or output, so that
// what one band touches stays in the caches; a small image's at an eighth of the image, but
// no less than MinBandBytes. Staging is written page by page once per decode, and a fresh page
// costs a fault of about three reads of a band: staging the size of a small image, used once,
// would cost a fault for every 4 KiB of it.
constexpr std::uint64_t BandBytes = std::uint64_t{256} << 10;
constexpr std::uint64_t MinBandBytes = std::uint64_t{32} << 10;

// Pixel buffers from this size on are aligned for, and advised to use, huge pages; smaller
// blocks as malloc's.
constexpr std::size_t HugeAlignment = std::size_t{2} << 20;
constexpr std::size_t SmallAlignment = alignof(std::max_align_t);

// Blocks written whole from this size on have their pages faulted in at once.
constexpr std::uint64_t PrefaultFrom = std::uint64_t{64} << 10;

__attribute__((format(printf, 2, 3))) SgiError Fail(SgiErrorCode code, const char* format, ...) {
    SgiError error;
    error.code = code;
    va_list args;
    va_start(args, format);
    std::vsnprintf(error.text, sizeof error.text, format, args);
    va_end(args);
    return error;
}

// A byte count for messages: "512 bytes", "40 KiB", "13.4 GiB".
struct ByteText {
    char text[32];
};
ByteText Bytes(std::uint64_t bytes) {
    ByteText out{};
    static constexpr const char* Units[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    if (bytes < 1024) {
        std::snprintf(out.text, sizeof out.text, "%llu bytes",
                      static_cast<unsigned long long>(bytes));
        return out;
    }
    double value = static_cast<double>(bytes);
    int unit = -1;
    while (value >= 1024 && unit < 5) {
        value /= 1024;
        ++unit;
    }
    const bool whole = bytes % (std::uint64_t{1} << (10 * (unit + 1))) == 0;
    std::snprintf(out.text, sizeof out.text, whole ? "%.0f %s" : "%.1f %s", value, Units[unit]);
    return out;
}

unsigned long long Ull(std::uint64_t value) {
    return static_cast<unsigned long long>(value);
}

std::uint16_t Be16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}
std::uint32_t Be32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}
void PutBe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}
void PutBe32(std::uint8_t* p, std::uint32_t v) {
    PutBe16(p, static_cast<std::uint16_t>(v >> 16));
    PutBe16(p + 2, static_cast<std::uint16_t>(v));
}

// A block that SgiPixelsFree frees (every block of the codec is aligned, since Windows frees an
// aligned block with a free of its own); huge-page aligned and advised when large. Null on
// failure.
std::uint8_t* Allocate(std::uint64_t bytes) {
    if (bytes > std::numeric_limits<std::size_t>::max() - HugeAlignment) {
        return nullptr;
    }
    const std::size_t size = static_cast<std::size_t>(std::max<std::uint64_t>(bytes, 1));
    if (size < 4 * HugeAlignment) {
        return static_cast<std::uint8_t*>(platform::AllocateAligned(SmallAlignment, size));
    }
    const std::size_t rounded = (size + HugeAlignment - 1) / HugeAlignment * HugeAlignment;
    void* block = platform::AllocateAligned(HugeAlignment, rounded);
    if (block) {
        platform::AdviseHugePages(block, rounded);
    }
    return static_cast<std::uint8_t*>(block);
}

// A block the caller writes whole (pixels, a file read at once), its pages faulted in by one
// call: a fresh page costs a fault of some microseconds on its first write, most of a small
// decode's time in a new process. Only up to the size that plain malloc serves: larger blocks
// take huge pages, and a bad file refused at its first row must not have made a large buffer
// resident.
std::uint8_t* AllocateWritten(std::uint64_t bytes) {
    std::uint8_t* block = Allocate(bytes);
    if (block && bytes >= PrefaultFrom && bytes < 4 * HugeAlignment) {
        const std::uintptr_t page = platform::PageSize();
        const auto start = reinterpret_cast<std::uintptr_t>(block);
        const std::uintptr_t from = start / page * page;
        const std::uintptr_t to = (start + bytes + page - 1) / page * page;
        platform::PrefaultForWriting(reinterpret_cast<void*>(from), to - from); // advice only
    }
    return block;
}

// ---- Internal helpers: input ------------------------------------------------

// The bytes of a source. Memory (and a pipe's bytes once read) is a window read in place;
// a seekable descriptor or stream is read with positioned reads; a pipe is read in order.
struct Input {
    const std::uint8_t* window = nullptr; // bytes [windowStart, windowStart + windowSize)
    std::uint64_t windowStart = 0;
    std::uint64_t windowSize = 0;
    std::uint64_t size = Unknown; // the input's size from the image's start, when known

    int fd = -1;
    std::FILE* stream = nullptr;
    std::uint64_t base = 0; // where the descriptor or stream stood: the image's byte prefixSize
    const std::uint8_t* prefix = nullptr; // the image's first bytes, read by the caller
    std::uint64_t prefixSize = 0;
    bool sequential = false; // a pipe: only forward reads
    std::uint64_t consumed = 0;
    bool ownsFd = false;
    int readErrno = 0;
    SgiPixels owned; // a pipe's bytes

    Input() = default;
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;
    ~Input() {
        if (ownsFd) {
            platform::CloseDescriptor(fd);
        }
    }
};

// Where the image's byte at offset (past the prefix) lies in the file.
std::uint64_t FilePosition(const Input& in, std::uint64_t offset) {
    return in.base + (offset - in.prefixSize);
}

// Reads up to n bytes at the image's offset into dst; gives the count read (short at the end
// of the input or on an error, which readErrno then holds).
std::uint64_t ReadAt(Input& in, std::uint64_t offset, std::uint64_t n, std::uint8_t* dst) {
    if (in.window && offset >= in.windowStart) {
        const std::uint64_t from = offset - in.windowStart;
        const std::uint64_t got = from >= in.windowSize ? 0 : std::min(n, in.windowSize - from);
        std::memcpy(dst, in.window + from, got);
        return got;
    }
    if (offset < in.prefixSize) {
        const std::uint64_t got = std::min(n, in.prefixSize - offset);
        std::memcpy(dst, in.prefix + offset, got);
        return got == n ? got : got + ReadAt(in, offset + got, n - got, dst + got);
    }
    std::uint64_t done = 0;
    if (in.sequential) {
        std::uint8_t discard[4096];
        while (in.consumed < offset) {
            const std::uint64_t skip =
                std::min<std::uint64_t>(sizeof discard, offset - in.consumed);
            const std::uint64_t got = ReadAt(in, in.consumed, skip, discard);
            if (got < skip) {
                return 0;
            }
        }
    } else if (in.stream && in.fd < 0) {
        if (!platform::StreamSeek(in.stream, FilePosition(in, offset))) {
            in.readErrno = errno;
            return 0;
        }
    }
    while (done < n) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(n - done, 1u << 30));
        long long got;
        if (in.stream && (in.fd < 0 || in.sequential)) {
            got = static_cast<long long>(std::fread(dst + done, 1, want, in.stream));
            if (got == 0 && std::ferror(in.stream)) {
                in.readErrno = errno ? errno : EIO;
                break;
            }
        } else if (in.sequential) {
            got = platform::ReadDescriptor(in.fd, dst + done, want);
        } else {
            got = platform::ReadDescriptorAt(in.fd, dst + done, want,
                                             FilePosition(in, offset + done));
        }
        if (got < 0) {
            in.readErrno = errno;
            break;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::uint64_t>(got);
    }
    if (in.sequential) {
        in.consumed += done;
    }
    return done;
}

// Sets up a descriptor's reading: positioned from its current offset when it can seek.
void UseDescriptor(Input& in, int fd) {
    in.fd = fd;
    platform::DescriptorExtent extent;
    if (!platform::DescribeDescriptor(fd, extent)) {
        in.sequential = true;
        return;
    }
    in.base = extent.position;
    in.size = in.prefixSize + (extent.end > in.base ? extent.end - in.base : 0);
}

// The bytes a caller read from a descriptor or stream before handing it over.
SgiError UsePrefix(const SgiSource& source, Input& in) {
    if (!source.data && source.size != 0) {
        return Fail(SgiErrorCode::ReadFailed, "no bytes given (null data of %llu bytes)",
                    Ull(source.size));
    }
    in.prefix = static_cast<const std::uint8_t*>(source.data);
    in.prefixSize = in.consumed = source.size;
    return {};
}

SgiError OpenInput(const SgiSource& source, Input& in) {
    switch (source.kind) {
    case SgiSource::Kind::Memory:
        if (!source.data && source.size != 0) {
            return Fail(SgiErrorCode::ReadFailed, "no bytes given (null data of %llu bytes)",
                        Ull(source.size));
        }
        static constexpr std::uint8_t Empty = 0;
        in.window = source.data ? static_cast<const std::uint8_t*>(source.data) : &Empty;
        in.windowSize = in.size = source.size;
        return {};
    case SgiSource::Kind::Path: {
        if (!source.path) {
            return Fail(SgiErrorCode::OpenFailed, "no path given");
        }
        const int fd = platform::OpenForReading(source.path);
        if (fd < 0) {
            return Fail(SgiErrorCode::OpenFailed, "cannot open %s: %s", source.path,
                        std::strerror(errno));
        }
        in.ownsFd = true;
        UseDescriptor(in, fd);
        return {};
    }
    case SgiSource::Kind::Descriptor:
        if (source.fd < 0) {
            return Fail(SgiErrorCode::ReadFailed, "no file descriptor given (%d)", source.fd);
        }
        if (SgiError e = UsePrefix(source, in)) {
            return e;
        }
        UseDescriptor(in, source.fd);
        return {};
    case SgiSource::Kind::Stream: {
        if (!source.stream) {
            return Fail(SgiErrorCode::ReadFailed, "no stream given");
        }
        if (SgiError e = UsePrefix(source, in)) {
            return e;
        }
        in.stream = source.stream;
        const int fd = fileno(source.stream);
        const std::int64_t at = platform::StreamTell(source.stream);
        if (at < 0 || std::fseek(source.stream, 0, SEEK_END) != 0) {
            std::clearerr(source.stream);
            in.sequential = true;
            return {};
        }
        const std::int64_t end = platform::StreamTell(source.stream);
        platform::StreamSeek(source.stream, static_cast<std::uint64_t>(at));
        in.base = static_cast<std::uint64_t>(at);
        in.size = in.prefixSize + (end > at ? static_cast<std::uint64_t>(end - at) : 0);
        in.fd = fd; // positioned reads on the descriptor when there is one
        return {};
    }
    }
    return Fail(SgiErrorCode::ReadFailed, "unknown source");
}

SgiError ReadError(const Input& in, const char* what) {
    return Fail(SgiErrorCode::ReadFailed, "read error in %s: %s", what,
                std::strerror(in.readErrno));
}

// ---- Internal helpers: the header -------------------------------------------

struct Header {
    std::uint32_t width = 0, height = 0, fileChannels = 0, channels = 0;
    std::uint32_t bpc = 1;
    bool rle = false;
};

SgiError ParseHeader(const std::uint8_t* h, std::uint64_t got, Header& out) {
    if (got >= 2 && Be16(h) != Magic) {
        return Fail(SgiErrorCode::NotSgi, "not an SGI image (magic 0x%04x)", Be16(h));
    }
    if (got < HeaderSize) {
        return Fail(SgiErrorCode::Truncated,
                    "truncated: the header needs 512 bytes, the input has %llu", Ull(got));
    }
    const unsigned storage = h[2], bpc = h[3];
    const unsigned dimension = Be16(h + 4);
    if (storage > 1) {
        return Fail(SgiErrorCode::BadStorage, "storage %u is neither 0 (verbatim) nor 1 (RLE)",
                    storage);
    }
    if (bpc != 1 && bpc != 2) {
        return Fail(SgiErrorCode::BadSampleSize, "%u bytes per sample (only 1 or 2)", bpc);
    }
    if (dimension < 1 || dimension > 3) {
        return Fail(SgiErrorCode::BadDimension, "dimension %u (only 1, 2 or 3)", dimension);
    }
    out.width = Be16(h + 6);
    out.height = dimension >= 2 ? Be16(h + 8) : 1;
    out.fileChannels = dimension == 3 ? Be16(h + 10) : 1;
    if (out.width == 0 || out.height == 0 || out.fileChannels == 0) {
        return Fail(SgiErrorCode::BadSize, "%s is 0 (dimension %u, sizes %u x %u x %u)",
                    out.width == 0    ? "the width"
                    : out.height == 0 ? "the height"
                                      : "the channel count",
                    dimension, Be16(h + 6), Be16(h + 8), Be16(h + 10));
    }
    const std::uint32_t colormap = Be32(h + 104);
    if (colormap != 0) {
        return Fail(SgiErrorCode::BadColormap, "colour map %u (only 0, a normal image)", colormap);
    }
    out.rle = storage == 1;
    out.bpc = bpc;
    out.channels = std::min<std::uint32_t>(out.fileChannels, 4);
    return {};
}

// ---- Internal helpers: sample conversion ------------------------------------

enum class Mode { Byte, Word, WordHigh }; // 8 to 8, 16 to 16 (host order), 16 to 8

template <Mode M> constexpr std::uint32_t InBytes = M == Mode::Byte ? 1 : 2;
template <Mode M> constexpr std::uint32_t OutBytes = M == Mode::Word ? 2 : 1;

template <Mode M> inline void Put(std::uint8_t* out, const std::uint8_t* in) {
    if constexpr (M == Mode::Word) {
        const std::uint16_t v = Be16(in);
        std::memcpy(out, &v, 2);
    } else {
        *out = *in;
    }
}

#if GLINTWORK_SGI_SSSE3
// Byte k of 16 interleaved RGB pixels is channel k % 3 of pixel k / 3: for each 16-byte block
// of the output and each channel, the shuffle that picks that channel's bytes (-128: none).
struct RgbShuffles {
    std::int8_t mask[3][3][16]; // [block][channel][byte]
};
constexpr RgbShuffles MakeRgbShuffles() {
    RgbShuffles s{};
    for (int block = 0; block < 3; ++block) {
        for (int c = 0; c < 3; ++c) {
            for (int p = 0; p < 16; ++p) {
                const int k = 16 * block + p;
                s.mask[block][c][p] = static_cast<std::int8_t>(k % 3 == c ? k / 3 : -128);
            }
        }
    }
    return s;
}
constexpr RgbShuffles Shuffles = MakeRgbShuffles();

bool HasSsse3() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return has;
}

// Interleaves whole groups of 16 pixels; gives how many pixels it wrote.
__attribute__((target("ssse3"))) std::uint32_t
InterleaveRgbSsse3(const std::uint8_t* r, const std::uint8_t* g, const std::uint8_t* b,
                   std::uint8_t* out, std::uint32_t width) {
    __m128i masks[3][3];
    for (int block = 0; block < 3; ++block) {
        for (int c = 0; c < 3; ++c) {
            masks[block][c] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(
                static_cast<const void*>(Shuffles.mask[block][c])));
        }
    }
    std::uint32_t x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i planes[3] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(r + x)),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(g + x)),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x))};
        for (int block = 0; block < 3; ++block) {
            const __m128i bytes =
                _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(planes[0], masks[block][0]),
                                          _mm_shuffle_epi8(planes[1], masks[block][1])),
                             _mm_shuffle_epi8(planes[2], masks[block][2]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * std::size_t{x} + 16 * block),
                             bytes);
        }
    }
    return x;
}
#endif

// One row from C planes into interleaved pixels.
template <Mode M, unsigned C>
void InterleaveRow(const std::uint8_t* const* planes, std::uint8_t* out, std::uint32_t width) {
    constexpr std::uint32_t In = InBytes<M>, Out = OutBytes<M>;
    if constexpr (C == 1 && M == Mode::Byte) {
        std::memcpy(out, planes[0], width);
    } else if constexpr (C == 3 && M == Mode::Byte) {
        const std::uint8_t* __restrict r = planes[0];
        const std::uint8_t* __restrict g = planes[1];
        const std::uint8_t* __restrict b = planes[2];
        std::uint8_t* __restrict to = out;
        std::uint32_t x = 0;
#if GLINTWORK_SGI_SSSE3
        if (HasSsse3()) {
            x = InterleaveRgbSsse3(r, g, b, to, width);
        }
#endif
        for (; x < width; ++x) {
            to[3 * x] = r[x];
            to[3 * x + 1] = g[x];
            to[3 * x + 2] = b[x];
        }
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    } else if constexpr (C == 4 && M == Mode::Byte) {
        // Whole pixels as words: compilers turn this into vector shuffles.
        const std::uint8_t* __restrict r = planes[0];
        const std::uint8_t* __restrict g = planes[1];
        const std::uint8_t* __restrict b = planes[2];
        const std::uint8_t* __restrict a = planes[3];
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t pixel = std::uint32_t{r[x]} | std::uint32_t{g[x]} << 8 |
                                        std::uint32_t{b[x]} << 16 | std::uint32_t{a[x]} << 24;
            std::memcpy(out + 4 * std::size_t{x}, &pixel, 4);
        }
#endif
    } else {
        const std::uint8_t* p[C];
        for (unsigned z = 0; z < C; ++z) {
            p[z] = planes[z];
        }
        for (std::uint32_t x = 0; x < width; ++x) {
            for (unsigned z = 0; z < C; ++z) {
                Put<M>(out + (x * C + z) * Out, p[z] + x * In);
            }
        }
    }
}

using InterleaveFn = void (*)(const std::uint8_t* const*, std::uint8_t*, std::uint32_t);

template <Mode M> InterleaveFn InterleaverFor(unsigned channels) {
    switch (channels) {
    case 1:
        return InterleaveRow<M, 1>;
    case 2:
        return InterleaveRow<M, 2>;
    case 3:
        return InterleaveRow<M, 3>;
    default:
        return InterleaveRow<M, 4>;
    }
}

// Unpacks one packed row (in units of In bytes) into every C-th sample of out.
enum class Unpack { Ok, Overrun, Short, Cut };
struct UnpackResult {
    Unpack status;
    std::uint32_t samples;
};

// 8-bit packets are copied in whole chunks where the row and the input have room for them: a
// few fixed-size copies beat one of a packet's own length, and the bytes past its end are the
// next packets' to write.
constexpr std::uint32_t Chunk = 16;
constexpr std::uint32_t Chunks(std::uint32_t count) {
    return (count + Chunk - 1) / Chunk * Chunk;
}

template <Mode M, unsigned C>
UnpackResult UnpackRow(const std::uint8_t* packed, std::uint64_t bytes, std::uint8_t* out,
                       std::uint32_t width) {
    constexpr std::uint32_t In = InBytes<M>, Stride = C * OutBytes<M>;
    const std::uint64_t units = bytes / In;
    std::uint64_t at = 0;
    std::uint32_t x = 0;
    while (at < units) {
        const unsigned control = In == 1 ? packed[at] : packed[2 * at + 1];
        const std::uint32_t count = control & 0x7f;
        ++at;
        if (count == 0) {
            break;
        }
        if (count > width - x) {
            return {Unpack::Overrun, x};
        }
        if (control & 0x80) {
            if (count > units - at) {
                return {Unpack::Cut, x};
            }
            const std::uint8_t* from = packed + at * In;
            std::uint8_t* to = out + std::uint64_t{x} * Stride;
            if constexpr (C == 1 && M == Mode::Byte) {
                if (Chunks(count) <= width - x && Chunks(count) <= units - at) {
                    for (std::uint32_t i = 0; i < count; i += Chunk) {
                        std::memcpy(to + i, from + i, Chunk);
                    }
                } else {
                    std::memcpy(to, from, count);
                }
            } else {
                for (std::uint32_t i = 0; i < count; ++i) {
                    Put<M>(to + i * Stride, from + i * In);
                }
            }
            at += count;
        } else {
            if (at >= units) {
                return {Unpack::Cut, x};
            }
            std::uint8_t* to = out + std::uint64_t{x} * Stride;
            if constexpr (C == 1 && M == Mode::Byte) {
                if (Chunks(count) <= width - x) {
                    std::uint8_t value[Chunk];
                    std::memset(value, packed[at], Chunk);
                    for (std::uint32_t i = 0; i < count; i += Chunk) {
                        std::memcpy(to + i, value, Chunk);
                    }
                } else {
                    std::memset(to, packed[at], count);
                }
            } else {
                std::uint8_t value[2];
                Put<M>(value, packed + at * In);
                for (std::uint32_t i = 0; i < count; ++i) {
                    std::memcpy(to + i * Stride, value, OutBytes<M>);
                }
            }
            ++at;
        }
        x += count;
    }
    return {x == width ? Unpack::Ok : Unpack::Short, x};
}

using UnpackFn = UnpackResult (*)(const std::uint8_t*, std::uint64_t, std::uint8_t*, std::uint32_t);

template <Mode M> UnpackFn UnpackerFor(unsigned channels) {
    switch (channels) {
    case 1:
        return UnpackRow<M, 1>;
    case 2:
        return UnpackRow<M, 2>;
    case 3:
        return UnpackRow<M, 3>;
    default:
        return UnpackRow<M, 4>;
    }
}

// ---- Internal helpers: the decode -------------------------------------------

// What a decode will read and allocate, worked out from the header and the options.
struct Plan {
    Header header;
    SgiImageInfo info;
    Mode mode = Mode::Byte;
    std::uint64_t inRow = 0;  // bytes of one file row of one channel
    std::uint64_t outRow = 0; // bytes of one result row
    std::uint32_t band = 1;   // rows decoded together
    std::uint64_t tablesEnd = HeaderSize;
    std::uint64_t maxPacked = 0; // most bytes a packed row that decodes to one row can take
};

Plan MakePlan(const Header& header, const SgiDecodeOptions& options) {
    Plan plan;
    plan.header = header;
    const bool high = header.bpc == 2 && options.eightBit;
    plan.mode = header.bpc == 1 ? Mode::Byte : high ? Mode::WordHigh : Mode::Word;
    SgiImageInfo& info = plan.info;
    info.width = header.width;
    info.height = header.height;
    info.channels = header.channels;
    info.fileChannels = header.fileChannels;
    info.fileSampleSize = header.bpc;
    info.sampleSize = plan.mode == Mode::Word ? 2 : 1;
    info.rle = header.rle;
    info.rowOrder = options.rowOrder;
    plan.inRow = std::uint64_t{header.width} * header.bpc;
    plan.outRow = std::uint64_t{header.width} * header.channels * info.sampleSize;
    const std::uint64_t perRow = std::max(plan.outRow, plan.inRow * header.channels);
    const std::uint64_t bandBytes =
        std::clamp<std::uint64_t>(perRow * header.height / 8, MinBandBytes, BandBytes);
    plan.band =
        static_cast<std::uint32_t>(std::clamp<std::uint64_t>(bandBytes / perRow, 1, header.height));
    if (header.rle) {
        plan.tablesEnd = HeaderSize + std::uint64_t{8} * header.height * header.fileChannels;
        // A row of one-sample packets (runs or literals) takes two units a sample, and the end
        // marker one more: no row that decodes to width samples is longer. Encoders do write
        // such rows, so an optimal encoding's size is no bound.
        plan.maxPacked = (2 * std::uint64_t{header.width} + 1) * header.bpc;
    }
    return plan;
}

SgiError CheckLimit(const Plan& plan, std::uint64_t bytes, const SgiDecodeOptions& options) {
    if (options.limit == 0 || bytes <= options.limit) {
        return {};
    }
    const SgiImageInfo& i = plan.info;
    return Fail(SgiErrorCode::OverLimit,
                "image of %u x %u x %u would need %s, over the limit of %s", i.width, i.height,
                i.fileChannels, Bytes(bytes).text, Bytes(options.limit).text);
}

SgiError CheckPixels(const Header& h, const SgiDecodeOptions& options) {
    const std::uint64_t maxPixels =
        options.maxPixels == SgiImageLimitsInForce ? GetImageLimits().maxPixels : options.maxPixels;
    if (WithinImageLimits(h.width, h.height, ImageLimits{maxPixels})) {
        return {};
    }
    return Fail(SgiErrorCode::OverLimit, "image of %u x %u has %llu pixels, over the limit of %llu",
                h.width, h.height, Ull(std::uint64_t{h.width} * h.height), Ull(maxPixels));
}

SgiError Truncated(const Plan& plan, std::uint64_t index, std::uint64_t size) {
    const std::uint64_t h = plan.header.height;
    return Fail(SgiErrorCode::Truncated,
                "truncated: row %llu of channel %llu ends at byte %llu of %llu", Ull(index % h),
                Ull(index / h), Ull(HeaderSize + (index + 1) * plan.inRow), Ull(size));
}

// The staging bytes the decode needs for a positioned input (a window needs none).
std::uint64_t StagingBytes(const Plan& plan, const Input& in) {
    // RLE rows of several 8-bit channels are unpacked into a row per channel first.
    const std::uint64_t channelRows =
        plan.header.rle && plan.mode == Mode::Byte && plan.header.channels > 1
            ? std::uint64_t{plan.header.width} * plan.header.channels
            : 0;
    if (in.window) {
        return channelRows;
    }
    const std::uint64_t perBand = plan.header.rle ? plan.maxPacked : plan.inRow;
    return perBand * plan.band * plan.header.channels + channelRows;
}

// The staging a pipe's decode allocates: its rows, once read, are decoded where they lie, as
// from memory.
std::uint64_t PipeStagingBytes(const Plan& plan) {
    static constexpr std::uint8_t Read = 0;
    Input rows;
    rows.window = &Read;
    return StagingBytes(plan, rows);
}

// The rows a pipe holds are read into memory, which then serves as the window: [from, to)
// at once when its size is known to be what the file holds, otherwise in growing steps up to
// the end of the input, failing once more than budget bytes would be needed.
SgiError ReadPipe(Input& in, std::uint64_t from, std::uint64_t to, bool exact, std::uint64_t budget,
                  const Plan& plan, const SgiDecodeOptions& options, std::uint64_t needed) {
    std::uint64_t capacity = exact ? to - from : std::min<std::uint64_t>(to - from, 1 << 16);
    std::uint64_t got = 0;
    for (;;) {
        SgiPixels grown(Allocate(capacity));
        if (!grown) {
            return Fail(SgiErrorCode::OutOfMemory, "out of memory for %s of input",
                        Bytes(capacity).text);
        }
        if (got) {
            std::memcpy(grown.get(), in.owned.get(), got);
        }
        in.owned = std::move(grown);
        const std::uint64_t n = ReadAt(in, from + got, capacity - got, in.owned.get() + got);
        got += n;
        if (in.readErrno) {
            return ReadError(in, "the rows");
        }
        if (got < capacity || from + got == to) {
            break;
        }
        capacity = std::min(to - from, 2 * capacity);
        if (budget && capacity > budget) {
            return CheckLimit(plan, needed + (to - from), options);
        }
    }
    in.window = in.owned.get();
    in.windowStart = from;
    in.windowSize = got;
    in.size = from + got;
    return {};
}

SgiError ReadWhole(Input& in) {
    in.owned.reset(AllocateWritten(in.size));
    if (!in.owned) {
        return Fail(SgiErrorCode::OutOfMemory, "out of memory for %s of input",
                    Bytes(in.size).text);
    }
    const std::uint64_t got = ReadAt(in, 0, in.size, in.owned.get());
    if (in.readErrno) {
        return ReadError(in, "the file");
    }
    in.window = in.owned.get();
    in.windowStart = 0;
    in.windowSize = in.size = got;
    return {};
}

SgiError DecodeVerbatim(Input& in, const Plan& plan, std::uint8_t* pixels) {
    const Header& h = plan.header;
    const std::uint64_t rowsEnd = HeaderSize + plan.inRow * h.height * h.channels;
    if (in.sequential) {
        if (SgiError e = ReadPipe(in, HeaderSize, rowsEnd, true, 0, plan, {}, 0)) {
            return e;
        }
    }
    if (in.size < rowsEnd) {
        return Truncated(plan, (in.size - HeaderSize) / plan.inRow, in.size);
    }
    SgiPixels staging;
    if (!in.window) {
        staging.reset(Allocate(StagingBytes(plan, in)));
        if (!staging) {
            return Fail(SgiErrorCode::OutOfMemory, "out of memory for %s of staging",
                        Bytes(StagingBytes(plan, in)).text);
        }
    }
    const InterleaveFn interleave = plan.mode == Mode::Byte ? InterleaverFor<Mode::Byte>(h.channels)
                                    : plan.mode == Mode::Word
                                        ? InterleaverFor<Mode::Word>(h.channels)
                                        : InterleaverFor<Mode::WordHigh>(h.channels);
    const bool topFirst = plan.info.rowOrder == SgiRowOrder::TopFirst;
    for (std::uint32_t y0 = 0; y0 < h.height; y0 += plan.band) {
        const std::uint32_t rows = std::min(plan.band, h.height - y0);
        const std::uint8_t* planes[4];
        for (std::uint32_t z = 0; z < h.channels; ++z) {
            const std::uint64_t at = HeaderSize + (std::uint64_t{z} * h.height + y0) * plan.inRow;
            if (in.window) {
                planes[z] = in.window + (at - in.windowStart);
                continue;
            }
            std::uint8_t* dst = staging.get() + std::uint64_t{z} * plan.band * plan.inRow;
            const std::uint64_t want = rows * plan.inRow;
            const std::uint64_t got = ReadAt(in, at, want, dst);
            if (got < want) {
                if (in.readErrno) {
                    return ReadError(in, "the rows");
                }
                return Truncated(plan, (at + got - HeaderSize) / plan.inRow, at + got);
            }
            planes[z] = dst;
        }
        for (std::uint32_t r = 0; r < rows; ++r) {
            const std::uint32_t y = y0 + r;
            const std::uint8_t* rowPlanes[4];
            for (std::uint32_t z = 0; z < h.channels; ++z) {
                rowPlanes[z] = planes[z] + r * plan.inRow;
            }
            const std::uint64_t outY = topFirst ? h.height - 1 - y : y;
            interleave(rowPlanes, pixels + outY * plan.outRow, h.width);
        }
    }
    return {};
}

// Reads the offset and length tables of the decoded channels, in host order.
SgiError ReadTables(Input& in, const Plan& plan, std::uint32_t* offsets, std::uint32_t* lengths) {
    const Header& h = plan.header;
    const std::uint64_t entries = std::uint64_t{h.height} * h.channels;
    const std::uint64_t lengthsAt = HeaderSize + std::uint64_t{4} * h.height * h.fileChannels;
    for (auto [table, at] : {std::pair{offsets, HeaderSize}, std::pair{lengths, lengthsAt}}) {
        auto* bytes = reinterpret_cast<std::uint8_t*>(table);
        const std::uint64_t got = ReadAt(in, at, 4 * entries, bytes);
        if (got < 4 * entries) {
            if (in.readErrno) {
                return ReadError(in, "the RLE tables");
            }
            return Fail(SgiErrorCode::Truncated,
                        "truncated: the RLE tables end at byte %llu of %llu", Ull(plan.tablesEnd),
                        Ull(at + got));
        }
        for (std::uint64_t i = 0; i < entries; ++i) {
            table[i] = Be32(bytes + 4 * i);
        }
    }
    return {};
}

SgiError CheckTables(const Plan& plan, std::uint64_t size, const std::uint32_t* offsets,
                     const std::uint32_t* lengths) {
    const std::uint64_t entries = std::uint64_t{plan.header.height} * plan.header.channels;
    for (std::uint64_t i = 0; i < entries; ++i) {
        const auto y = Ull(i % plan.header.height), z = Ull(i / plan.header.height);
        if (offsets[i] < plan.tablesEnd) {
            return Fail(
                SgiErrorCode::BadRleTable,
                "RLE row %llu of channel %llu starts at byte %u, inside the header and tables", y,
                z, offsets[i]);
        }
        if (std::uint64_t{offsets[i]} + lengths[i] > size) {
            return Fail(SgiErrorCode::BadRleTable,
                        "RLE row %llu of channel %llu points past the end of the file", y, z);
        }
    }
    return {};
}

SgiError BadRow(const Plan& plan, std::uint64_t index, UnpackResult result) {
    const auto y = Ull(index % plan.header.height), z = Ull(index / plan.header.height);
    switch (result.status) {
    case Unpack::Overrun:
        return Fail(SgiErrorCode::BadRleRow,
                    "RLE row %llu of channel %llu decodes to more than %u samples", y, z,
                    plan.header.width);
    case Unpack::Cut:
        return Fail(SgiErrorCode::BadRleRow, "RLE row %llu of channel %llu ends inside a packet", y,
                    z);
    default:
        return Fail(SgiErrorCode::BadRleRow,
                    "RLE row %llu of channel %llu decodes to %u of %u samples", y, z,
                    result.samples, plan.header.width);
    }
}

// The packed rows of one band, all channels: pointers into the window, or into staging read
// with one read per channel where its rows lie close together, else one read per row.
SgiError FetchBand(Input& in, const Plan& plan, const std::uint32_t* offsets,
                   const std::uint32_t* lengths, std::uint32_t y0, std::uint32_t rows,
                   std::uint8_t* staging, const std::uint8_t** packed) {
    const Header& h = plan.header;
    const std::uint64_t region = plan.maxPacked * plan.band;
    for (std::uint32_t z = 0; z < h.channels; ++z) {
        const std::uint64_t first = std::uint64_t{z} * h.height + y0;
        const std::uint8_t** slots = packed + std::uint64_t{z} * plan.band;
        if (in.window) {
            for (std::uint32_t r = 0; r < rows; ++r) {
                slots[r] = in.window + (offsets[first + r] - in.windowStart);
            }
            continue;
        }
        std::uint8_t* own = staging + z * region;
        std::uint64_t lo = Unknown, hi = 0;
        for (std::uint64_t i = first; i < first + rows; ++i) {
            lo = std::min<std::uint64_t>(lo, offsets[i]);
            hi = std::max<std::uint64_t>(
                hi, offsets[i] + std::min<std::uint64_t>(lengths[i], plan.maxPacked));
        }
        const bool span = hi - lo <= region;
        if (span && ReadAt(in, lo, hi - lo, own) < hi - lo) {
            return in.readErrno
                       ? ReadError(in, "the rows")
                       : Fail(SgiErrorCode::Truncated, "truncated: the file shrank while read");
        }
        for (std::uint32_t r = 0; r < rows; ++r) {
            const std::uint64_t i = first + r;
            const std::uint64_t length = std::min<std::uint64_t>(lengths[i], plan.maxPacked);
            if (span) {
                slots[r] = own + (offsets[i] - lo);
            } else if (ReadAt(in, offsets[i], length, own + r * plan.maxPacked) < length) {
                return in.readErrno
                           ? ReadError(in, "the rows")
                           : Fail(SgiErrorCode::Truncated, "truncated: the file shrank while read");
            } else {
                slots[r] = own + r * plan.maxPacked;
            }
        }
    }
    return {};
}

SgiError DecodeRle(Input& in, const Plan& plan, const std::uint32_t* offsets,
                   const std::uint32_t* lengths, std::uint8_t* pixels) {
    const Header& h = plan.header;
    SgiPixels staging(Allocate(StagingBytes(plan, in)));
    SgiPixels slots(Allocate(sizeof(const std::uint8_t*) * plan.band * h.channels));
    auto** packed = reinterpret_cast<const std::uint8_t**>(slots.get());
    if (!staging || !slots) {
        return Fail(SgiErrorCode::OutOfMemory, "out of memory for %s of staging",
                    Bytes(StagingBytes(plan, in)).text);
    }
    // 8-bit rows of several channels unpack contiguously, then interleave: faster than
    // unpacking each channel into every C-th byte.
    const bool contiguous = plan.mode == Mode::Byte && h.channels > 1;
    const UnpackFn unpack = contiguous                ? UnpackRow<Mode::Byte, 1>
                            : plan.mode == Mode::Byte ? UnpackerFor<Mode::Byte>(h.channels)
                            : plan.mode == Mode::Word ? UnpackerFor<Mode::Word>(h.channels)
                                                      : UnpackerFor<Mode::WordHigh>(h.channels);
    const InterleaveFn interleave = InterleaverFor<Mode::Byte>(h.channels);
    std::uint8_t* channelRows =
        staging.get() + (in.window ? 0 : plan.maxPacked * plan.band * h.channels);
    const std::uint32_t sampleSize = plan.info.sampleSize;
    const bool topFirst = plan.info.rowOrder == SgiRowOrder::TopFirst;
    for (std::uint32_t y0 = 0; y0 < h.height; y0 += plan.band) {
        const std::uint32_t rows = std::min(plan.band, h.height - y0);
        if (SgiError e = FetchBand(in, plan, offsets, lengths, y0, rows, staging.get(), packed)) {
            return e;
        }
        for (std::uint32_t r = 0; r < rows; ++r) {
            const std::uint64_t y = y0 + r;
            std::uint8_t* out = pixels + (topFirst ? h.height - 1 - y : y) * plan.outRow;
            const std::uint8_t* planes[4];
            for (std::uint32_t z = 0; z < h.channels; ++z) {
                const std::uint64_t i = std::uint64_t{z} * h.height + y;
                const std::uint64_t length = std::min<std::uint64_t>(lengths[i], plan.maxPacked);
                std::uint8_t* to = contiguous ? channelRows + std::uint64_t{z} * h.width
                                              : out + std::uint64_t{z} * sampleSize;
                const UnpackResult result =
                    unpack(packed[std::uint64_t{z} * plan.band + r], length, to, h.width);
                if (result.status != Unpack::Ok) {
                    return BadRow(plan, i, result);
                }
                planes[z] = to;
            }
            if (contiguous) {
                interleave(planes, out, h.width);
            }
        }
    }
    return {};
}

// Reads the RLE tables into tables (offsets, then lengths) and checks them against the input's
// size; a pipe's rows are read first (with a decode), since only its end tells that size.
SgiError LoadTables(Input& in, const Plan& plan, const SgiDecodeOptions& options,
                    std::uint64_t needed, bool decode, SgiPixels& tables) {
    const std::uint64_t entries = std::uint64_t{plan.header.height} * plan.header.channels;
    tables.reset(Allocate(8 * entries));
    if (!tables) {
        return Fail(SgiErrorCode::OutOfMemory, "out of memory for %s of RLE tables",
                    Bytes(8 * entries).text);
    }
    auto* offsets = reinterpret_cast<std::uint32_t*>(tables.get());
    std::uint32_t* lengths = offsets + entries;
    if (SgiError e = ReadTables(in, plan, offsets, lengths)) {
        return e;
    }
    if (in.sequential) {
        std::uint64_t end = plan.tablesEnd;
        for (std::uint64_t i = 0; i < entries; ++i) {
            if (offsets[i] >= plan.tablesEnd) {
                end = std::max<std::uint64_t>(end, std::uint64_t{offsets[i]} + lengths[i]);
            }
        }
        if (end == plan.tablesEnd) {
            in.size = end;
        }
        if (!decode) {
            return {};
        }
        const std::uint64_t budget = options.limit == 0       ? 0
                                     : options.limit > needed ? options.limit - needed
                                                              : 1;
        if (end > plan.tablesEnd) {
            if (SgiError e =
                    ReadPipe(in, plan.tablesEnd, end, false, budget, plan, options, needed)) {
                return e;
            }
        }
    }
    return CheckTables(plan, in.size, offsets, lengths);
}

// Header, checks and limit; then, with a destination, the pixels. own: the decode allocates
// the pixel buffer (and counts it against the limit).
SgiDecoded Run(const SgiSource& source, const SgiDecodeOptions& options, std::uint8_t* buffer,
               std::size_t capacity, bool own, bool decode) {
    SgiDecoded result;
    Input in;
    if ((result.error = OpenInput(source, in))) {
        return result;
    }
    std::uint8_t header[HeaderSize];
    const std::uint64_t got = ReadAt(in, 0, HeaderSize, header);
    if (in.readErrno) {
        result.error = ReadError(in, "the header");
        return result;
    }
    Header h;
    if ((result.error = ParseHeader(header, got, h))) {
        return result;
    }
    const Plan plan = MakePlan(h, options);
    result.info = plan.info;
    if ((result.error = CheckPixels(h, options))) {
        return result;
    }
    if (in.size != Unknown && h.rle && in.size < plan.tablesEnd) {
        result.error =
            Fail(SgiErrorCode::Truncated, "truncated: the RLE tables end at byte %llu of %llu",
                 Ull(plan.tablesEnd), Ull(in.size));
        return result;
    }
    const std::uint64_t tableBytes = h.rle ? std::uint64_t{8} * h.height * h.channels : 0;
    const std::uint64_t pixelBytes = own && decode ? plan.info.ByteSize() : 0;
    std::uint64_t pipeBytes = 0;
    if (in.sequential && !h.rle) {
        pipeBytes = plan.inRow * h.height * h.channels;
    }
    const std::uint64_t staging = in.sequential ? PipeStagingBytes(plan) : StagingBytes(plan, in);
    const std::uint64_t needed = pixelBytes + tableBytes + (decode ? staging + pipeBytes : 0);
    if ((result.error = CheckLimit(plan, needed, options))) {
        return result;
    }
    // A file no larger than the staging its reads would need is read whole, in one read, into
    // a block no larger than that staging.
    if (decode && !in.window && !in.sequential && in.size <= StagingBytes(plan, in) &&
        (result.error = ReadWhole(in))) {
        return result;
    }
    SgiPixels tables;
    if (h.rle && (result.error = LoadTables(in, plan, options, needed, decode, tables))) {
        return result;
    }
    const auto* offsets = reinterpret_cast<const std::uint32_t*>(tables.get());
    const std::uint32_t* lengths = offsets ? offsets + tableBytes / 8 : nullptr;
    if (!decode) {
        return result;
    }
    if (!own && capacity < plan.info.ByteSize()) {
        result.error =
            Fail(SgiErrorCode::BufferTooSmall, "a buffer of %s is too small for the image's %s",
                 Bytes(capacity).text, Bytes(plan.info.ByteSize()).text);
        return result;
    }
    SgiPixels pixels;
    if (own) {
        pixels.reset(AllocateWritten(pixelBytes));
        if (!pixels) {
            result.error = Fail(SgiErrorCode::OutOfMemory, "out of memory for %s of pixels",
                                Bytes(pixelBytes).text);
            return result;
        }
        buffer = pixels.get();
    }
    result.error =
        h.rle ? DecodeRle(in, plan, offsets, lengths, buffer) : DecodeVerbatim(in, plan, buffer);
    if (!result.error) {
        result.pixels = std::move(pixels);
    }
    return result;
}

} // namespace

// ---- Public functions: decoding ---------------------------------------------

SgiDecoded SgiReadInfo(const SgiSource& source, const SgiDecodeOptions& options) noexcept {
    return Run(source, options, nullptr, 0, false, false);
}

SgiDecoded SgiDecode(const SgiSource& source, const SgiDecodeOptions& options) noexcept {
    return Run(source, options, nullptr, 0, true, true);
}

SgiDecoded SgiDecodeInto(const SgiSource& source, void* buffer, std::size_t capacity,
                         const SgiDecodeOptions& options) noexcept {
    if (!buffer) {
        capacity = 0;
    }
    return Run(source, options, static_cast<std::uint8_t*>(buffer), capacity, false, true);
}

std::uint32_t SgiHeaderPixmax(const void* header, std::size_t size) noexcept {
    const auto* h = static_cast<const std::uint8_t*>(header);
    return h && size >= 20 && Be16(h) == Magic ? Be32(h + 16) : 0;
}

// ---- Internal helpers: encoding ---------------------------------------------

namespace {

// Where encoded bytes go: a memory block of known size, or a stream.
struct Sink {
    std::uint8_t* memory = nullptr;
    std::uint64_t at = 0;
    std::FILE* stream = nullptr;
    int error = 0;

    void Write(const std::uint8_t* bytes, std::uint64_t n) {
        if (error) {
            return;
        }
        if (memory) {
            std::memcpy(memory + at, bytes, n);
        } else if (std::fwrite(bytes, 1, n, stream) != n) {
            error = errno ? errno : EIO;
        }
        at += n;
    }
};

// The image's shape and the file's, checked.
struct EncodePlan {
    SgiImageView image;
    std::uint32_t fileBpc = 1;
    bool rle = false;
    std::uint64_t inRow = 0;   // bytes of one interleaved image row
    std::uint64_t fileRow = 0; // bytes of one verbatim file row of one channel
};

SgiError CheckImage(const SgiImageView& image, const SgiEncodeOptions& options, EncodePlan& plan) {
    const std::uint32_t fileBpc =
        options.fileSampleSize ? options.fileSampleSize : image.sampleSize;
    if (!image.pixels || image.width < 1 || image.width > 65535 || image.height < 1 ||
        image.height > 65535 || image.channels < 1 || image.channels > 4 ||
        (image.sampleSize != 1 && image.sampleSize != 2) || (fileBpc != 1 && fileBpc != 2)) {
        return Fail(SgiErrorCode::BadImage,
                    "cannot encode an image of %u x %u x %u with %u-byte samples as %u-byte ones%s",
                    image.width, image.height, image.channels, image.sampleSize, fileBpc,
                    image.pixels ? "" : " (no pixels)");
    }
    plan.image = image;
    plan.fileBpc = fileBpc;
    plan.rle = options.rle;
    plan.inRow = std::uint64_t{image.width} * image.channels * image.sampleSize;
    plan.fileRow = std::uint64_t{image.width} * fileBpc;
    return {};
}

// File row y (bottom first) of channel z as big-endian samples of the file's size.
void GatherRow(const EncodePlan& plan, std::uint32_t y, std::uint32_t z, std::uint8_t* out) {
    const SgiImageView& im = plan.image;
    const std::uint32_t row = im.rowOrder == SgiRowOrder::TopFirst ? im.height - 1 - y : y;
    const auto* in = static_cast<const std::uint8_t*>(im.pixels) + row * plan.inRow;
    const std::uint32_t step = im.channels * im.sampleSize;
    in += z * im.sampleSize;
    for (std::uint32_t x = 0; x < im.width; ++x, in += step) {
        std::uint16_t v;
        if (im.sampleSize == 2) {
            std::memcpy(&v, in, 2);
        } else {
            v = *in;
        }
        if (plan.fileBpc == 1) {
            out[x] = static_cast<std::uint8_t>(im.sampleSize == 2 ? v >> 8 : v);
        } else {
            PutBe16(out + 2 * x, static_cast<std::uint16_t>(im.sampleSize == 1 ? v * 257 : v));
        }
    }
}

// Packs a row of samples (big-endian units of bpc bytes): runs of three or more equal samples
// as run packets, the rest as literal packets, at most 127 samples each, then the end marker.
// Gives the packed size; out holds at least (width + width / 127 + 2) * bpc bytes.
std::uint64_t PackRow(const std::uint8_t* row, std::uint32_t width, std::uint32_t bpc,
                      std::uint8_t* out) {
    auto same = [&](std::uint32_t a, std::uint32_t b) {
        return std::memcmp(row + a * bpc, row + b * bpc, bpc) == 0;
    };
    auto control = [&](std::uint64_t at, unsigned value) {
        if (bpc == 2) {
            out[at] = 0;
        }
        out[at + bpc - 1] = static_cast<std::uint8_t>(value);
    };
    std::uint64_t at = 0;
    std::uint32_t x = 0;
    while (x < width) {
        std::uint32_t run = 1;
        while (x + run < width && run < 127 && same(x, x + run)) {
            ++run;
        }
        if (run >= 3) {
            control(at, run);
            std::memcpy(out + at + bpc, row + x * bpc, bpc);
            at += 2 * bpc;
            x += run;
            continue;
        }
        // A literal stretch up to the next run of three.
        std::uint32_t n = 0;
        while (x + n < width && n < 127 &&
               !(x + n + 2 < width && same(x + n, x + n + 1) && same(x + n, x + n + 2))) {
            ++n;
        }
        control(at, 0x80 | n);
        std::memcpy(out + at + bpc, row + x * bpc, std::size_t{n} * bpc);
        at += (std::uint64_t{n} + 1) * bpc;
        x += n;
    }
    control(at, 0);
    return at + bpc;
}

void WriteHeader(const EncodePlan& plan, const SgiEncodeOptions& options, Sink& sink) {
    std::uint8_t h[HeaderSize] = {};
    const SgiImageView& im = plan.image;
    PutBe16(h, Magic);
    h[2] = plan.rle ? 1 : 0;
    h[3] = static_cast<std::uint8_t>(plan.fileBpc);
    PutBe16(h + 4, im.channels > 1 ? 3 : im.height > 1 ? 2 : 1);
    PutBe16(h + 6, static_cast<std::uint16_t>(im.width));
    PutBe16(h + 8, static_cast<std::uint16_t>(im.height));
    PutBe16(h + 10, static_cast<std::uint16_t>(im.channels));
    PutBe32(h + 16, plan.fileBpc == 2 ? 65535 : 255); // PIXMIN 0, PIXMAX
    if (options.name) {
        std::memcpy(h + 24, options.name, std::min<std::size_t>(std::strlen(options.name), 79));
    }
    sink.Write(h, HeaderSize);
}

// Encodes into sink; lengths (height * channels entries) holds the packed sizes when RLE,
// worked out first so that the tables can precede the rows.
SgiError Emit(const EncodePlan& plan, const SgiEncodeOptions& options, Sink& sink,
              const std::uint32_t* lengths, std::uint8_t* row, std::uint8_t* packed) {
    const SgiImageView& im = plan.image;
    WriteHeader(plan, options, sink);
    if (plan.rle) {
        const std::uint64_t entries = std::uint64_t{im.height} * im.channels;
        std::uint64_t offset = HeaderSize + 8 * entries;
        std::uint8_t entry[4];
        for (std::uint64_t i = 0; i < entries; ++i) {
            PutBe32(entry, static_cast<std::uint32_t>(offset));
            sink.Write(entry, 4);
            offset += lengths[i];
        }
        for (std::uint64_t i = 0; i < entries; ++i) {
            PutBe32(entry, lengths[i]);
            sink.Write(entry, 4);
        }
    }
    for (std::uint32_t z = 0; z < im.channels; ++z) {
        for (std::uint32_t y = 0; y < im.height; ++y) {
            GatherRow(plan, y, z, row);
            if (plan.rle) {
                sink.Write(packed, PackRow(row, im.width, plan.fileBpc, packed));
            } else {
                sink.Write(row, plan.fileRow);
            }
        }
    }
    if (sink.error) {
        return Fail(SgiErrorCode::WriteFailed, "write error: %s", std::strerror(sink.error));
    }
    return {};
}

// Scratch rows and, for RLE, the packed sizes of every row and the file's size.
struct Scratch {
    SgiPixels row, packed, lengths;
    std::uint64_t fileSize = 0;
};

SgiError Prepare(const EncodePlan& plan, Scratch& s) {
    const SgiImageView& im = plan.image;
    const std::uint64_t entries = std::uint64_t{im.height} * im.channels;
    const std::uint64_t packedMax = (std::uint64_t{im.width} + im.width / 127 + 2) * plan.fileBpc;
    s.row.reset(Allocate(plan.fileRow));
    s.packed.reset(Allocate(packedMax));
    s.lengths.reset(Allocate(4 * entries));
    if (!s.row || !s.packed || !s.lengths) {
        return Fail(SgiErrorCode::OutOfMemory, "out of memory for the encoder's rows");
    }
    s.fileSize = HeaderSize + plan.fileRow * entries;
    if (!plan.rle) {
        return {};
    }
    auto* lengths = reinterpret_cast<std::uint32_t*>(s.lengths.get());
    std::uint64_t offset = HeaderSize + 8 * entries;
    for (std::uint32_t z = 0; z < im.channels; ++z) {
        for (std::uint32_t y = 0; y < im.height; ++y) {
            if (offset > UINT32_MAX) {
                return Fail(SgiErrorCode::TooLargeForRle,
                            "RLE row %u of channel %u would start at byte %llu, beyond the 4 GiB "
                            "that the file's offsets reach",
                            y, z, Ull(offset));
            }
            GatherRow(plan, y, z, s.row.get());
            const std::uint64_t n = PackRow(s.row.get(), im.width, plan.fileBpc, s.packed.get());
            lengths[std::uint64_t{z} * im.height + y] = static_cast<std::uint32_t>(n);
            offset += n;
        }
    }
    s.fileSize = offset;
    return {};
}

} // namespace

// ---- Public functions: encoding ---------------------------------------------

SgiEncoded SgiEncode(const SgiImageView& image, const SgiEncodeOptions& options) noexcept {
    SgiEncoded result;
    EncodePlan plan;
    Scratch scratch;
    if ((result.error = CheckImage(image, options, plan)) ||
        (result.error = Prepare(plan, scratch))) {
        return result;
    }
    SgiPixels bytes(Allocate(scratch.fileSize));
    if (!bytes) {
        result.error = Fail(SgiErrorCode::OutOfMemory, "out of memory for %s of encoded file",
                            Bytes(scratch.fileSize).text);
        return result;
    }
    Sink sink;
    sink.memory = bytes.get();
    result.error =
        Emit(plan, options, sink, reinterpret_cast<std::uint32_t*>(scratch.lengths.get()),
             scratch.row.get(), scratch.packed.get());
    if (!result.error) {
        result.bytes = std::move(bytes);
        result.size = static_cast<std::size_t>(scratch.fileSize);
    }
    return result;
}

SgiError SgiWriteStream(std::FILE* stream, const SgiImageView& image,
                        const SgiEncodeOptions& options) noexcept {
    EncodePlan plan;
    Scratch scratch;
    if (!stream) {
        return Fail(SgiErrorCode::WriteFailed, "no stream given");
    }
    if (SgiError e = CheckImage(image, options, plan)) {
        return e;
    }
    if (SgiError e = Prepare(plan, scratch)) {
        return e;
    }
    Sink sink;
    sink.stream = stream;
    if (SgiError e =
            Emit(plan, options, sink, reinterpret_cast<std::uint32_t*>(scratch.lengths.get()),
                 scratch.row.get(), scratch.packed.get())) {
        return e;
    }
    if (std::fflush(stream) != 0) {
        return Fail(SgiErrorCode::WriteFailed, "write error: %s", std::strerror(errno));
    }
    return {};
}

SgiError SgiWriteFile(const char* path, const SgiImageView& image,
                      const SgiEncodeOptions& options) noexcept {
    EncodePlan plan;
    Scratch scratch;
    if (!path) {
        return Fail(SgiErrorCode::WriteFailed, "no path given");
    }
    if (SgiError e = CheckImage(image, options, plan)) {
        return e;
    }
    if (SgiError e = Prepare(plan, scratch)) {
        return e;
    }
    SgiError error;
    try {
        const FileReplaceResult result = ReplaceFile(path, [&](std::FILE* stream) {
            Sink sink;
            sink.stream = stream;
            error =
                Emit(plan, options, sink, reinterpret_cast<std::uint32_t*>(scratch.lengths.get()),
                     scratch.row.get(), scratch.packed.get());
            errno = sink.error;
            return !error;
        });
        if (!result && !error) {
            error = Fail(SgiErrorCode::WriteFailed, "%s: %s while %s", path, result.reason,
                         result.step);
        }
    } catch (...) { // the temporary file's name could not be made
        error = Fail(SgiErrorCode::OutOfMemory, "%s: out of memory", path);
    }
    return error;
}

} // namespace glintwork
