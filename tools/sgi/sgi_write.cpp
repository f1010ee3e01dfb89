// SPDX-License-Identifier: MIT
// SGI file writer (see sgi_write.h): header, verbatim planes, RLE packets and
// tables, and a seeded pattern image for tests and benchmarks.
#include "sgi_write.h"

#include <cassert> // assert
#include <cstdio>  // std::fopen, std::fwrite, std::fclose
#include <cstring> // std::memcpy

// ---- Internal helpers -------------------------------------------------------

namespace {

constexpr std::size_t HeaderSize = 512;
constexpr std::size_t MaxPacket = 127; // the count field is seven bits
constexpr std::size_t MinRun = 3;      // shorter repeats cost no less as literals

void PutBigEndian16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    out[at] = static_cast<std::uint8_t>(value >> 8);
    out[at + 1] = static_cast<std::uint8_t>(value);
}

void PutBigEndian32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    PutBigEndian16(out, at, value >> 16);
    PutBigEndian16(out, at + 2, value & 0xFFFFu);
}

std::size_t RunLength(const std::uint8_t* row, std::size_t at, std::size_t width) {
    std::size_t n = 1;
    while (at + n < width && n < MaxPacket && row[at + n] == row[at]) {
        ++n;
    }
    return n;
}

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
    image.planes.assign(std::size_t{width} * height * channels, 0);
    return image;
}

std::uint8_t& SgiSample(SgiImage& image, std::size_t x, std::size_t y, std::size_t z) {
    assert(x < image.width && y < image.height && z < image.channels);
    return image.planes[(z * image.height + y) * image.width + x];
}

std::vector<std::uint8_t> SgiHeader(std::uint16_t width, std::uint16_t height,
                                    std::uint16_t channels, SgiLayout layout) {
    std::vector<std::uint8_t> header(HeaderSize, 0);
    PutBigEndian16(header, 0, 474);
    header[2] = layout == SgiLayout::Rle ? 1 : 0;
    header[3] = 1;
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
    std::size_t x = 0;
    while (x < width) {
        const std::size_t run = RunLength(row, x, width);
        if (run >= MinRun) {
            packed.push_back(static_cast<std::uint8_t>(run));
            packed.push_back(row[x]);
            x += run;
            continue;
        }
        // A literal packet reaches up to the next run worth its own packet.
        std::size_t end = x;
        while (end < width && end - x < MaxPacket && RunLength(row, end, width) < MinRun) {
            ++end;
        }
        packed.push_back(static_cast<std::uint8_t>(0x80u | (end - x)));
        packed.insert(packed.end(), row + x, row + end);
        x = end;
    }
    packed.push_back(0);
    return packed;
}

std::vector<std::uint8_t> EncodeSgiPackedRows(std::uint16_t width, std::uint16_t height,
                                              std::uint16_t channels,
                                              const std::vector<std::vector<std::uint8_t>>& rows) {
    assert(rows.size() == std::size_t{height} * channels);
    std::vector<std::uint8_t> out = SgiHeader(width, height, channels, SgiLayout::Rle);
    const std::size_t tableBytes = 4 * rows.size();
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
    std::vector<std::vector<std::uint8_t>> rows;
    rows.reserve(std::size_t{image.height} * image.channels);
    for (std::size_t i = 0; i < std::size_t{image.height} * image.channels; ++i) {
        rows.push_back(PackSgiRow(image.planes.data() + i * image.width, image.width));
    }
    return EncodeSgiPackedRows(image.width, image.height, image.channels, rows);
}

bool WriteSgiFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

SgiImage MakePatternImage(std::uint16_t width, std::uint16_t height, std::uint16_t channels,
                          std::uint32_t seed) {
    SgiImage image = MakeSgiImage(width, height, channels);
    for (std::size_t z = 0; z < channels; ++z) {
        for (std::size_t y = 0; y < height; ++y) {
            for (std::size_t x = 0; x < width; ++x) {
                // A flat band in the lower left third of every channel.
                const bool flat = x < width / 3u && y < height / 3u;
                const std::uint32_t noise =
                    Mix(seed ^ Mix(static_cast<std::uint32_t>((z * height + y) * width + x)));
                const std::size_t gradient = (x * 255 / (width > 1 ? width - 1 : 1) +
                                              y * 128 / (height > 1 ? height - 1 : 1) + z * 40);
                SgiSample(image, x, y, z) =
                    static_cast<std::uint8_t>(flat ? 60 + 30 * z : (gradient + noise % 9) & 0xFFu);
            }
        }
    }
    return image;
}
