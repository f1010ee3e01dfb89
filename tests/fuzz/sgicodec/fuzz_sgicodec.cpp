// SPDX-License-Identifier: MIT
// Fuzz target of the strict SGI decoder, fed from memory: no file is written. The input's last
// byte picks the options (row order, 8-bit result, into a buffer of ours or its own). A decode
// must agree with the header it came from, and a decoded image must encode and decode again
// to the same pixels.
#include "util/sgi_codec.h"

#include <cstddef> // std::size_t
#include <cstdint> // std::uint8_t
#include <cstdlib> // std::abort
#include <cstring> // std::memcmp
#include <vector>  // std::vector

using namespace glintwork;

namespace {

// Enough for every image the fuzzer's memory limit allows, far below the default.
constexpr std::uint64_t Limit = std::uint64_t{64} << 20;

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

std::uint16_t Field(const std::uint8_t* data, std::size_t at) {
    return static_cast<std::uint16_t>(data[at] << 8 | data[at + 1]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t choice = size ? data[size - 1] : 0;
    SgiDecodeOptions options;
    options.limit = Limit;
    options.rowOrder = choice & 1 ? SgiRowOrder::FileOrder : SgiRowOrder::TopFirst;
    options.eightBit = (choice & 2) != 0;
    const SgiSource source = SgiFromMemory(data, size);

    SgiDecoded decoded;
    std::vector<std::uint8_t> buffer;
    if (choice & 4) {
        decoded = SgiDecode(source, options);
        Require(!decoded.error == (decoded.pixels != nullptr));
    } else {
        const SgiDecoded info = SgiReadInfo(source, options);
        if (!info.error) {
            if (info.info.ByteSize() > Limit) {
                return 0;
            }
            buffer.resize(info.info.ByteSize());
        }
        decoded = SgiDecodeInto(source, buffer.data(), buffer.size(), options);
        Require(!info.error || decoded.error);
    }
    Require(decoded.error.text[sizeof decoded.error.text - 1] == '\0');
    if (decoded.error) {
        Require(decoded.error.text[0] != '\0');
        return 0;
    }
    const SgiImageInfo& i = decoded.info;
    Require(size >= 512 && i.width == Field(data, 6) && i.channels >= 1 && i.channels <= 4 &&
            i.sampleSize == (data[3] == 2 && !options.eightBit ? 2u : 1u));
    const std::uint8_t* pixels = decoded.pixels ? decoded.pixels.get() : buffer.data();

    const SgiImageView view{pixels, i.width, i.height, i.channels, i.sampleSize, i.rowOrder};
    SgiEncodeOptions encode;
    encode.rle = (choice & 8) != 0;
    const SgiEncoded again = SgiEncode(view, encode);
    Require(!again.error);
    const SgiDecoded round = SgiDecode(SgiFromMemory(again.bytes.get(), again.size), options);
    Require(!round.error && round.info.ByteSize() == i.ByteSize() &&
            std::memcmp(round.pixels.get(), pixels, i.ByteSize()) == 0);
    return 0;
}
