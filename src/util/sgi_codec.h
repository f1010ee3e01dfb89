// SPDX-License-Identifier: MIT
// A strict SGI image decoder and encoder for programs that read files they did not make.
//
// The decoder checks the header (magic 474, storage 0 or 1, 1 or 2 bytes per sample, sizes
// above 0, a normal colour map, dimension 1, 2 or 3) and every RLE table entry against the
// size of the input before it decodes anything, and decodes verbatim and RLE images of 1 to 4
// channels (of more, the first four). It reads from a path, an open FILE* or file descriptor
// (pipes too) or bytes in memory, into a buffer of its own or one the caller gives. Rows come
// top first unless asked for in file order (an SGI file stores the bottom row first). Samples
// are 8-bit, or 16-bit in host byte order for files of 2 bytes per sample (or their high byte
// on request).
//
// Nothing here writes to standard output or error, throws or ends the process: every failure
// is an SgiError value whose text names the cause. The functions keep no state of their own:
// several threads may decode and encode at once, each with its own sources and buffers.
//
// Two limits bound a decode, both checked from the header before any large allocation:
//   - the pixel limit (SgiDecodeOptions::maxPixels) decides which images a program takes at
//     all. By default it is the ImageLimits of sgi_image.h in force (8192 x 8192 pixels unless
//     the program calls SetImageLimits): the same limit, read from the same place, as the
//     loaders of readtex.h apply, so that one setting governs every decoder of the library;
//   - the byte limit (SgiDecodeOptions::limit, this decoder's own) bounds what one decode
//     allocates: the pixels at their sample size and channel count, the RLE tables, staging for
//     file reads and a pipe's bytes, which a pixel count alone cannot tell.
//
// The older reader of sgi_image.h (RawImageReadAll and the loaders of readtex.h) reads every
// header value as it stands but for the same pixel limit, reports on standard error and gives
// 8-bit RGB or RGBA: it is the one for the demo's own texture and for code written against its
// rules.
#ifndef GLINTWORK_UTIL_SGI_CODEC_H
#define GLINTWORK_UTIL_SGI_CODEC_H

#include "util/export.h" // GLINTWORK_SGIIMAGE_API

#include <cstddef> // std::size_t
#include <cstdint> // std::uint8_t, std::uint16_t, std::uint32_t, std::uint64_t
#include <cstdio>  // std::FILE
#include <memory>  // std::unique_ptr

namespace glintwork {

// ---- Types ------------------------------------------------------------------

// The default of SgiDecodeOptions::limit: 1 GiB, four times what an 8192 x 8192 8-bit RGBA
// image takes (twice at 16 bits), with room to spare for its tables and staging.
inline constexpr std::uint64_t SgiDefaultLimit = std::uint64_t{1} << 30;

// The default of SgiDecodeOptions::maxPixels: the ImageLimits in force when a decode starts.
inline constexpr std::uint64_t SgiImageLimitsInForce = ~std::uint64_t{0};

enum class SgiRowOrder : std::uint8_t {
    TopFirst,  // row 0 of the result is the top of the picture (image libraries, Netpbm)
    FileOrder, // row 0 is the file's first row, the bottom of the picture
};

enum class SgiErrorCode : std::uint8_t {
    None,
    OpenFailed,     // the path could not be opened
    ReadFailed,     // the input gave an error other than its end
    NotSgi,         // magic number other than 474
    BadStorage,     // storage byte other than 0 (verbatim) and 1 (RLE)
    BadSampleSize,  // bytes per sample other than 1 and 2
    BadDimension,   // dimension other than 1, 2 and 3
    BadSize,        // a size that the dimension uses is 0
    BadColormap,    // colour map other than 0 (normal)
    Truncated,      // the header, a table or a row ends past the end of the input
    BadRleTable,    // an RLE table entry outside the file's rows
    BadRleRow,      // a packed row that does not decode to exactly one row
    OverLimit,      // the decode would allocate more than the limit
    OutOfMemory,    // an allocation within the limit failed
    BufferTooSmall, // the caller's buffer cannot hold the image
    BadImage,       // encoder: sizes, channels or sample size out of range
    TooLargeForRle, // encoder: a packed row would start beyond the 32-bit offsets' reach
    WriteFailed,    // encoder: the output gave an error
};

// What went wrong, as a code and a sentence naming the cause; code None on success.
struct SgiError {
    SgiErrorCode code = SgiErrorCode::None;
    char text[200] = {};

