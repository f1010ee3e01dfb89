// SPDX-License-Identifier: MIT
// Fuzz target of the SGI image reader: the input is put in a memory file and
// read through RawImageReadAll, LoadRGBImage, LoadYUVImage and LoadRGBMipmaps.
// Every header reaches them under a pixel limit of the target's own,
// FuzzMaxPixels, far below the default: the time goes into the header, table
// and packet paths, and into refusals, rather than into decoding images of up
// to 8192 x 8192. The default limit's edges, images large enough to have
// their pages mapped ahead, and sizes that GLU cannot take are the unit
// tests' (tests/unit/readtex), at their real sizes. A result must agree with
// the header it came from and lie within the limit, a file of no channels
// gives none, and the channels that an image of fewer than three lacks must
// read as 0. gluBuild2DMipmaps is a stand-in here (libGLU is not linked) that
// checks what it is given the way GLU's int arithmetic and its reads would
// use it.
#include "util/readtex.h"

#include <GL/glu.h> // gluBuild2DMipmaps, GLU_INVALID_VALUE

#include <sys/mman.h> // memfd_create, MFD_CLOEXEC
#include <unistd.h>   // ftruncate, pwrite

#include <climits> // INT_MAX
#include <cstddef> // std::size_t
#include <cstdint> // std::uint8_t, std::uint64_t
#include <cstdlib> // std::abort
#include <string>  // std::string

using namespace glintwork; // the reader's and the loaders' names

// ---- Internal helpers -------------------------------------------------------

namespace {

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// One memory file per fuzzing process (memfd_create: no file system, no file left behind),
// opened by the reader through its /proc/self/fd path: the reader takes regular files only,
// and a memory file is one.
struct ScratchFile {
    int fd = -1;
    std::string path;
};

const ScratchFile& Scratch() {
    static const ScratchFile scratch = [] {
        ScratchFile file;
        file.fd = memfd_create("fuzz-readtex", MFD_CLOEXEC);
        if (file.fd < 0) {
            std::abort();
        }
        file.path = "/proc/self/fd/" + std::to_string(file.fd);
        return file;
    }();
    return scratch;
}

// Makes the memory file hold exactly size bytes of data.
void Fill(const std::uint8_t* data, std::size_t size) {
    const ScratchFile& file = Scratch();
    Require(ftruncate(file.fd, 0) == 0);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t wrote = pwrite(file.fd, data + done, size - done, static_cast<off_t>(done));
        Require(wrote > 0);
        done += static_cast<std::size_t>(wrote);
    }
}

std::uint16_t Field(const std::uint8_t* data, std::size_t at) {
    return static_cast<std::uint16_t>(data[at] << 8 | data[at + 1]);
}

// The power of two GLU scales a side to: the nearer one, 1.5 times a power rounding up.
std::uint64_t NearestPower(std::uint64_t value) {
    std::uint64_t power = 1;
    while (power * 2 <= value) {
        power *= 2;
    }
    return power >= 2 && value >= power + power / 2 ? 2 * power : power;
}

// Whether GLU's int arithmetic holds for the image: the bytes it addresses,
// rows padded to 4 bytes, and the power-of-two image it may scale to.
bool WithinGlu(std::uint64_t width, std::uint64_t height, std::uint64_t channels) {
    const std::uint64_t rowBytes = (channels * width + 3) / 4 * 4;
    return rowBytes * height <= INT_MAX &&
           channels * NearestPower(width) * NearestPower(height) <= INT_MAX;
}

// The target's pixel limit, 64 x 64: RLE rows still take several packets,
// either side alone can pass it, and no decode costs much.
constexpr std::uint64_t FuzzMaxPixels = std::uint64_t{64} * 64;

} // namespace

// ---- Public functions -------------------------------------------------------

extern "C" GLint GLAPIENTRY gluBuild2DMipmaps(GLenum target, GLint internalFormat, GLsizei width,
                                              GLsizei height, GLenum format, GLenum type,
                                              const void* data) {
    Require(target == GL_TEXTURE_2D && internalFormat == GL_RGB && type == GL_UNSIGNED_BYTE &&
            (format == GL_RGB || format == GL_RGBA) && data != nullptr);
    if (width < 1 || height < 1) {
        return GLU_INVALID_VALUE;
    }
    const std::uint64_t channels = format == GL_RGBA ? 4 : 3;
    Require(WithinGlu(std::uint64_t(width), std::uint64_t(height), channels));
    // The first and the last byte that GLU reads, rows padded to 4 bytes: a
    // pixel buffer too small for that is the sanitizer's finding.
    const std::uint64_t rowBytes = (channels * std::uint64_t(width) + 3) / 4 * 4;
    const auto* bytes = static_cast<const volatile std::uint8_t*>(data);
    (void)bytes[0];
    (void)bytes[rowBytes * std::uint64_t(height - 1) + channels * std::uint64_t(width) - 1];
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ImageLimits defaults = SetImageLimits({FuzzMaxPixels});
    (void)defaults;
    Fill(data, size);
    const std::string& path = Scratch().path;

    if (const auto image = RawImageReadAll(path.c_str())) {
        Require(size >= 12 && image->width == Field(data, 6) && image->height == Field(data, 8) &&
                image->componentCount == Field(data, 10) && image->componentCount > 0);
        Require(WithinImageLimits(image->width, image->height, {FuzzMaxPixels}));
        // The channels that an image of fewer than three lacks are 0.
        const std::size_t pixels = std::size_t(image->width) * std::size_t(image->height);
        for (std::size_t i = 0; image->componentCount < 3 && i < pixels; ++i) {
            for (int z = image->componentCount; z < 3; ++z) {
                Require(image->pixels[3 * i + std::size_t(z)] == 0);
            }
        }
    }
    GLint width = -1, height = -1;
    GLenum format = 0;
    if (LoadRGBImage(path.c_str(), width, height, format)) {
        Require(format == (Field(data, 10) == 4 ? GL_RGBA : GL_RGB));
    }
    LoadYUVImage(path.c_str(), width, height);
    width = height = -1;
    if (LoadRGBMipmaps(path.c_str(), GL_TEXTURE_2D, GL_RGB, width, height)) {
        Require(width == Field(data, 6) && height == Field(data, 8));
    }
    return 0;
}
