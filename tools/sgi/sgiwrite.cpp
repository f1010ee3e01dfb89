// SPDX-License-Identifier: MIT
// sgiwrite: writes a seeded pattern image as an SGI file.
//   sgiwrite OUT WIDTH HEIGHT CHANNELS rle|verbatim [SEED]
#include "sgi_write.h"

#include <cstdio>  // std::fprintf, std::perror
#include <cstdlib> // std::strtoul
#include <cstring> // std::strcmp

// ---- Internal helpers -------------------------------------------------------

namespace {

bool ParseSize(const char* text, unsigned long limit, unsigned long& value) {
    char* end = nullptr;
    value = std::strtoul(text, &end, 10);
    return *text != '\0' && *end == '\0' && value <= limit;
}

} // namespace

// ---- Public functions -------------------------------------------------------

int main(int argc, char** argv) {
    unsigned long width = 0, height = 0, channels = 0, seed = 1;
    const bool rle = argc > 5 && std::strcmp(argv[5], "rle") == 0;
    if (argc < 6 || argc > 7 || !ParseSize(argv[2], 65535, width) ||
        !ParseSize(argv[3], 65535, height) || !ParseSize(argv[4], 65535, channels) ||
        (!rle && std::strcmp(argv[5], "verbatim") != 0) ||
        (argc == 7 && !ParseSize(argv[6], 0xFFFFFFFFul, seed))) {
        std::fprintf(stderr, "usage: sgiwrite OUT WIDTH HEIGHT CHANNELS rle|verbatim [SEED]\n");
        return 2;
    }
    const SgiImage image =
        MakePatternImage(static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height),
                         static_cast<std::uint16_t>(channels), static_cast<std::uint32_t>(seed));
    if (!WriteSgiFile(argv[1], EncodeSgi(image, rle ? SgiLayout::Rle : SgiLayout::Verbatim))) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
