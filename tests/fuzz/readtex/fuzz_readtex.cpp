// SPDX-License-Identifier: MIT
// Fuzz target of the SGI image reader: the input is written as a file and
// read through RawImageReadAll, LoadRGBImage and LoadYUVImage. A result must
// agree with the header it came from.
#include "util/readtex.h"

#include <unistd.h> // close, mkstemp

#include <cstddef> // std::size_t
#include <cstdint> // std::uint8_t, std::uint64_t
#include <cstdio>  // std::fopen, std::fwrite, std::fclose
#include <cstdlib> // std::abort, std::getenv
#include <string>  // std::string

// ---- Internal helpers -------------------------------------------------------

namespace {

// Headers beyond these are skipped: a valid RLE file of a few kilobytes can
// describe a 16 GiB image, which trips the fuzzer's memory limit; wide rows
// make every run allocate five 256-row buffers of up to 16 MiB; and every row
// costs a seek and a read, so 65535 empty rows take a second. None of them
// reaches code that smaller sizes do not.
constexpr std::uint64_t MaxPixelBuffer = std::uint64_t{64} << 20;
constexpr std::uint16_t MaxWidth = 4096;
constexpr std::uint16_t MaxHeight = 1024;

// One scratch file per fuzzing process, on a memory file system when there is one.
const std::string& ScratchPath() {
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm"
                                          : tmp && *tmp                 ? tmp
                                                                        : "/tmp") +
                              "/fuzz-readtex-XXXXXX";
        const int fd = mkstemp(pattern.data());
        if (fd < 0) {
            std::abort();
        }
        close(fd);
        return pattern;
    }();
    return path;
}

std::uint16_t Field(const std::uint8_t* data, std::size_t at) {
    return static_cast<std::uint16_t>(data[at] << 8 | data[at + 1]);
}

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

// ---- Public functions -------------------------------------------------------

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size >= 12) {
        const std::uint64_t pixelBuffer =
            (4 * std::uint64_t{Field(data, 6)} + 4) * (std::uint64_t{Field(data, 8)} + 1);
        if (pixelBuffer > MaxPixelBuffer || Field(data, 6) > MaxWidth ||
            Field(data, 8) > MaxHeight) {
            return -1; // not added to the corpus
        }
    }
    const std::string& path = ScratchPath();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    Require(file && std::fwrite(data, 1, size, file) == size);
    std::fclose(file);

    if (const auto image = RawImageReadAll(path.c_str())) {
        Require(size >= 12 && image->width == Field(data, 6) && image->height == Field(data, 8) &&
                image->componentCount == Field(data, 10));
    }
    GLint width = -1, height = -1;
    GLenum format = 0;
    if (LoadRGBImage(path.c_str(), width, height, format)) {
        Require(format == (Field(data, 10) == 4 ? GL_RGBA : GL_RGB));
    }
    LoadYUVImage(path.c_str(), width, height);
    return 0;
}
