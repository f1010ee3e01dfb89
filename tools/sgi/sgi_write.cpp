// SPDX-License-Identifier: MIT
// SGI file writer (see sgi_write.h): header, verbatim planes, RLE packets and
// tables, a streamed file writer, and a seeded pattern image for tests and
// benchmarks.
#include "sgi_write.h"

#include "util/file_replace.h" // glintwork::ReplaceFile

#include <cassert>   // assert
#include <cerrno>    // errno
#include <cstdint>   // UINT32_MAX
#include <cstdio>    // std::FILE, std::fwrite
#include <cstring>   // std::memcpy
#include <new>       // std::bad_alloc
#include <stdexcept> // std::length_error

// ---- Internal helpers -------------------------------------------------------

namespace {

// In an RLE file two tables of 32-bit entries follow the header, first the file offset of each row
// and then its packed length, and the packed rows come last. The data therefore starts at 512 + 8
// * rows: an image of 256 x 256 with 3 channels has 768 rows, and its first one lies at 6656.
constexpr std::size_t HeaderSize = 512;
constexpr std::size_t MaxPacket = 127; // the count field is seven bits
constexpr std::size_t MinRun = 3;      // shorter repeats cost no less as literals

// Overwrites bytes that out must already hold; it never grows the vector, so callers size the
// header and tables first.
void PutBigEndian16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    out[at] = static_cast<std::uint8_t>(value >> 8);
    out[at + 1] = static_cast<std::uint8_t>(value);
}

void PutBigEndian32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    PutBigEndian16(out, at, value >> 16);
    PutBigEndian16(out, at + 2, value & 0xFFFFu);
}

// Counts the equal bytes from at on, at least 1 and at most MaxPacket. It stops at the row's end,
// so a run never crosses into the next row. at must be below width.
std::size_t RunLength(const std::uint8_t* row, std::size_t at, std::size_t width) {
    std::size_t n = 1;
    while (at + n < width && n < MaxPacket && row[at + n] == row[at]) {
        ++n;
    }
    return n;
}

// Calls emit(control, bytes, count) for each packet of one row: runs of three
// or more equal bytes as run packets (one byte), the rest as literal packets,
// at most 127 bytes each, then the 0x00 end (no bytes).
template <class Emit> void ForEachPacket(const std::uint8_t* row, std::size_t width, Emit emit) {
    std::size_t x = 0;
    while (x < width) {
        // A run longer than 127 is split: 130 equal bytes give runs of 127 and 3, while 128 give a
        // run of 127 and a literal of one byte.
        const std::size_t run = RunLength(row, x, width);
        if (run >= MinRun) {
            emit(static_cast<std::uint8_t>(run), row + x, 1);
            x += run;
            continue;
        }
        // A literal packet reaches up to the next run worth its own packet.
        std::size_t end = x;
        // The test above found no run at x, so the first pass always advances and a literal holds
        // at least one byte. The row 5 5 5 7 8 packs to 03 05 82 07 08 00.
        while (end < width && end - x < MaxPacket && RunLength(row, end, width) < MinRun) {
            ++end;
        }
        emit(static_cast<std::uint8_t>(0x80u | (end - x)), row + x, end - x);
        x = end;
    }
    // The 0x00 is unambiguous as the end because run controls are 3 or more and literal controls
    // have the top bit set. An empty row consists of this byte alone.
    emit(std::uint8_t{0}, row, 0);
}

// Goes through the same ForEachPacket as the code that writes the packets, so that table entries
// computed before any row is packed match the rows exactly.
std::size_t PackedLength(const std::uint8_t* row, std::size_t width) {
    std::size_t length = 0;
    ForEachPacket(row, width,
                  [&length](std::uint8_t, const std::uint8_t*, std::size_t n) { length += 1 + n; });
    return length;
}

// Rows count through all of channel 0 from the bottom up, then channel 1 and so on, which is also
// the order of the table entries.
const std::uint8_t* RowOf(const SgiImage& image, std::size_t index) {
    return image.planes.data() + index * image.width;
}

