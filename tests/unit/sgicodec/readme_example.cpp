// SPDX-License-Identifier: MIT
// Prints the size and the top-left pixel of SGI image files, with the strict decoder: files by
// path into one buffer reused for all of them, standard input ("-") from memory.
#include "util/sgi_codec.h"

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <vector>

using namespace glintwork;

static void Show(const char* name, const SgiImageInfo& info, const std::uint8_t* pixels) {
    std::printf("%s: %u x %u, %u channels of %u byte(s), top-left sample %u\n", name, info.width,
                info.height, info.channels, info.sampleSize, pixels[0]);
}

int main(int argc, char** argv) {
    SgiDecodeOptions options;
    options.limit = 256 << 20;        // refuse what would need more than 256 MiB
    options.eightBit = true;          // 16-bit files too as 8-bit samples (their high bytes)
    std::vector<std::uint8_t> buffer; // grows to the largest image, then allocates no more
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        SgiError error;
        if (argv[i][0] == '-' && argv[i][1] == '\0') {
            const std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(std::cin), {});
            const SgiDecoded image = SgiDecode(SgiFromMemory(bytes.data(), bytes.size()), options);
            if (!(error = image.error)) {
                Show("-", image.info, image.pixels.get());
            }
        } else {
            const SgiSource source = SgiFromPath(argv[i]);
            const SgiDecoded info = SgiReadInfo(source, options); // header and tables only
            if (!(error = info.error)) {
                buffer.resize(info.info.ByteSize());
                error = SgiDecodeInto(source, buffer.data(), buffer.size(), options).error;
            }
            if (!error) {
                Show(argv[i], info.info, buffer.data());
            }
        }
        if (error) {
            std::fprintf(stderr, "%s: %s\n", argv[i], error.text); // names the cause
            status = 1;
        }
    }
    return status;
}
