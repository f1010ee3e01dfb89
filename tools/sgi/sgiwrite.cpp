// SPDX-License-Identifier: MIT
// sgiwrite: writes a seeded pattern image as an SGI file.
//   sgiwrite OUT WIDTH HEIGHT CHANNELS rle|verbatim [SEED]
// Status 0 when written, 1 when the image or its file could not be made, 2 for
// a wrong command line.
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
    const std::optional<SgiImage> image =
        TryMakePatternImage(static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height),
                            static_cast<std::uint16_t>(channels), static_cast<std::uint32_t>(seed));
    if (!image) {
        std::fprintf(stderr, "sgiwrite: not enough memory for a %lu x %lu x %lu image\n", width,
                     height, channels);
        return 1;
    }
    switch (WriteSgiImage(argv[1], *image, rle ? SgiLayout::Rle : SgiLayout::Verbatim)) {
    case SgiWriteStatus::Written:
        return 0;
    case SgiWriteStatus::OutOfMemory:
        std::fprintf(stderr, "sgiwrite: %s: not enough memory to encode the image\n", argv[1]);
        return 1;
    case SgiWriteStatus::OffsetsBeyond4GiB:
        std::fprintf(stderr,
                     "sgiwrite: %s: not written: its RLE rows would start beyond the 4 GiB that "
                     "the file's 32-bit offsets reach\n",
                     argv[1]);
        return 1;
    case SgiWriteStatus::FileError:
        std::perror(argv[1]);
        return 1;
    }
    return 1;
}