// Writes the 32-bit table entry of every row: its file position (offsets) or
// its packed length.
bool WriteTable(std::FILE* file, const SgiImage& image, std::size_t rows, bool offsets) {
    // Kept in 64 bits, though an entry takes only the low 32: the caller must have had
    // SgiRleFileSize accept the image, or offsets would wrap.
    std::uint64_t position = HeaderSize + 8 * std::uint64_t{rows};
    for (std::size_t i = 0; i < rows; ++i) {
        const std::size_t length = PackedLength(RowOf(image, i), image.width);
        const std::uint64_t value = offsets ? position : length;
        const std::uint8_t entry[4] = {
            static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
        if (std::fwrite(entry, 1, sizeof entry, file) != sizeof entry) {
            return false;
        }
        position += length;
    }
    return true;
}

// Both tables and the packed rows after the header, one row in memory at a
// time, in packed (whose capacity holds the longest row).
bool WriteRle(std::FILE* file, const SgiImage& image, std::vector<std::uint8_t>& packed) {
    const std::size_t rows = std::size_t{image.height} * image.channels;
    // Each table pass measures every row anew and the loop below packs it once more. That costs
    // three scans of the image but needs no memory for lengths or offsets.
    if (!WriteTable(file, image, rows, true) || !WriteTable(file, image, rows, false)) {
        return false;
    }
    for (std::size_t i = 0; i < rows; ++i) {
        // clear keeps the capacity, so the buffer that WriteSgiImage reserved serves every row
        // without another allocation.
        packed.clear();
        ForEachPacket(RowOf(image, i), image.width,
                      [&packed](std::uint8_t control, const std::uint8_t* bytes, std::size_t n) {
                          packed.push_back(control);
                          packed.insert(packed.end(), bytes, bytes + n);
                      });
        if (std::fwrite(packed.data(), 1, packed.size(), file) != packed.size()) {
            return false;
        }
    }
    return true;
}

// Scrambles the bits of h, wrapping modulo 2^32. Each step can be undone (the multipliers are
// odd), so different inputs give different results; 0 stays 0.
std::uint32_t Mix(std::uint32_t h) {
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

} // namespace

// ---- Public functions -------------------------------------------------------

SgiImage MakeSgiImage(std::uint16_t width, std::uint16_t height, std::uint16_t channels) {
    SgiImage image;
    image.width = width;
    image.height = height;
    image.channels = channels;
    // The first factor is widened because the product of two 16-bit sizes, such as 65535 * 65535,
    // overflows int.
    image.planes.assign(std::size_t{width} * height * channels, 0);
    return image;
}

std::uint8_t& SgiSample(SgiImage& image, std::size_t x, std::size_t y, std::size_t z) {
    assert(x < image.width && y < image.height && z < image.channels);
    // In an image 4 wide and 2 high, x = 2, y = 1, z = 1 gives (1 * 2 + 1) * 4 + 2 = 14. The
    // reference is good only until planes is resized or destroyed.
    return image.planes[(z * image.height + y) * image.width + x];
}

std::vector<std::uint8_t> SgiHeader(std::uint16_t width, std::uint16_t height,
                                    std::uint16_t channels, SgiLayout layout) {
    // Zero-filled, so every header field not set below reads as 0.
    std::vector<std::uint8_t> header(HeaderSize, 0);
    PutBigEndian16(header, 0, 474);
    header[2] = layout == SgiLayout::Rle ? 1 : 0;
    header[3] = 1;
    // Several channels make it 3 even for a single row; one channel gives 2, or 1 when the height
    // is at most 1.
    const std::uint32_t dimension = channels > 1 ? 3 : height > 1 ? 2 : 1;
    PutBigEndian16(header, 4, dimension);
    PutBigEndian16(header, 6, width);
    PutBigEndian16(header, 8, height);
    PutBigEndian16(header, 10, channels);
    PutBigEndian32(header, 12, 0);   // PIXMIN
    PutBigEndian32(header, 16, 255); // PIXMAX
    return header;
}

std::vector<std::uint8_t> PackSgiRow(const std::uint8_t* row, std::size_t width) {
    std::vector<std::uint8_t> packed;
    ForEachPacket(row, width,
                  [&packed](std::uint8_t control, const std::uint8_t* bytes, std::size_t n) {
                      packed.push_back(control);
                      packed.insert(packed.end(), bytes, bytes + n);
                  });
    return packed;
}

std::optional<std::uint64_t> SgiRleFileSize(const SgiImage& image) {
    const std::size_t rows = std::size_t{image.height} * image.channels;
    std::uint64_t position = HeaderSize + 8 * std::uint64_t{rows};
    const std::uint8_t* row = image.planes.data();
    for (std::size_t i = 0; i < rows; ++i, row += image.width) {
        // Only where a row starts matters, since offsets are what the tables store. The last row
        // may end beyond 4 GiB, so the result itself can exceed 32 bits, and an image without rows
        // gives 512.
        if (position > UINT32_MAX) {
            return std::nullopt;
        }
        position += PackedLength(row, image.width);
    }
    return position;
}

std::vector<std::uint8_t> EncodeSgiPackedRows(std::uint16_t width, std::uint16_t height,
                                              std::uint16_t channels,
                                              const std::vector<std::vector<std::uint8_t>>& rows) {
    assert(rows.size() == std::size_t{height} * channels);
    const std::size_t tableBytes = 4 * rows.size();
    std::uint64_t position = HeaderSize + 2 * std::uint64_t{tableBytes};
    // A first pass over the sizes alone, with the same test as SgiRleFileSize, so that a refusal
    // comes before the output is built.
    for (const std::vector<std::uint8_t>& row : rows) {
        if (position > UINT32_MAX) {
            throw std::length_error("SGI RLE row offsets would pass 4 GiB");
        }
        position += row.size();
    }
    std::vector<std::uint8_t> out = SgiHeader(width, height, channels, SgiLayout::Rle);
    // Makes room for both tables up front. From here on the size of out is the offset of the next
    // row, which the loop records before appending that row.
    out.resize(HeaderSize + 2 * tableBytes);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        PutBigEndian32(out, HeaderSize + 4 * i, static_cast<std::uint32_t>(out.size()));
        PutBigEndian32(out, HeaderSize + tableBytes + 4 * i,
                       static_cast<std::uint32_t>(rows[i].size()));
        out.insert(out.end(), rows[i].begin(), rows[i].end());
    }
    return out;
}

