// SPDX-License-Identifier: MIT
// sgiconv: converts between SGI image files and Netpbm's PAM, PPM and PGM with the strict
// decoder and the encoder of the sgiimage library. See sgiconv --help and sgiconv(1).
//
// Status 0 when converted, 1 when the input could not be read or the output not written (no
// output file is left then), 2 for a wrong command line.
#include "util/file_replace.h" // ReplaceFile
#include "util/sgi_codec.h"

#include <cerrno>   // errno
#include <cstdint>  // std::uint8_t, std::uint16_t, std::uint32_t, std::uint64_t
#include <cstdio>   // std::FILE, std::fprintf, std::fread, std::fwrite
#include <cstring>  // std::strcmp, std::memcpy, std::strerror
#include <optional> // std::optional
#include <string>   // std::string
#include <vector>   // std::vector

using namespace glintwork;

namespace {

// ---- Types ------------------------------------------------------------------

enum class Format { None, Sgi, Pam, Ppm, Pgm };

// An image between reading and writing: interleaved, top row first, 16-bit samples in host
// order.
struct Image {
    std::uint32_t width = 0, height = 0, channels = 0, sampleSize = 1;
    SgiPixels owned;               // from the SGI decoder
    std::vector<std::uint8_t> own; // from the Netpbm reader
    const std::uint8_t* pixels = nullptr;
};

struct Options {
    const char* input = nullptr;
    const char* output = nullptr;
    Format to = Format::None;
    bool rle = false;
    std::uint32_t bpc = 0; // 0: the input's
};

constexpr const char* Usage =
    "usage: sgiconv [--to sgi|pam|ppm|pgm] [--rle] [--bpc 1|2] INPUT OUTPUT\n";

constexpr const char* Help =
    "Converts an SGI image to PAM, PPM or PGM, or a Netpbm image (PAM, PPM, PGM; binary or\n"
    "plain, maximum value up to 65535) to SGI. The input's format is found from its first\n"
    "bytes; the output's from OUTPUT's extension (.sgi .rgb .rgba .bw .pam .ppm .pgm) or --to.\n"
    "INPUT and OUTPUT may be - for standard input and output (then --to is needed).\n"
    "\n"
    "  --to FORMAT  write FORMAT: sgi, pam, ppm or pgm\n"
    "  --rle        write the SGI file run-length encoded (default: verbatim)\n"
    "  --bpc N      write N bytes per sample: 1 (maximum value 255) or 2 (65535); default: as\n"
    "               the input has them\n"
    "  -h, --help   show this text\n"
    "\n"
    "PAM keeps every channel (GRAYSCALE, GRAYSCALE_ALPHA, RGB, RGB_ALPHA); PPM drops an alpha\n"
    "channel with a warning and widens grey to RGB; PGM takes one channel, or two with the\n"
    "alpha dropped and a warning. A file is written beside its target and renamed into place,\n"
    "so a failure leaves an existing OUTPUT as it was.\n"
    "Exit status: 0 converted, 1 failed (the reason on standard error), 2 wrong command line.\n";

// ---- Internal helpers: the command line -------------------------------------

std::optional<Format> FormatNamed(const std::string& name) {
    if (name == "sgi" || name == "rgb" || name == "rgba" || name == "bw") {
        return Format::Sgi;
    }
    if (name == "pam") {
        return Format::Pam;
    }
    if (name == "ppm") {
        return Format::Ppm;
    }
    if (name == "pgm") {
        return Format::Pgm;
    }
    return std::nullopt;
}

Format FormatOfPath(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return Format::None;
    }
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return FormatNamed(ext).value_or(Format::None);
}

// Parses argv into options; false with a message for a usage error.
bool ParseCommandLine(int argc, char** argv, Options& options) {
    std::vector<const char*> operands;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--to" || arg == "--bpc") && i + 1 < argc) {
            const std::string value = argv[++i];
            if (arg == "--to") {
                const std::optional<Format> format = FormatNamed(value);
                if (!format) {
                    std::fprintf(stderr, "sgiconv: unknown format '%s'\n", value.c_str());
                    return false;
                }
                options.to = *format;
            } else if (value == "1" || value == "2") {
                options.bpc = value == "1" ? 1 : 2;
            } else {
                std::fprintf(stderr, "sgiconv: --bpc takes 1 or 2, not '%s'\n", value.c_str());
                return false;
            }
        } else if (arg == "--rle") {
            options.rle = true;
        } else if (arg == "--") {
            for (++i; i < argc; ++i) {
                operands.push_back(argv[i]);
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "sgiconv: unknown option '%s'\n", arg.c_str());
            return false;
        } else {
            operands.push_back(argv[i]);
        }
    }
    if (operands.size() != 2) {
        return false;
    }
    options.input = operands[0];
    options.output = operands[1];
    if (options.to == Format::None) {
        options.to = FormatOfPath(options.output);
    }
    if (options.to == Format::None) {
        std::fprintf(stderr, "sgiconv: cannot tell the format of '%s': give --to\n",
                     options.output);
        return false;
    }
    return true;
}

