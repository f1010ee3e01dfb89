// SPDX-License-Identifier: MIT
// SGI image files: opening and row reading (verbatim and run-length encoded)
// and the whole-image decode (see sgi_image.h). Every size and file position
// is formed in 64-bit arithmetic so that no header value can make it wrap.
#include "util/sgi_image.h"

#include "util/platform_io.h" // the system's file and memory calls

#include <cerrno> // errno

#include <algorithm> // std::min
#include <cstddef>   // std::size_t
#include <cstdint>   // std::uint8_t, std::uint32_t, std::uint64_t, std::uintptr_t, UINT64_MAX
#include <cstdio>    // fdopen, std::fread, std::fputs, std::fprintf, std::perror
#include <cstdlib>   // std::free
#include <cstring>   // std::strrchr, std::memcpy, std::memset
#include <limits>    // std::numeric_limits
#include <mutex>     // std::mutex, std::lock_guard
#include <new>       // std::bad_alloc

namespace glintwork {

// ---- Types ------------------------------------------------------------------

namespace {

// The part of a pixel buffer whose pages are to be mapped ahead of the rows:
// [done, end) is still to do, both page-aligned.
struct Prefault {
    std::uintptr_t done = 0;
    std::uintptr_t end = 0;
};

// ---- Internal helpers -------------------------------------------------------

constexpr std::uint8_t RleStorage = 1;
constexpr std::uint64_t HeaderSize = 512;     // the tables or the rows start here
constexpr std::size_t HeaderReadSize = 12;    // MAGIC to ZSIZE, the only bytes examined
constexpr std::uint64_t RowBufferScale = 256; // row buffers hold 256 decoded rows' worth

constexpr const char* OutOfMemory = "Out of memory!\n";

// Pixel buffers of this size or more have their pages mapped ahead of the
// rows, this many bytes at a time.
constexpr std::size_t PrefaultMinimum = std::size_t{1} << 20;
constexpr std::uintptr_t PrefaultBlock = std::uintptr_t{4} << 20;

// The limits in force, behind their lock: loads on several threads read them.
std::mutex limitsLock;
ImageLimits limitsInForce{DefaultMaxImagePixels};

void WriteError(const char* text) {
    std::fputs(text, stderr);
    std::fflush(stderr);
}

std::uint16_t BigEndian16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}

std::uint32_t BigEndian32(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
           std::uint32_t{bytes[2]} << 8 | std::uint32_t{bytes[3]};
}

// Reads n bytes at position into buffer, the one positioned read of a row: from the stream's
// buffer when the stream already stands there (rows in file order cost no system call), else
// with a positioned read of exactly those bytes, which leaves the stream where it was (a seek
// would make stdio read ahead a buffer's worth it may not need).
bool ReadAt(std::FILE* stream, std::uint64_t position, void* buffer, std::size_t n) {
    if (position > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return false;
    }
    const std::int64_t at = platform::StreamTell(stream);
    if (at >= 0 && static_cast<std::uint64_t>(at) == position) {
        return std::fread(buffer, 1, n, stream) == n;
    }
    const int fd = fileno(stream);
    std::size_t done = 0;
    while (done < n) {
        const long long got = platform::ReadDescriptorAt(
            fd, static_cast<std::uint8_t*>(buffer) + done, n - done, position + done);
        if (got <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// The size of a seekable file; UINT64_MAX when the stream cannot tell.
std::uint64_t FileSizeOf(std::FILE* stream) {
    if (std::fseek(stream, 0, SEEK_END) != 0) {
        return UINT64_MAX;
    }
    const std::int64_t end = platform::StreamTell(stream);
    if (end < 0 || !platform::StreamSeek(stream, 0)) {
        return UINT64_MAX;
    }
    return static_cast<std::uint64_t>(end);
}

// Opens a regular file for reading into stream (see platform::OpenRegularForReading).
platform::OpenOutcome OpenRegularFile(const char* name,
                                      std::unique_ptr<std::FILE, ImageFileClose>& stream) {
    int fd = -1;
    const platform::OpenOutcome outcome = platform::OpenRegularForReading(name, fd);
    if (outcome != platform::OpenOutcome::Opened) {
        return outcome;
    }
    if (std::FILE* opened = fdopen(fd, "rb")) {
        stream.reset(opened);
        return outcome;
    }
    const int error = errno;
    platform::CloseDescriptor(fd);
    errno = error;
    return platform::OpenOutcome::Failed;
}

// Opens fileName, else, when nothing is there to open, the part after its last
// '/' in the working directory. Something other than a regular file at
// fileName is the caller's file, unreadable: no message, no fallback. Only a
// failure of every attempt is reported, under the caller's name and with the
// reason that name failed for.
std::unique_ptr<std::FILE, ImageFileClose> OpenWithFallback(const char* fileName) {
    std::unique_ptr<std::FILE, ImageFileClose> stream;
    const platform::OpenOutcome result = OpenRegularFile(fileName, stream);
    if (result != platform::OpenOutcome::Failed) {
        return stream;
    }
    const int error = errno;
    const char* slash = std::strrchr(fileName, '/');
    if (!slash || OpenRegularFile(slash + 1, stream) != platform::OpenOutcome::Opened) {
        errno = error;
        std::perror(fileName);
    }
    return stream;
}

bool AllocateRowBuffers(RawImageReader& raw) {
    // Zero-filled, so a packed row that decodes short never hands on bytes
    // that nothing wrote.
    const std::uint64_t bytes = RowBufferScale * raw.sizeX;
    raw.packedRow = AllocateImageBuffer<std::uint8_t>(bytes, false);
    raw.redRow = AllocateImageBuffer<std::uint8_t>(bytes, true);
    raw.greenRow = AllocateImageBuffer<std::uint8_t>(bytes, true);
    raw.blueRow = AllocateImageBuffer<std::uint8_t>(bytes, true);
    if (raw.channels >= 4) {
        raw.alphaRow = AllocateImageBuffer<std::uint8_t>(bytes, true);
    }
    return raw.packedRow && raw.redRow && raw.greenRow && raw.blueRow &&
           (raw.channels < 4 || raw.alphaRow);
}

enum class TableResult { Read, OutOfMemory, Short };

// Reads the offset and the length table of an RLE file, each in one read.
TableResult ReadRowTables(RawImageReader& raw) {
    const std::uint64_t entries = std::uint64_t{raw.sizeY} * raw.channels;
    const std::uint64_t tableBytes = entries * sizeof(std::uint32_t);
    // Tables that the file cannot hold would only read short: fail as such
    // before asking for up to twice 16 GiB.
    if (tableBytes > 0 && raw.fileSize != UINT64_MAX &&
        HeaderSize + 2 * tableBytes > raw.fileSize) {
        return TableResult::Short;
    }
    raw.rowOffset = AllocateImageBuffer<std::uint32_t>(entries, false);
    raw.rowSize = AllocateImageBuffer<std::uint32_t>(entries, false);
    if (!raw.rowOffset || !raw.rowSize) {
        return TableResult::OutOfMemory;
    }
    const std::size_t count = static_cast<std::size_t>(entries);
    std::FILE* stream = raw.stream.get();
    if (!platform::StreamSeek(stream, HeaderSize) ||
        std::fread(raw.rowOffset.get(), sizeof(std::uint32_t), count, stream) != count ||
        std::fread(raw.rowSize.get(), sizeof(std::uint32_t), count, stream) != count) {
        return TableResult::Short;
    }
    for (std::uint32_t* table : {raw.rowOffset.get(), raw.rowSize.get()}) {
        for (std::size_t i = 0; i < count; ++i) {
            std::uint8_t bytes[4];
            std::memcpy(bytes, &table[i], sizeof bytes);
            table[i] = BigEndian32(bytes);
        }
    }
    return TableResult::Read;
}

// Copies a literal packet's bytes. Packets are short, and a copy of unknown
// length below 128 tends to become a slow string instruction; whole 16-byte
// blocks and a byte tail are faster and never touch a byte beyond count.
void CopyLiteral(std::uint8_t* __restrict out, const std::uint8_t* __restrict in,
                 std::size_t count) {
    constexpr std::size_t Block = 16;
    for (; count >= Block; count -= Block, in += Block, out += Block) {
        std::memcpy(out, in, Block);
    }
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = in[i];
    }
}

// Decodes packets of packed[0, packedLength) into out[0, capacity) up to the
// count-0 packet. False when a packet would read past the packed bytes or
// write past the capacity, or when the end marker is missing.
bool DecodePackets(const std::uint8_t* packed, std::size_t packedLength, std::uint8_t* out,
                   std::size_t capacity) {
    std::size_t in = 0;
    std::size_t written = 0;
    while (in < packedLength) {
        const std::uint8_t control = packed[in++];
        const std::size_t count = control & 0x7Fu;
        if (count == 0) {
            return true;
        }
        if (count > capacity - written) {
            return false;
        }
        if (control & 0x80u) {
            if (count > packedLength - in) {
                return false;
            }
            CopyLiteral(out + written, packed + in, count);
            in += count;
        } else {
            if (in == packedLength) {
                return false;
            }
            std::memset(out + written, packed[in++], count);
        }
        written += count;
    }
    return false;
}

// Opens fileName (with the fallback) and reads the header into a new reader.
// Null after a failed open (its message), a short header (none) or a failed
// allocation of the reader (its message).
std::unique_ptr<RawImageReader> OpenAndReadHeader(const char* fileName) {
    std::unique_ptr<RawImageReader> raw;
    try {
        raw = std::make_unique<RawImageReader>();
    } catch (const std::bad_alloc&) {
        WriteError(OutOfMemory);
        return nullptr;
    }
    raw->stream = OpenWithFallback(fileName);
    if (!raw->stream) {
        return nullptr;
    }
    raw->fileSize = FileSizeOf(raw->stream.get());
    std::uint8_t header[HeaderReadSize];
    if (std::fread(header, 1, sizeof header, raw->stream.get()) != sizeof header) {
        return nullptr; // the reader's members close and free what it obtained
    }
    raw->storage = header[2];
    raw->sizeX = BigEndian16(header + 6);
    raw->sizeY = BigEndian16(header + 8);
    raw->channels = BigEndian16(header + 10);
    return raw;
}

// The rest of an open once the header is read: the row buffers and, for RLE
// files, the row tables. False after a short table (no message) or a failed
// allocation (its message).
bool PrepareRows(RawImageReader& raw) {
    if (!AllocateRowBuffers(raw)) {
        WriteError(OutOfMemory);
        return false;
    }
    if (raw.storage != RleStorage) {
        return true;
    }
    switch (ReadRowTables(raw)) {
    case TableResult::Read:
        return true;
    case TableResult::OutOfMemory:
        WriteError(OutOfMemory);
        return false;
    case TableResult::Short:
        return false;
    }
    return false;
}

// Appends one row of pixels, interleaving the channel rows. The row buffers
// and the pixel buffer never overlap; saying so lets the loops vectorise.
std::uint8_t* InterleaveRow(const RawImageReader& raw, std::uint8_t* __restrict out) {
    const std::uint8_t* __restrict red = raw.redRow.get();
    const std::uint8_t* __restrict green = raw.greenRow.get();
    const std::uint8_t* __restrict blue = raw.blueRow.get();
    const std::size_t width = raw.sizeX;
    if (raw.channels >= 4) {
        const std::uint8_t* __restrict alpha = raw.alphaRow.get();
        for (std::size_t x = 0; x < width; ++x) {
            out[4 * x] = red[x];
            out[4 * x + 1] = green[x];
            out[4 * x + 2] = blue[x];
            out[4 * x + 3] = alpha[x];
        }
        return out + 4 * width;
    }
    for (std::size_t x = 0; x < width; ++x) {
        out[3 * x] = red[x];
        out[3 * x + 1] = green[x];
        out[3 * x + 2] = blue[x];
    }
    return out + 3 * width;
}

// Maps the pages of a large pixel buffer ahead of the rows, a block at a
// time: one call per block costs far less than a page fault per page, and a
// read that fails early leaves at most one block mapped for nothing.
void PrefaultAhead(Prefault& ahead, const std::uint8_t* rowEnd) {
    const std::uintptr_t need = reinterpret_cast<std::uintptr_t>(rowEnd);
    if (need <= ahead.done || ahead.done >= ahead.end) {
        return;
    }
    const std::uintptr_t stop = std::min(ahead.end, ahead.done + PrefaultBlock);
    if (!platform::PrefaultForWriting(reinterpret_cast<void*>(ahead.done), stop - ahead.done)) {
        ahead.end = 0; // not supported here: the pages fault in one by one as usual
        return;
    }
    ahead.done = stop;
}

// Whole pages inside pixels[0, bytes) for PrefaultAhead; none for small images.
Prefault PrefaultFor(std::uint8_t* pixels, std::size_t bytes) {
    if (bytes < PrefaultMinimum) {
        return {};
    }
    const std::uintptr_t page = platform::PageSize();
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(pixels);
    Prefault ahead;
    ahead.done = (start + page - 1) / page * page;
    ahead.end = (start + bytes) / page * page;
    // Huge pages where the system allows them: the kernel's cost of mapping
    // fresh memory is per page, and a large decode spends more there than on
    // reading the rows. Without them the pages stay small; no harm done.
    if (ahead.end > ahead.done) {
        platform::AdviseHugePages(reinterpret_cast<void*>(ahead.done), ahead.end - ahead.done);
    }
    return ahead;
}

// Reads every row of channels 0 to 2 (and 3) into pixels. An image of fewer
// than three channels has no rows, and no table entries, for the others: their
// buffers keep the zeros they were allocated with.
bool ReadAllRows(RawImageReader& raw, std::uint8_t* pixels) {
    std::uint8_t* const rows[4] = {raw.redRow.get(), raw.greenRow.get(), raw.blueRow.get(),
                                   raw.alphaRow.get()};
    const int bytesPerPixel = raw.channels >= 4 ? 4 : 3;
    const int channelsRead = std::min<int>(bytesPerPixel, raw.channels);
    const std::size_t rowBytes = std::size_t{raw.sizeX} * bytesPerPixel;
    if (rowBytes == 0 && raw.storage != RleStorage) {
        return true; // every row is empty and reads as such: up to 65535 x 4 reads of nothing
    }
    Prefault ahead = PrefaultFor(pixels, rowBytes * raw.sizeY);
    for (int y = 0; y < raw.sizeY; ++y) {
        for (int z = 0; z < channelsRead; ++z) {
            if (!RawImageGetRow(raw, rows[z], y, z)) {
                return false;
            }
        }
        PrefaultAhead(ahead, pixels + rowBytes);
        pixels = InterleaveRow(raw, pixels);
    }
    return true;
}

// The line for an image beyond the pixel limit (a file of a few hundred
// kilobytes whose table entries share one packed row decodes to gigabytes).
void ReportOverLimit(const RawImageReader& raw, const char* fileName, const ImageLimits& limits) {
    std::fprintf(stderr,
                 "Error in RawImageReadAll %s: %ux%u image exceeds the limit of %llu pixels\n",
                 fileName, unsigned{raw.sizeX}, unsigned{raw.sizeY},
                 static_cast<unsigned long long>(limits.maxPixels));
    std::fflush(stderr);
}

// The pixel buffer of a prepared reader, every row read into it; the reader
// is released either way.
std::unique_ptr<DecodedImage> DecodeAllRows(std::unique_ptr<RawImageReader> raw) {
    std::unique_ptr<DecodedImage> image;
    try {
        image = std::make_unique<DecodedImage>();
    } catch (const std::bad_alloc&) {
        WriteError(OutOfMemory);
        return nullptr;
    }
    image->width = raw->sizeX;
    image->height = raw->sizeY;
    image->componentCount = raw->channels;
    const std::uint64_t pixelBytes =
        (4 * std::uint64_t{raw->sizeX} + 4) * (std::uint64_t{raw->sizeY} + 1);
    image->pixels = AllocateImageBuffer<std::uint8_t>(pixelBytes, false);
    if (!image->pixels) {
        WriteError(OutOfMemory);
        return nullptr;
    }
    if (!ReadAllRows(*raw, image->pixels.get())) {
        return nullptr;
    }
    return image;
}

} // namespace

// ---- Public functions -------------------------------------------------------

ImageLimits GetImageLimits() {
    const std::lock_guard<std::mutex> hold(limitsLock);
    return limitsInForce;
}

ImageLimits SetImageLimits(const ImageLimits& limits) {
    const std::lock_guard<std::mutex> hold(limitsLock);
    const ImageLimits previous = limitsInForce;
    limitsInForce = limits;
    return previous;
}

bool WithinImageLimits(std::uint64_t width, std::uint64_t height, const ImageLimits& limits) {
    // A division, not a product, so that no pair of sides can wrap.
    return limits.maxPixels == 0 || width == 0 || height <= limits.maxPixels / width;
}

void ImageBufferFree::operator()(void* block) const noexcept {
    std::free(block);
}

void ImageFileClose::operator()(std::FILE* stream) const noexcept {
    std::fclose(stream);
}

std::unique_ptr<RawImageReader> RawImageOpen(const char* fileName) {
    std::unique_ptr<RawImageReader> raw = OpenAndReadHeader(fileName);
    if (!raw || !PrepareRows(*raw)) {
        return nullptr;
    }
    return raw;
}

bool RawImageGetRow(RawImageReader& raw, std::uint8_t* buffer, int y, int z) {
    if (!raw.stream || y < 0 || z < 0 || y >= raw.sizeY || z >= raw.channels) {
        return false;
    }
    std::FILE* stream = raw.stream.get();
    const std::uint64_t index = static_cast<std::uint64_t>(y) + std::uint64_t{raw.sizeY} * z;
    if (raw.storage != RleStorage) {
        return ReadAt(stream, HeaderSize + index * raw.sizeX, buffer, raw.sizeX);
    }
    if (!raw.rowOffset || !raw.rowSize || !raw.packedRow) {
        return false; // a reader that RawImageOpen did not prepare
    }
    const std::size_t capacity = static_cast<std::size_t>(RowBufferScale * raw.sizeX);
    const std::size_t packedLength = raw.rowSize[index];
    if (packedLength > capacity ||
        !ReadAt(stream, raw.rowOffset[index], raw.packedRow.get(), packedLength)) {
        return false;
    }
    return DecodePackets(raw.packedRow.get(), packedLength, buffer, capacity);
}

void RawImageRelease(std::unique_ptr<RawImageReader> raw) {
    if (!raw) {
        return;
    }
    raw->stream.reset();
    raw.reset();
}

std::unique_ptr<DecodedImage> RawImageReadAll(const char* fileName) {
    return RawImageReadAll(fileName, nullptr);
}

std::unique_ptr<DecodedImage> RawImageReadAll(const char* fileName,
                                              bool (*accept)(const RawImageReader& raw,
                                                             const char* fileName)) {
    // Only an image within the pixel limit that has rows to read gets its row
    // buffers (256 rows' worth each) and tables: a header alone cannot make
    // them allocated, nor can a wide image of no rows.
    std::unique_ptr<RawImageReader> raw = OpenAndReadHeader(fileName);
    const ImageLimits limits = GetImageLimits();
    const bool within = raw && WithinImageLimits(raw->sizeX, raw->sizeY, limits);
    const bool hasRows = raw && raw->sizeY != 0 && raw->channels != 0;
    if (!raw || (within && hasRows && !PrepareRows(*raw))) {
        WriteError("File not found\n");
        return nullptr;
    }
    // No channels, no row to read and so none to fail: without this a 12-byte
    // header would have up to 16 GiB allocated and filled with zeros.
    if ((accept && !accept(*raw, fileName)) || raw->channels == 0) {
        return nullptr;
    }
    if (!within) {
        ReportOverLimit(*raw, fileName, limits);
        return nullptr;
    }
    return DecodeAllRows(std::move(raw));
}

} // namespace glintwork
