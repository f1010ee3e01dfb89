// SPDX-License-Identifier: MIT
// The GL loaders of SGI image files, on the decoder of sgi_image.h: a
// mipmapped texture loader built on gluBuild2DMipmaps, and two in-memory
// loaders (RGB bytes and YCbCr 4:2:2 words). Failures write a message to
// standard error and give null/false; nothing here ends the process.
//
// Every loader checks the file's header before it reads a pixel: an image of
// other than three or four channels is refused ("Error in LOADER N-component
// images not implemented"), and so is one of more pixels than the ImageLimits
// of sgi_image.h allow ("Error in LOADER FILE: WxH image exceeds the limit of
// N pixels"; 8192 x 8192 by default, SetImageLimits changes it).
#ifndef GLINTWORK_UTIL_READTEX_H
#define GLINTWORK_UTIL_READTEX_H

#include "glbind/glbind.h" // GLint, GLenum, GLboolean, GLubyte, GLushort

#include "util/export.h"    // GLINTWORK_READTEX_API
#include "util/sgi_image.h" // RawImageReadAll, DecodedImage, ImageBuffer

// In namespace glintwork, as the decoder is.
namespace glintwork {

// ---- Public functions -------------------------------------------------------

// Builds the mipmaps of target from a three- or four-channel file through
// gluBuild2DMipmaps, with no pixel-store state set. GL_TRUE when GLU reported
// success. width and height get the image's sizes once GLU was called,
// whatever its result; otherwise they are untouched. Sizes within the limits
// but beyond the range of GLU's int arithmetic are refused from the header too,
// with a message of their own.
GLINTWORK_READTEX_API GLboolean LoadRGBMipmaps(const char* fileName, GLenum target,
                                               GLint internalFormat, GLint& width, GLint& height);

// LoadRGBMipmaps for GL_TEXTURE_2D, the sizes discarded.
GLINTWORK_READTEX_API GLboolean LoadRGBMipmaps2D(const char* fileName, GLint internalFormat);

// The pixels of a three- or four-channel file as tightly packed RGB or RGBA
// bytes, row 0 first, with format GL_RGB or GL_RGBA. An image with no pixels
// gives a non-null buffer of no bytes. Outputs are untouched on a read failure
// or a refused header and stored before the result buffer is allocated.
GLINTWORK_READTEX_API ImageBuffer<GLubyte> LoadRGBImage(const char* fileName, GLint& width,
                                                        GLint& height, GLenum& format);

// The pixels of a three- or four-channel file as BT.601 YCbCr 4:2:2 words,
// one per pixel, row 0 first: luma in the high byte, Cb on even and Cr on odd
// columns in the low byte. Outputs as for LoadRGBImage.
GLINTWORK_READTEX_API ImageBuffer<GLushort> LoadYUVImage(const char* fileName, GLint& width,
                                                         GLint& height);

} // namespace glintwork

#endif // GLINTWORK_UTIL_READTEX_H