// ---- Internal helpers: Netpbm input -----------------------------------------

// Reads a Netpbm image (P2, P3, P5, P6, P7) from bytes; error text on failure.
class NetpbmReader {
  public:
    NetpbmReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::string Read(Image& image);

  private:
    void SkipSpaceAndComments() {
        while (at_ < size_) {
            if (data_[at_] == '#') {
                while (at_ < size_ && data_[at_] != '\n') {
                    ++at_;
                }
            } else if (IsSpace(data_[at_])) {
                ++at_;
            } else {
                break;
            }
        }
    }
    static bool IsSpace(std::uint8_t c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    }
    bool Number(std::uint64_t& value) {
        SkipSpaceAndComments();
        const std::size_t start = at_;
        value = 0;
        while (at_ < size_ && data_[at_] >= '0' && data_[at_] <= '9' && value < (1u << 31)) {
            value = value * 10 + (data_[at_++] - '0');
        }
        return at_ > start && (at_ == size_ || !(data_[at_] >= '0' && data_[at_] <= '9'));
    }
    std::string Word() {
        SkipSpaceAndComments();
        std::string word;
        while (at_ < size_ && !IsSpace(data_[at_])) {
            word += static_cast<char>(data_[at_++]);
        }
        return word;
    }
    std::string PamHeader(std::uint64_t& width, std::uint64_t& height, std::uint64_t& depth,
                          std::uint64_t& maxval);
    std::string Raster(Image& image, std::uint64_t maxval, bool plain);

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 2;
};

std::string NetpbmReader::PamHeader(std::uint64_t& width, std::uint64_t& height,
                                    std::uint64_t& depth, std::uint64_t& maxval) {
    for (;;) {
        const std::string key = Word();
        if (key == "ENDHDR") {
            break;
        }
        std::uint64_t* field = key == "WIDTH"    ? &width
                               : key == "HEIGHT" ? &height
                               : key == "DEPTH"  ? &depth
                               : key == "MAXVAL" ? &maxval
                                                 : nullptr;
        if (field && !Number(*field)) {
            return "PAM header: " + key + " without a number";
        }
        if (key == "TUPLTYPE") {
            while (at_ < size_ && data_[at_] != '\n') {
                ++at_;
            }
        } else if (!field) {
            return key.empty() ? "PAM header without ENDHDR" : "PAM header: unknown line " + key;
        }
    }
    if (at_ >= size_ || data_[at_] != '\n') {
        return "PAM header: ENDHDR not followed by a newline";
    }
    ++at_;
    return {};
}

std::string NetpbmReader::Read(Image& image) {
    const char kind = static_cast<char>(data_[1]);
    std::uint64_t width = 0, height = 0, depth = 0, maxval = 0;
    if (kind == '7') {
        if (std::string e = PamHeader(width, height, depth, maxval); !e.empty()) {
            return e;
        }
    } else {
        depth = kind == '3' || kind == '6' ? 3 : 1;
        if (!Number(width) || !Number(height) || !Number(maxval)) {
            return "Netpbm header: missing or bad width, height or maximum value";
        }
        if (kind == '5' || kind == '6') {
            if (at_ >= size_ || !IsSpace(data_[at_])) {
                return "Netpbm header: no white space before the raster";
            }
            ++at_;
        }
    }
    if (width < 1 || height < 1 || width > 65535 || height > 65535) {
        return "image of " + std::to_string(width) + " x " + std::to_string(height) +
               ": sizes must be 1 to 65535 for an SGI file";
    }
    if (depth < 1 || depth > 4) {
        return "PAM depth " + std::to_string(depth) + " (only 1 to 4)";
    }
    if (maxval < 1 || maxval > 65535) {
        return "maximum value " + std::to_string(maxval) + " (only 1 to 65535)";
    }
    image.width = static_cast<std::uint32_t>(width);
    image.height = static_cast<std::uint32_t>(height);
    image.channels = static_cast<std::uint32_t>(depth);
    image.sampleSize = maxval > 255 ? 2 : 1;
    return Raster(image, maxval, kind == '2' || kind == '3');
}

