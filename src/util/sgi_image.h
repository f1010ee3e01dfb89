// SPDX-License-Identifier: MIT
// SGI image files without OpenGL: a row reader (verbatim and run-length
// encoded, one byte per sample) and a whole-image decode into interleaved
// RGB/RGBA bytes. No GL header is included, so this can follow <GL/gl.h> or
// any other GL loader's header. Failures write a message to standard error
// and give null/false; nothing here ends the process. File names are UTF-8 on
// Windows. The GL loaders built on it are in readtex.h.
#ifndef GLINTWORK_UTIL_SGI_IMAGE_H
#define GLINTWORK_UTIL_SGI_IMAGE_H

#include <algorithm> // std::max
#include <cstddef>   // std::size_t
#include <cstdint>   // std::uint8_t, std::uint16_t, std::uint32_t, std::uint64_t, std::int32_t
#include <cstdio>    // std::FILE
#include <cstdlib>   // std::malloc, std::calloc
#include <limits>    // std::numeric_limits
#include <memory>    // std::unique_ptr

#include "util/export.h" // GLINTWORK_SGIIMAGE_API

// Everything here is in namespace glintwork, so that it cannot clash with the
// names of a program's other libraries.
namespace glintwork {

// ---- Types ------------------------------------------------------------------

// Releases memory that the image library obtained from the C allocator.
struct GLINTWORK_SGIIMAGE_API ImageBufferFree {
    void operator()(void* block) const noexcept;
};

// A buffer that the image library allocated and hands over; freed with free().
template <class T> using ImageBuffer = std::unique_ptr<T[], ImageBufferFree>;

// Closes the file a reader holds.
struct GLINTWORK_SGIIMAGE_API ImageFileClose {
    void operator()(std::FILE* stream) const noexcept;
};

// The state of one SGI file being read: header fields in host order, the open
// file, the reused row buffers and, for RLE files, the row tables.
struct RawImageReader {
    std::uint8_t storage = 0; // 1: run-length encoded; anything else: verbatim
    std::uint16_t sizeX = 0;  // pixels per row
    std::uint16_t sizeY = 0;  // rows per channel
    std::uint16_t channels = 0;
    std::unique_ptr<std::FILE, ImageFileClose> stream;
    // Each row buffer holds 256 * sizeX bytes; alphaRow only when channels >= 4.
    // The channel rows start zero-filled and keep their bytes from row to row.
    ImageBuffer<std::uint8_t> packedRow;
    ImageBuffer<std::uint8_t> redRow;
    ImageBuffer<std::uint8_t> greenRow;
    ImageBuffer<std::uint8_t> blueRow;
    ImageBuffer<std::uint8_t> alphaRow;
    // File position and packed length of row y of channel z at index
    // y + z * sizeY; sizeY * channels entries each, only when storage is 1.
    ImageBuffer<std::uint32_t> rowOffset;
    ImageBuffer<std::uint32_t> rowSize;
    // Size of the file in bytes, taken at open (UINT64_MAX when the stream
    // cannot tell): RLE tables that cannot fit in it are never allocated.
    std::uint64_t fileSize = 0;
};

// A whole image in memory. pixels holds (4 * width + 4) * (height + 1) bytes;
// the image fills its start, row 0 first, 3 bytes per pixel (R, G, B) for up
// to three channels (those the file lacks are 0) and 4 (R, G, B, A) for four
// or more (those beyond the fourth are not read). The rest of the buffer is
// not written.
struct DecodedImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t componentCount = 0; // the file's channel count, unchanged
    ImageBuffer<std::uint8_t> pixels;
};

// Limits on the images that RawImageReadAll, the loaders of readtex.h (and
// other decoders built on this library) take, checked from the header before
// any pixel is read, so that a small file cannot make them allocate
// gigabytes. Process-wide: read with GetImageLimits, changed with
// SetImageLimits.
struct ImageLimits {
    // The most pixels (width x height) an image may have; 0 lifts the limit.
    std::uint64_t maxPixels;
};

// The default pixel limit, 8192 x 8192 (64 Mi pixels): a 256 MiB RGBA decode,
// at or beyond the largest texture side of common GL implementations.
constexpr std::uint64_t DefaultMaxImagePixels = std::uint64_t{8192} * 8192;