    explicit operator bool() const { return code != SgiErrorCode::None; }
};

// The shape of a decoded image. Pixels are interleaved (channel 0, 1, ... of a pixel side by
// side), rows of width * channels * sampleSize bytes without padding, one after another.
struct SgiImageInfo {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t channels = 0;     // as decoded: 1 to 4
    std::uint32_t fileChannels = 0; // as the file has them; more than channels when cut to 4
    std::uint32_t sampleSize = 0;   // bytes per sample in the result: 1, or 2 in host order
    std::uint32_t fileSampleSize = 0;
    bool rle = false;
    SgiRowOrder rowOrder = SgiRowOrder::TopFirst;

    // width * height * channels * sampleSize, the bytes the pixels take.
    std::uint64_t ByteSize() const { return std::uint64_t{width} * height * channels * sampleSize; }
    bool ChannelsDropped() const { return fileChannels > channels; }
};

struct SgiDecodeOptions {
    // Most bytes one decode may allocate (0: no limit), counted before allocating.
    std::uint64_t limit = SgiDefaultLimit;
    // Most pixels (width x height) an image may have (0: no limit).
    std::uint64_t maxPixels = SgiImageLimitsInForce;
    SgiRowOrder rowOrder = SgiRowOrder::TopFirst;
    // For 2-byte files, 8-bit samples: the high byte of each 16-bit sample.
    bool eightBit = false;
};

// Frees pixel memory that the decoder allocated.
struct GLINTWORK_SGIIMAGE_API SgiPixelsFree {
    void operator()(std::uint8_t* pixels) const noexcept;
};
using SgiPixels = std::unique_ptr<std::uint8_t[], SgiPixelsFree>;

// A decoded image, or the reason there is none (pixels null, error set).
struct SgiDecoded {
    SgiImageInfo info;
    SgiPixels pixels;
    SgiError error;
};

// Where the bytes come from. A file descriptor or FILE* is read from its current position;
// a seekable one is read with positioned reads (its position afterwards is unspecified), any
// other (a pipe, a terminal) is read through to the end of the image and no further than the
// image's last byte. The source does not own what it names.
//
// With a descriptor or stream, data and size may hold the image's first bytes that the caller
// has already read from it (to tell the format, say): the image is those bytes, then the
// descriptor's or stream's from its current position, which are not read again. A path takes
// no prefix and ignores data and size. On Windows a path is UTF-8, and a caller's descriptor
// or stream must be in binary mode (text mode's translation would change the bytes).
struct SgiSource {
    enum class Kind : std::uint8_t { Path, Stream, Descriptor, Memory } kind = Kind::Memory;
    const char* path = nullptr;
    std::FILE* stream = nullptr;
    int fd = -1;
    const void* data = nullptr; // Memory: the file; Stream, Descriptor: its first bytes
    std::size_t size = 0;
};

inline SgiSource SgiFromPath(const char* path) {
    SgiSource source;
    source.kind = SgiSource::Kind::Path;
    source.path = path;
    return source;
}
inline SgiSource SgiFromStream(std::FILE* stream, const void* prefix = nullptr,
                               std::size_t prefixSize = 0) {
    SgiSource source;
    source.kind = SgiSource::Kind::Stream;
    source.stream = stream;
    source.data = prefix;
    source.size = prefixSize;
    return source;
}
inline SgiSource SgiFromDescriptor(int fd, const void* prefix = nullptr,
                                   std::size_t prefixSize = 0) {
    SgiSource source;
    source.kind = SgiSource::Kind::Descriptor;
    source.fd = fd;
    source.data = prefix;
    source.size = prefixSize;
    return source;
}
inline SgiSource SgiFromMemory(const void* data, std::size_t size) {
    SgiSource source;
    source.data = data;
    source.size = size;
    return source;
}

// An image for the encoder: interleaved pixels laid out as SgiImageInfo says (16-bit samples
// in host order), rows in rowOrder.
struct SgiImageView {
    const void* pixels = nullptr;
    std::uint32_t width = 0;    // 1 to 65535
    std::uint32_t height = 0;   // 1 to 65535
    std::uint32_t channels = 0; // 1 to 4
    std::uint32_t sampleSize = 1;
    SgiRowOrder rowOrder = SgiRowOrder::TopFirst;
};

struct SgiEncodeOptions {
    bool rle = false;
    // Bytes per sample in the file, 1 or 2; 0: the image's own. 8-bit samples become 16-bit
    // ones as v * 257, 16-bit ones 8-bit as their high byte.
    std::uint32_t fileSampleSize = 0;
    const char* name = nullptr; // the header's image name, up to 79 bytes; none: empty
};

// The bytes of an encoded file.
struct SgiEncoded {
    SgiPixels bytes;
    std::size_t size = 0;
    SgiError error;
};

// ---- Public functions -------------------------------------------------------

// Reads and checks the header (and for RLE files the tables) and gives the shape a decode
// with these options would have; pixels stay null. A pipe's bytes are consumed.
GLINTWORK_SGIIMAGE_API SgiDecoded SgiReadInfo(const SgiSource& source,
                                              const SgiDecodeOptions& options = {}) noexcept;

// Decodes the whole image into pixels of its own (freed with the result).
GLINTWORK_SGIIMAGE_API SgiDecoded SgiDecode(const SgiSource& source,
                                            const SgiDecodeOptions& options = {}) noexcept;

// Decodes into the caller's buffer of capacity bytes (of any alignment), allocating
// only what the input needs (RLE tables, staging for file reads): a program decoding many
// images allocates nothing for their pixels. A buffer smaller than info.ByteSize() gives
// BufferTooSmall with info filled in, before any pixel is written.
GLINTWORK_SGIIMAGE_API SgiDecoded SgiDecodeInto(const SgiSource& source, void* buffer,
                                                std::size_t capacity,
                                                const SgiDecodeOptions& options = {}) noexcept;

// The PIXMAX field of an SGI header (bytes 16 to 19), from the first size bytes of a file; 0
// when they are fewer than 20 or do not start with the magic number 474. The decoders ignore
// it, as other readers do, and give samples as the file stores them; a writer may store
// samples of a smaller range with their maximum there (Netpbm's pnmtosgi does, for maxval 15
// or 1000), which a program that honours it reads here. The encoder writes 255 or 65535.
GLINTWORK_SGIIMAGE_API std::uint32_t SgiHeaderPixmax(const void* header, std::size_t size) noexcept;

// Encodes image into memory.
GLINTWORK_SGIIMAGE_API SgiEncoded SgiEncode(const SgiImageView& image,
                                            const SgiEncodeOptions& options = {}) noexcept;

// Encodes image to an open stream, from its current position; the stream is flushed.
GLINTWORK_SGIIMAGE_API SgiError SgiWriteStream(std::FILE* stream, const SgiImageView& image,
                                               const SgiEncodeOptions& options = {}) noexcept;

// Encodes image to path (UTF-8 on Windows). A regular file (or a new path) is written to a
// temporary file beside it and renamed into place, so that a failure leaves an existing file
// whole and no new one; on Windows a read-only target, or one another program holds open
// without sharing it, is such a failure, with the system's message. A device or a FIFO (NUL or
// CON on Windows) is written in place and never removed. An image the encoder refuses touches
// nothing.
GLINTWORK_SGIIMAGE_API SgiError SgiWriteFile(const char* path, const SgiImageView& image,
                                             const SgiEncodeOptions& options = {}) noexcept;

} // namespace glintwork

#endif // GLINTWORK_UTIL_SGI_CODEC_H