std::string NetpbmReader::Raster(Image& image, std::uint64_t maxval, bool plain) {
    const std::uint64_t samples = std::uint64_t{image.width} * image.height * image.channels;
    if (samples * image.sampleSize > SgiDefaultLimit) {
        return "image of " + std::to_string(image.width) + " x " + std::to_string(image.height) +
               " x " + std::to_string(image.channels) + " is over the limit of 1 GiB";
    }
    const std::uint64_t inBytes = maxval > 255 ? 2 : 1;
    if (!plain && size_ - at_ < samples * inBytes) {
        return "truncated: the raster needs " + std::to_string(samples * inBytes) +
               " bytes, the input has " + std::to_string(size_ - at_);
    }
    image.own.resize(samples * image.sampleSize);
    const std::uint64_t full = image.sampleSize == 2 ? 65535 : 255;
    for (std::uint64_t i = 0; i < samples; ++i) {
        std::uint64_t v = 0;
        if (plain) {
            if (!Number(v)) {
                return "truncated or bad plain raster at sample " + std::to_string(i);
            }
        } else {
            v = inBytes == 2 ? std::uint64_t{data_[at_]} << 8 | data_[at_ + 1] : data_[at_];
            at_ += inBytes;
        }
        if (v > maxval) {
            return "sample " + std::to_string(i) + " is " + std::to_string(v) +
                   ", over the maximum value " + std::to_string(maxval);
        }
        const std::uint64_t scaled = maxval == full ? v : (v * full + maxval / 2) / maxval;
        if (image.sampleSize == 2) {
            const auto word = static_cast<std::uint16_t>(scaled);
            std::memcpy(&image.own[2 * i], &word, 2);
        } else {
            image.own[i] = static_cast<std::uint8_t>(scaled);
        }
    }
    image.pixels = image.own.data();
    return {};
}

// ---- Internal helpers: input ------------------------------------------------

// The whole of a stream, up to the decoder's limit.
bool Slurp(std::FILE* stream, std::vector<std::uint8_t>& bytes, std::string& error) {
    std::uint8_t block[1 << 16];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, stream)) > 0) {
        if (bytes.size() + n > SgiDefaultLimit + (std::uint64_t{1} << 20)) {
            error = "input over the limit of 1 GiB";
            return false;
        }
        bytes.insert(bytes.end(), block, block + n);
    }
    if (std::ferror(stream)) {
        error = std::string("read error: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool IsNetpbm(const std::uint8_t* b, std::size_t n) {
    return n >= 2 && b[0] == 'P' &&
           (b[1] == '2' || b[1] == '3' || b[1] == '5' || b[1] == '6' || b[1] == '7');
}

std::string DecodeSgi(const SgiSource& source, Image& image) {
    SgiDecoded d = SgiDecode(source);
    if (d.error) {
        return d.error.text;
    }
    if (d.info.ChannelsDropped()) {
        std::fprintf(stderr, "sgiconv: warning: the image has %u channels; only the first 4 kept\n",
                     d.info.fileChannels);
    }
    image.width = d.info.width;
    image.height = d.info.height;
    image.channels = d.info.channels;
    image.sampleSize = d.info.sampleSize;
    image.owned = std::move(d.pixels);
    image.pixels = image.owned.get();
    return {};
}

std::string ReadImage(const char* input, Image& image) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (std::strcmp(input, "-") != 0) {
        std::FILE* file = std::fopen(input, "rb");
        if (!file) {
            return std::string("cannot open: ") + std::strerror(errno);
        }
        std::uint8_t magic[2] = {};
        const std::size_t got = std::fread(magic, 1, 2, file);
        if (!IsNetpbm(magic, got)) {
            std::fclose(file);
            return DecodeSgi(SgiFromPath(input), image);
        }
        bytes.assign(magic, magic + got);
        const bool ok = Slurp(file, bytes, error);
        std::fclose(file);
        if (!ok) {
            return error;
        }
    } else if (!Slurp(stdin, bytes, error)) {
        return error;
    }
    if (IsNetpbm(bytes.data(), bytes.size())) {
        return NetpbmReader(bytes.data(), bytes.size()).Read(image);
    }
    return DecodeSgi(SgiFromMemory(bytes.data(), bytes.size()), image);
}

// ---- Internal helpers: output -----------------------------------------------

