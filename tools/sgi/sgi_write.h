// SPDX-License-Identifier: MIT
// Writes SGI image files with one byte per sample, verbatim or run-length
// encoded, with any number of channels. Used by the tools that make the
// reflection texture and by the tests, fuzz corpus and benchmarks of the
// image reader.
#ifndef GLINTWORK_TOOLS_SGI_WRITE_H
#define GLINTWORK_TOOLS_SGI_WRITE_H

#include <cstddef>  // std::size_t
#include <cstdint>  // std::uint8_t, std::uint16_t, std::uint32_t, std::uint64_t
#include <optional> // std::optional
#include <string>   // std::string
#include <vector>   // std::vector

// ---- Types ------------------------------------------------------------------

// An image as the file stores it: planes[(z * height + y) * width + x] is the
// sample of channel z at column x of row y, row 0 being the bottom row.
struct SgiImage {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t channels = 0;
    std::vector<std::uint8_t> planes;
};

enum class SgiLayout { Verbatim, Rle };

// What WriteSgiImage did.
enum class SgiWriteStatus {
    Written,
    OutOfMemory,       // nothing written
    OffsetsBeyond4GiB, // an RLE row would start past the 32-bit offsets' reach; nothing written
    FileError,         // errno tells; the file there before is left whole, a new one not made
};

// ---- Public functions -------------------------------------------------------

// A blank image of the given size, every sample 0.
SgiImage MakeSgiImage(std::uint16_t width, std::uint16_t height, std::uint16_t channels);

// The sample of channel z at (x, y).
std::uint8_t& SgiSample(SgiImage& image, std::size_t x, std::size_t y, std::size_t z);

// The 512-byte header: magic 474, the storage byte (1 for RLE), one byte per
// sample, the dimension count the sizes imply, the sizes, and 0 to 255 as the
// sample range.
std::vector<std::uint8_t> SgiHeader(std::uint16_t width, std::uint16_t height,
                                    std::uint16_t channels, SgiLayout layout);

// The packets of one row: runs of three or more equal bytes as run packets,
// the rest as literal packets, at most 127 bytes each, then the 0x00 end.
std::vector<std::uint8_t> PackSgiRow(const std::uint8_t* row, std::size_t width);

// The size of the RLE file of image as EncodeSgi and WriteSgiImage lay it out
// (the tables, then the packed rows in table order), computed without packing
// into memory; none when a row would start beyond the 4 GiB that the 32-bit
// offsets reach.
std::optional<std::uint64_t> SgiRleFileSize(const SgiImage& image);

// An RLE file whose packed rows are given as they are, in table order
// (row y of channel z at y + z * height); rows.size() must be height * channels.
// The rows follow the two tables in that order. Throws std::length_error when a
// row would start beyond 4 GiB.
std::vector<std::uint8_t> EncodeSgiPackedRows(std::uint16_t width, std::uint16_t height,
                                              std::uint16_t channels,
                                              const std::vector<std::vector<std::uint8_t>>& rows);

// An RLE file whose every table entry points at the one packed row given: a file of
// 512 + 8 * height * channels bytes and the row that decodes to an image of any size.
std::vector<std::uint8_t> EncodeSgiSharedRow(std::uint16_t width, std::uint16_t height,
                                             std::uint16_t channels,
                                             const std::vector<std::uint8_t>& packedRow);

// The whole file of an image in the given layout. Throws std::length_error for
// an RLE file whose offsets would pass 4 GiB, before allocating it.
std::vector<std::uint8_t> EncodeSgi(const SgiImage& image, SgiLayout layout);

// Writes bytes to path; false (with errno set) on failure. Both writers go through
// glintwork::ReplaceFile: a regular file is replaced by a rename only once the new one is whole,
// a device or FIFO is written in place and never removed.
bool WriteSgiFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Writes image to path in the given layout, the same bytes as EncodeSgi but a
// row at a time, so that the file is never held in memory. Refusals (memory,
// offsets beyond 4 GiB) happen before the file is opened; never throws.
SgiWriteStatus WriteSgiImage(const std::string& path, const SgiImage& image,
                             SgiLayout layout) noexcept;

// A photo-like test image: smooth gradients per channel plus seeded noise,
// with flat patches so that RLE files hold both runs and literals.
SgiImage MakePatternImage(std::uint16_t width, std::uint16_t height, std::uint16_t channels,
                          std::uint32_t seed);

// MakePatternImage, or none when its planes cannot be allocated.
std::optional<SgiImage> TryMakePatternImage(std::uint16_t width, std::uint16_t height,
                                            std::uint16_t channels, std::uint32_t seed) noexcept;

#endif // GLINTWORK_TOOLS_SGI_WRITE_H
