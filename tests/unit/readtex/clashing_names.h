// SPDX-License-Identifier: MIT
// Names that a program's other libraries may declare at global scope (a maths
// library's vector and quaternion, another image library's records): the
// image library's headers must compile after them.
#ifndef GLINTWORK_TESTS_UNIT_READTEX_CLASHING_NAMES_H
#define GLINTWORK_TESTS_UNIT_READTEX_CLASHING_NAMES_H

typedef struct Vector4 {
    float x, y, z, w;
} Vector4;
typedef Vector4 Quaternion;
struct Image;
struct DecodedImage {
    int q;
};
template <class T> class ImageBuffer;

#endif // GLINTWORK_TESTS_UNIT_READTEX_CLASHING_NAMES_H