// Writes image as Netpbm to stream with samples of bpc bytes, keeping the channels in keep.
bool WriteNetpbm(std::FILE* stream, const Image& image, Format format, std::uint32_t bpc) {
    const std::uint32_t in = image.channels;
    const std::uint32_t out = format == Format::Pam ? in : format == Format::Ppm ? 3 : 1;
    const unsigned maxval = bpc == 2 ? 65535 : 255;
    if (format == Format::Pam) {
        static constexpr const char* Types[] = {"GRAYSCALE", "GRAYSCALE_ALPHA", "RGB", "RGB_ALPHA"};
        std::fprintf(stream, "P7\nWIDTH %u\nHEIGHT %u\nDEPTH %u\nMAXVAL %u\nTUPLTYPE %s\nENDHDR\n",
                     image.width, image.height, out, maxval, Types[out - 1]);
    } else {
        std::fprintf(stream, "P%c\n%u %u\n%u\n", format == Format::Ppm ? '6' : '5', image.width,
                     image.height, maxval);
    }
    std::vector<std::uint8_t> row(std::size_t{image.width} * out * bpc);
    const std::size_t inRow = std::size_t{image.width} * in * image.sampleSize;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        const std::uint8_t* src = image.pixels + y * inRow;
        std::uint8_t* dst = row.data();
        for (std::uint32_t x = 0; x < image.width; ++x) {
            for (std::uint32_t z = 0; z < out; ++z) {
                // Grey widens to RGB; otherwise channels keep their places.
                const std::uint32_t from = in < 3 && out == 3 ? 0 : z;
                std::uint16_t v;
                if (image.sampleSize == 2) {
                    std::memcpy(&v, src + (std::size_t{x} * in + from) * 2, 2);
                } else {
                    v = src[std::size_t{x} * in + from];
                }
                if (bpc == 2) {
                    const std::uint16_t wide = image.sampleSize == 2 ? v : v * 257;
                    *dst++ = static_cast<std::uint8_t>(wide >> 8);
                    *dst++ = static_cast<std::uint8_t>(wide);
                } else {
                    *dst++ = static_cast<std::uint8_t>(image.sampleSize == 2 ? v >> 8 : v);
                }
            }
        }
        if (std::fwrite(row.data(), 1, row.size(), stream) != row.size()) {
            return false;
        }
    }
    return std::fflush(stream) == 0;
}

// Whether the image can go to format, warning where a channel is lost.
bool CheckChannels(const Image& image, Format format) {
    if (format == Format::Ppm && (image.channels == 4 || image.channels == 2)) {
        std::fprintf(stderr, "sgiconv: warning: PPM has no alpha channel; alpha dropped\n");
    }
    if (format == Format::Pgm && image.channels >= 3) {
        std::fprintf(stderr,
                     "sgiconv: a %u-channel image cannot be written as PGM (use PPM or PAM)\n",
                     image.channels);
        return false;
    }
    if (format == Format::Pgm && image.channels == 2) {
        std::fprintf(stderr, "sgiconv: warning: PGM has no alpha channel; alpha dropped\n");
    }
    return true;
}

} // namespace

// ---- Public functions -------------------------------------------------------

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(Usage, stdout);
            std::fputs(Help, stdout);
            return 0;
        }
    }
    if (!ParseCommandLine(argc, argv, options)) {
        std::fputs(Usage, stderr);
        return 2;
    }
    Image image;
    if (const std::string error = ReadImage(options.input, image); !error.empty()) {
        std::fprintf(stderr, "sgiconv: %s: %s\n", options.input, error.c_str());
        return 1;
    }
    if (!CheckChannels(image, options.to)) {
        return 1;
    }
    const std::uint32_t bpc = options.bpc ? options.bpc : image.sampleSize;
    const bool toStdout = std::strcmp(options.output, "-") == 0;
    const char* where = toStdout ? "standard output" : options.output;
    if (options.to == Format::Sgi) {
        const SgiImageView view{image.pixels,   image.width,      image.height,
                                image.channels, image.sampleSize, SgiRowOrder::TopFirst};
        SgiEncodeOptions encode;
        encode.rle = options.rle;
        encode.fileSampleSize = bpc;
        const SgiError error = toStdout ? SgiWriteStream(stdout, view, encode)
                                        : SgiWriteFile(options.output, view, encode);
        if (error) {
            std::fprintf(stderr, "sgiconv: %s: %s\n", where, error.text);
            return 1;
        }
        return 0;
    }
    auto write = [&](std::FILE* stream) { return WriteNetpbm(stream, image, options.to, bpc); };
    const FileReplaceResult result = toStdout
                                         ? FileReplaceResult{write(stdout) ? 0 : errno, "writing"}
                                         : ReplaceFile(options.output, write);
    if (!result) {
        std::fprintf(stderr, "sgiconv: %s: %s while %s\n", where, std::strerror(result.error),
                     result.step);
        return 1;
    }
    return 0;
}