std::vector<std::uint8_t> EncodeSgiSharedRow(std::uint16_t width, std::uint16_t height,
                                             std::uint16_t channels,
                                             const std::vector<std::uint8_t>& packedRow) {
    const std::size_t rows = std::size_t{height} * channels;
    std::vector<std::uint8_t> out = SgiHeader(width, height, channels, SgiLayout::Rle);
    out.resize(HeaderSize + 8 * rows);
    // Taken before the row is appended, this one offset goes into every entry of the first table.
    const std::size_t rowAt = out.size();
    for (std::size_t i = 0; i < rows; ++i) {
        PutBigEndian32(out, HeaderSize + 4 * i, static_cast<std::uint32_t>(rowAt));
        PutBigEndian32(out, HeaderSize + 4 * (rows + i),
                       static_cast<std::uint32_t>(packedRow.size()));
    }
    out.insert(out.end(), packedRow.begin(), packedRow.end());
    return out;
}

std::vector<std::uint8_t> EncodeSgi(const SgiImage& image, SgiLayout layout) {
    assert(image.planes.size() == std::size_t{image.width} * image.height * image.channels);
    if (layout == SgiLayout::Verbatim) {
        std::vector<std::uint8_t> out =
            SgiHeader(image.width, image.height, image.channels, SgiLayout::Verbatim);
        out.insert(out.end(), image.planes.begin(), image.planes.end());
        return out;
    }
    // Checked before any row is packed. EncodeSgiPackedRows would throw as well, but only after
    // all the packed rows had been held in memory.
    if (!SgiRleFileSize(image)) {
        throw std::length_error("SGI RLE row offsets would pass 4 GiB");
    }
    std::vector<std::vector<std::uint8_t>> rows;
    rows.reserve(std::size_t{image.height} * image.channels);
    for (std::size_t i = 0; i < std::size_t{image.height} * image.channels; ++i) {
        rows.push_back(PackSgiRow(RowOf(image, i), image.width));
    }
    return EncodeSgiPackedRows(image.width, image.height, image.channels, rows);
}

