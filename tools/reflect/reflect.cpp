// SPDX-License-Identifier: MIT
// reflect-image-gen: writes the reflection texture, a sphere map of a simple
// environment (sky gradient, bright horizon, darker ground, a soft sun) that
// makes sphere-mapped surfaces look like polished metal.
//   reflect-image-gen OUT
// Three channels, run-length encoded, 256 x 256, row 0 at the bottom.
#include "sgi_write.h"

#include <algorithm> // std::clamp, std::min
#include <cmath>     // std::sqrt, std::exp, std::lround
#include <cstdio>    // std::fprintf, std::perror

// ---- Types ------------------------------------------------------------------

namespace {

struct Colour {
    float r, g, b;
};

struct Direction {
    float x, y, z;
};

// ---- Internal helpers -------------------------------------------------------

constexpr std::uint16_t Size = 256;

Colour Mix(const Colour& a, const Colour& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// The world seen along unit direction d (y up, z toward the viewer).
Colour Environment(const Direction& d) {
    const Colour zenith{0.18f, 0.32f, 0.62f};
    const Colour skyLow{0.72f, 0.82f, 0.92f};
    const Colour horizon{0.97f, 0.96f, 0.92f};
    const Colour groundNear{0.30f, 0.27f, 0.24f};
    const Colour groundFar{0.08f, 0.07f, 0.07f};

    Colour c;
    if (d.y >= 0.0f) {
        c = Mix(skyLow, zenith, std::sqrt(d.y));
    } else {
        c = Mix(groundNear, groundFar, std::min(1.0f, std::sqrt(-d.y) * 1.3f));
    }
    // A narrow bright band where sky meets ground gives the crisp line that
    // reads as chrome.
    const float band = std::exp(-(d.y * d.y) / (2.0f * 0.035f * 0.035f));
    c = Mix(c, horizon, 0.85f * band);

    // A soft sun up and to the right, in front of the surface.
    const Direction sun{0.45f, 0.62f, 0.64f};
    const float cosAngle = d.x * sun.x + d.y * sun.y + d.z * sun.z;
    const float glow = std::exp((cosAngle - 1.0f) * 28.0f);
    return {c.r + 1.1f * glow, c.g + 1.05f * glow, c.b + 0.95f * glow};
}

// The reflected direction that the sphere map shows at (s, t) in [-1, 1];
// the rim and the corners outside the disc all show the view straight behind.
Direction Reflected(float s, float t) {
    const float lengthSquared = s * s + t * t;
    if (lengthSquared >= 1.0f) {
        return {0.0f, 0.0f, -1.0f};
    }
    const float nz = std::sqrt(1.0f - lengthSquared);
    // The eye looks down -z: r = 2 (n . v) n - v with v = (0, 0, 1).
    return {2.0f * nz * s, 2.0f * nz * t, 2.0f * nz * nz - 1.0f};
}

std::uint8_t ToByte(float value) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

} // namespace

// ---- Public functions -------------------------------------------------------

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: reflect-image-gen OUT\n");
        return 2;
    }
    SgiImage image = MakeSgiImage(Size, Size, 3);
    for (std::size_t y = 0; y < Size; ++y) {
        for (std::size_t x = 0; x < Size; ++x) {
            const float s = (static_cast<float>(x) + 0.5f) / Size * 2.0f - 1.0f;
            const float t = (static_cast<float>(y) + 0.5f) / Size * 2.0f - 1.0f;
            const Colour c = Environment(Reflected(s, t));
            SgiSample(image, x, y, 0) = ToByte(c.r);
            SgiSample(image, x, y, 1) = ToByte(c.g);
            SgiSample(image, x, y, 2) = ToByte(c.b);
        }
    }
    if (!WriteSgiFile(argv[1], EncodeSgi(image, SgiLayout::Rle))) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