// ---- Public functions -------------------------------------------------------

// The limits in force; {DefaultMaxImagePixels} until a program changes them.
GLINTWORK_SGIIMAGE_API ImageLimits GetImageLimits();

// Puts limits in force for the loads that start after it (from any thread)
// and gives the ones it replaced.
GLINTWORK_SGIIMAGE_API ImageLimits SetImageLimits(const ImageLimits& limits);

// Whether an image of width x height pixels is within limits.
GLINTWORK_SGIIMAGE_API bool WithinImageLimits(std::uint64_t width, std::uint64_t height,
                                              const ImageLimits& limits);

// A C-allocator block of count elements of T (zero-filled when zeroed) that an
// ImageBuffer frees, or null when the allocation fails or count does not fit
// in memory at all. A zero count still gives a distinct, non-null block.
template <class T> ImageBuffer<T> AllocateImageBuffer(std::uint64_t count, bool zeroed = false) {
    if (count > std::numeric_limits<std::size_t>::max() / sizeof(T)) {
        return nullptr;
    }
    const std::size_t bytes = std::max<std::size_t>(static_cast<std::size_t>(count) * sizeof(T), 1);
    void* block = zeroed ? std::calloc(bytes, 1) : std::malloc(bytes);
    return ImageBuffer<T>(static_cast<T*>(block));
}

// Opens fileName (or, when nothing at fileName opens, the part after its last
// '/' in the working directory), reads the header and, for RLE files, the row
// tables, and allocates the row buffers. Gives null after writing what went
// wrong (the perror line of fileName when neither name opens). Only a regular
// file opens: anything else at fileName (a directory, a FIFO, a device) is
// found but not opened, and gives null without a message and without the
// fallback; one at the base name alone is no fallback either.
GLINTWORK_SGIIMAGE_API std::unique_ptr<RawImageReader> RawImageOpen(const char* fileName);

// Reads row y of channel z into buffer, which holds at least 256 * sizeX
// bytes; the first sizeX bytes are the row. A run-length encoded row that
// decodes to fewer bytes leaves the rest of the buffer as it was. Gives false,
// without a message, on a short read, on a row or channel outside the image,
// and on a packed row longer than 256 * sizeX, decoding to more than that, or
// lacking its end marker; the buffer may then be partly written.
GLINTWORK_SGIIMAGE_API bool RawImageGetRow(RawImageReader& raw, std::uint8_t* buffer, int y, int z);

// Closes the file and frees the reader with everything it holds.
GLINTWORK_SGIIMAGE_API void RawImageRelease(std::unique_ptr<RawImageReader> raw);

// Reads the whole file into a DecodedImage, or gives null after writing what
// went wrong ("File not found\n" after every failure to open, nothing of its
// own for a failed row). An image of one channel or more is given; the
// loaders of readtex.h take three or four. A file of no channels has no row
// to read and gives none, silently as a failed row, before the pixel buffer
// is allocated. So does one of more pixels than the ImageLimits in force
// allow, with the line "Error in RawImageReadAll FILE: WxH image exceeds the
// limit of N pixels\n", once the header is read and before anything else is
// allocated (row buffers, tables, pixels). No other header value is examined.
// An image of no rows or no channels gets no row buffers.
GLINTWORK_SGIIMAGE_API std::unique_ptr<DecodedImage> RawImageReadAll(const char* fileName);

// RawImageReadAll that first shows the opened reader and fileName to accept:
// when it gives false, the reader is released and none given before the pixel
// buffer is allocated; accept writes its own message. A null accept takes
// every file. The reader has its header read and, when the image is within
// the pixel limit and has rows (a height and a channel count), its row
// buffers and (for RLE files) tables too; otherwise accept sees the header
// alone, and beyond the limit it may refuse with its own message before
// RawImageReadAll's.
GLINTWORK_SGIIMAGE_API std::unique_ptr<DecodedImage>
RawImageReadAll(const char* fileName,
                bool (*accept)(const RawImageReader& raw, const char* fileName));

} // namespace glintwork

#endif // GLINTWORK_UTIL_SGI_IMAGE_H