bool WriteSgiFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const glintwork::FileReplaceResult result = glintwork::ReplaceFile(path, [&](std::FILE* file) {
        return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    });
    // errno is assigned on success too, so it tells something only after a false result.
    errno = result.error;
    return static_cast<bool>(result);
}

SgiWriteStatus WriteSgiImage(const std::string& path, const SgiImage& image,
                             SgiLayout layout) noexcept {
    assert(image.planes.size() == std::size_t{image.width} * image.height * image.channels);
    // WriteTable relies on this check for its 32-bit offsets. Verbatim files have no tables and
    // skip it.
    if (layout == SgiLayout::Rle && !SgiRleFileSize(image)) {
        return SgiWriteStatus::OffsetsBeyond4GiB;
    }
    // Everything the writing needs is allocated before the file is made: the
    // header and room for the longest packed row, so that no row reallocates.
    std::vector<std::uint8_t> header;
    std::vector<std::uint8_t> packed;
    try {
        header = SgiHeader(image.width, image.height, image.channels, layout);
        // Every packet covers at least one sample and adds one control byte, so a packed row takes
        // at most 2 * width + 1 bytes with its end. Changing the packet rules means revisiting
        // this bound, as growing the buffer during the write could throw inside a noexcept
        // function.
        packed.reserve(2 * std::size_t{image.width} + 2);
    } catch (const std::bad_alloc&) {
        return SgiWriteStatus::OutOfMemory;
    }
    const glintwork::FileReplaceResult result = glintwork::ReplaceFile(path, [&](std::FILE* file) {
        if (std::fwrite(header.data(), 1, header.size(), file) != header.size()) {
            return false;
        }
        if (layout == SgiLayout::Rle) {
            return WriteRle(file, image, packed);
        }
        return std::fwrite(image.planes.data(), 1, image.planes.size(), file) ==
               image.planes.size();
    });
    if (!result) {
        // Set for this status alone; the two refusals above leave errno unassigned here.
        errno = result.error;
        return SgiWriteStatus::FileError;
    }
    return SgiWriteStatus::Written;
}

SgiImage MakePatternImage(std::uint16_t width, std::uint16_t height, std::uint16_t channels,
                          std::uint32_t seed) {
    SgiImage image = MakeSgiImage(width, height, channels);
    for (std::size_t z = 0; z < channels; ++z) {
        for (std::size_t y = 0; y < height; ++y) {
            for (std::size_t x = 0; x < width; ++x) {
                // A flat band in the lower left third of every channel.
                const bool flat = x < width / 3u && y < height / 3u;
                // Noise depends only on the seed and the sample's index in planes, so the same
                // arguments always give the same image.
                const std::uint32_t noise =
                    Mix(seed ^ Mix(static_cast<std::uint32_t>((z * height + y) * width + x)));
                // Rises by 255 across the width and 128 up the height, with 40 more per channel.
                // The inner conditions avoid dividing by zero when a side is 1.
                const std::size_t gradient = (x * 255 / (width > 1 ? width - 1 : 1) +
                                              y * 128 / (height > 1 ? height - 1 : 1) + z * 40);
                // Noise adds 0 to 8. Sums past 255 wrap instead of clamping: the top right sample
                // of channel 2 starts from 255 + 128 + 80 = 463, which is stored as 207 before
                // noise.
                SgiSample(image, x, y, z) =
                    static_cast<std::uint8_t>(flat ? 60 + 30 * z : (gradient + noise % 9) & 0xFFu);
            }
        }
    }
    return image;
}

std::optional<SgiImage> TryMakePatternImage(std::uint16_t width, std::uint16_t height,
                                            std::uint16_t channels, std::uint32_t seed) noexcept {
    // Only a failed allocation becomes an empty result; any other exception would end the program,
    // as the function is noexcept.
    try {
        return MakePatternImage(width, height, channels, seed);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}
