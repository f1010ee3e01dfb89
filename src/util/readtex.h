// SPDX-License-Identifier: MIT
// SGI image files: a row reader (verbatim and run-length encoded, one byte per
// sample), a whole-image decode into interleaved RGB/RGBA bytes, a mipmapped
// texture loader built on gluBuild2DMipmaps, and two in-memory loaders (RGB
// bytes and YCbCr 4:2:2 words). Failures write a message to standard error and
// give null/false; nothing here ends the process.
#ifndef GLINTWORK_UTIL_READTEX_H
#define GLINTWORK_UTIL_READTEX_H

#include "glbind/glbind.h" // GLint, GLenum, GLboolean, GLubyte, GLushort

#include <cstdint> // std::uint8_t, std::uint16_t, std::uint32_t, std::uint64_t, std::int32_t
#include <cstdio>  // std::FILE
#include <memory>  // std::unique_ptr

// ---- Types ------------------------------------------------------------------

// Releases memory that the image library obtained from the C allocator.
struct ImageBufferFree {
    void operator()(void* block) const noexcept;
};

// A buffer that the image library allocated and hands over; freed with free().
template <class T> using ImageBuffer = std::unique_ptr<T[], ImageBufferFree>;

// Closes the file a reader holds.
struct ImageFileClose {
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

// ---- Public functions -------------------------------------------------------

// Opens fileName (or, failing that, the part after its last '/' in the working
// directory), reads the header and, for RLE files, the row tables, and
// allocates the row buffers. Gives null after writing what went wrong.
std::unique_ptr<RawImageReader> RawImageOpen(const char* fileName);

// Reads row y of channel z into buffer, which holds at least 256 * sizeX
// bytes; the first sizeX bytes are the row. A run-length encoded row that
// decodes to fewer bytes leaves the rest of the buffer as it was. Gives false,
// without a message, on a short read, on a row or channel outside the image,
// and on a packed row longer than 256 * sizeX, decoding to more than that, or
// lacking its end marker; the buffer may then be partly written.
bool RawImageGetRow(RawImageReader& raw, std::uint8_t* buffer, int y, int z);

// Closes the file and frees the reader with everything it holds.
void RawImageRelease(std::unique_ptr<RawImageReader> raw);

// Reads the whole file into a DecodedImage, or gives null after writing what
// went wrong ("File not found\n" after every failure to open, nothing of its
// own for a failed row). An image of any channel count is given; the loaders
// below take three or four.
std::unique_ptr<DecodedImage> RawImageReadAll(const char* fileName);

// RawImageReadAll that first shows the opened reader (header read, tables
// too for RLE files) to accept: when it gives false, the reader is released
// and none given before the pixel buffer is allocated; accept writes its own
// message. A null accept takes every file.
std::unique_ptr<DecodedImage> RawImageReadAll(const char* fileName,
                                              bool (*accept)(const RawImageReader& raw));

// Builds the mipmaps of target from a three- or four-channel file through
// gluBuild2DMipmaps, with no pixel-store state set. GL_TRUE when GLU reported
// success. width and height get the image's sizes once GLU was called,
// whatever its result; otherwise they are untouched. Sizes beyond the range of
// GLU's int arithmetic are refused from the header, with a message, before the
// pixels are read.
GLboolean LoadRGBMipmaps(const char* fileName, GLenum target, GLint internalFormat, GLint& width,
                         GLint& height);

// LoadRGBMipmaps for GL_TEXTURE_2D, the sizes discarded.
GLboolean LoadRGBMipmaps2D(const char* fileName, GLint internalFormat);

// The pixels of a three- or four-channel file as tightly packed RGB or RGBA
// bytes, row 0 first, with format GL_RGB or GL_RGBA. An image with no pixels
// gives a non-null buffer of no bytes. Outputs are untouched on a read or
// channel-count failure and stored before the result buffer is allocated.
ImageBuffer<GLubyte> LoadRGBImage(const char* fileName, GLint& width, GLint& height,
                                  GLenum& format);

// The pixels of a three- or four-channel file as BT.601 YCbCr 4:2:2 words,
// one per pixel, row 0 first: luma in the high byte, Cb on even and Cr on odd
// columns in the low byte. Outputs as for LoadRGBImage.
ImageBuffer<GLushort> LoadYUVImage(const char* fileName, GLint& width, GLint& height);

#endif // GLINTWORK_UTIL_READTEX_H
