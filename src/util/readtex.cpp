// SPDX-License-Identifier: MIT
// The GL loaders of SGI image files (see readtex.h): the mipmap texture loader
// and the RGB and YCbCr in-memory loaders, on the decoder of sgi_image.h.
#include "util/readtex.h"

#include <GL/glu.h> // gluBuild2DMipmaps

#include <cstddef> // std::size_t
#include <cstdint> // std::uint8_t, std::uint64_t, std::int32_t
#include <cstdio>  // std::fprintf, std::fflush
#include <cstring> // std::memcpy
#include <memory>  // std::unique_ptr

namespace glintwork {

// ---- Internal helpers -------------------------------------------------------

namespace {

enum class Loader { Mipmaps, Rgb, Yuv };

constexpr const char* NameOf(Loader loader) {
    return loader == Loader::Mipmaps ? "LoadRGBMipmaps"
           : loader == Loader::Rgb   ? "LoadRGBImage"
                                     : "LoadYUVImage";
}

// The format of an image that the loaders' header check has taken.
GLenum PixelFormatOf(const DecodedImage& image) {
    return image.componentCount == 4 ? GL_RGBA : GL_RGB;
}

// The power of two nearest to value (at least 1), 1.5 times a power rounding
// up: the size gluBuild2DMipmaps scales a side to before it halves both sides
// until the context takes them.
std::uint64_t GluNearestPower(std::uint64_t value) {
    std::uint64_t power = 1;
    while (power * 2 <= value) {
        power *= 2;
    }
    return power >= 2 && value >= power + power / 2 ? 2 * power : power;
}

// gluBuild2DMipmaps does its size arithmetic in int; Debian's libGLU 9.0.2
// reads out of bounds once channels x width x height passes INT_MAX (23171 x
// 23171 RGBA, 26755 x 26755 RGB). A three- or four-channel image is taken
// when both the bytes GLU addresses (rows padded to its default 4-byte unpack
// alignment) and the power-of-two image it may scale to stay within half of
// int's range, whatever the context's largest texture. Sides of 0 are GLU's
// own to refuse.
bool FitsGluOrReport(const RawImageReader& raw) {
    constexpr std::uint64_t Limit = std::uint64_t{1} << 30;
    const std::uint64_t width = raw.sizeX;
    const std::uint64_t height = raw.sizeY;
    const std::uint64_t channels = raw.channels;
    if (width == 0 || height == 0) {
        return true;
    }
    const std::uint64_t rowBytes = (channels * width + 3) / 4 * 4;
    if (rowBytes * height <= Limit &&
        channels * GluNearestPower(width) * GluNearestPower(height) <= Limit) {
        return true;
    }
    std::fprintf(stderr,
                 "Error in LoadRGBMipmaps %ux%u %u-component image too large for "
                 "gluBuild2DMipmaps\n",
                 unsigned{raw.sizeX}, unsigned{raw.sizeY}, unsigned{raw.channels});
    std::fflush(stderr);
    return false;
}

// Every loader's check of the header, before any pixel is read: three or four
// channels, within the ImageLimits in force, and for the mipmaps within GLU's
// range. Each refusal writes its own message.
template <Loader L> bool AcceptOrReport(const RawImageReader& raw, const char* fileName) {
    if (raw.channels != 3 && raw.channels != 4) {
        std::fprintf(stderr, "Error in %s %d-component images not implemented\n", NameOf(L),
                     int{raw.channels});
        std::fflush(stderr);
        return false;
    }
    const ImageLimits limits = GetImageLimits();
    if (!WithinImageLimits(raw.sizeX, raw.sizeY, limits)) {
        std::fprintf(stderr, "Error in %s %s: %ux%u image exceeds the limit of %llu pixels\n",
                     NameOf(L), fileName, unsigned{raw.sizeX}, unsigned{raw.sizeY},
                     static_cast<unsigned long long>(limits.maxPixels));
        std::fflush(stderr);
        return false;
    }
    return L != Loader::Mipmaps || FitsGluOrReport(raw);
}

// Clamps to [0, 254] and truncates toward zero.
unsigned ClampSample(float value) {
    if (value < 0.0f) {
        value = 0.0f;
    }
    if (value > 254.0f) {
        value = 254.0f;
    }
    return static_cast<unsigned>(value);
}

// The BT.601 word of one pixel: luma high, Cb (even column) or Cr low.
GLushort YCbCrWord(const std::uint8_t* pixel, bool oddColumn) {
    const float r = pixel[0] / 255.0f;
    const float g = pixel[1] / 255.0f;
    const float b = pixel[2] / 255.0f;
    const float luma = ((65.481f * r + 128.553f * g) + 24.966f * b) + 16.0f;
    const float chroma = oddColumn ? ((112.0f * r - 93.786f * g) - 18.214f * b) + 128.0f
                                   : ((-37.797f * r - 74.203f * g) + 112.0f * b) + 128.0f;
    return static_cast<GLushort>(ClampSample(luma) * 256u + ClampSample(chroma));
}

} // namespace

// ---- Public functions -------------------------------------------------------

GLboolean LoadRGBMipmaps(const char* fileName, GLenum target, GLint internalFormat, GLint& width,
                         GLint& height) {
    const std::unique_ptr<DecodedImage> image =
        RawImageReadAll(fileName, AcceptOrReport<Loader::Mipmaps>);
    if (!image) {
        return GL_FALSE;
    }
    const GLint status =
        gluBuild2DMipmaps(target, internalFormat, image->width, image->height,
                          PixelFormatOf(*image), GL_UNSIGNED_BYTE, image->pixels.get());
    width = image->width;
    height = image->height;
    return status == 0 ? GL_TRUE : GL_FALSE;
}

GLboolean LoadRGBMipmaps2D(const char* fileName, GLint internalFormat) {
    GLint width = 0;
    GLint height = 0;
    return LoadRGBMipmaps(fileName, GL_TEXTURE_2D, internalFormat, width, height);
}

ImageBuffer<GLubyte> LoadRGBImage(const char* fileName, GLint& width, GLint& height,
                                  GLenum& format) {
    const std::unique_ptr<DecodedImage> image =
        RawImageReadAll(fileName, AcceptOrReport<Loader::Rgb>);
    if (!image) {
        return nullptr;
    }
    format = PixelFormatOf(*image);
    width = image->width;
    height = image->height;
    const std::uint64_t bytes = std::uint64_t(image->componentCount) * std::uint64_t(image->width) *
                                std::uint64_t(image->height);
    ImageBuffer<GLubyte> result = AllocateImageBuffer<GLubyte>(bytes);
    if (result) {
        std::memcpy(result.get(), image->pixels.get(), static_cast<std::size_t>(bytes));
    }
    return result;
}

ImageBuffer<GLushort> LoadYUVImage(const char* fileName, GLint& width, GLint& height) {
    const std::unique_ptr<DecodedImage> image =
        RawImageReadAll(fileName, AcceptOrReport<Loader::Yuv>);
    if (!image) {
        return nullptr;
    }
    width = image->width;
    height = image->height;
    const std::size_t columns = static_cast<std::size_t>(image->width);
    const std::size_t rows = static_cast<std::size_t>(image->height);
    ImageBuffer<GLushort> words = AllocateImageBuffer<GLushort>(std::uint64_t{columns} * rows);
    if (!words) {
        return nullptr;
    }
    const std::size_t step = static_cast<std::size_t>(image->componentCount);
    const std::uint8_t* pixel = image->pixels.get();
    GLushort* out = words.get();
    for (std::size_t y = 0; y < rows; ++y) {
        for (std::size_t x = 0; x < columns; ++x, pixel += step) {
            *out++ = YCbCrWord(pixel, (x & 1u) != 0);
        }
    }
    return words;
}

} // namespace glintwork
