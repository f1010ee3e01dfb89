// SPDX-License-Identifier: MIT
// sgiconv: converts between SGI image files and Netpbm's PAM, PPM and PGM with the strict
// decoder and the encoder of the sgiimage library. See sgiconv --help and sgiconv(1).
//
// Status 0 when converted, 1 when the input could not be read or the output not written (no
// output file is left then), 2 for a wrong command line.
#include "util/file_replace.h" // ReplaceFile
#include "util/platform_io.h"  // OpenForReading, ReadDescriptor, UseBinaryStandardStreams
#include "util/sgi_codec.h"
#include "util/sgi_image.h" // GetImageLimits, WithinImageLimits
#include "utf8_main.h"      // Utf8Main

#include <algorithm> // std::min, std::max
#include <cerrno>    // errno
#include <cstdint>   // std::uint8_t, std::uint16_t, std::uint32_t, std::uint64_t
#include <cstdio>    // std::FILE, std::fprintf, std::snprintf, std::fwrite
#include <cstring>   // std::strcmp, std::strncmp, std::memcpy, std::memmove, std::strerror
#include <optional>  // std::optional
#include <string>    // std::string
#include <vector>    // std::vector

using namespace glintwork;

namespace {

// ---- Types ------------------------------------------------------------------

enum class Format { None, Sgi, Pam, Ppm, Pgm };

// An image between reading and writing: interleaved, top row first, 16-bit samples in host
// order, of the maximum value maxval (255 or 65535 but where an SGI file's PIXMAX is honoured).
struct Image {
    std::uint32_t width = 0, height = 0, channels = 0, sampleSize = 1;
    std::uint32_t maxval = 255;
    std::uint32_t pixmax = 0;      // an SGI file's PIXMAX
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
    "Converts an SGI image to PAM, PPM or PGM, or a Netpbm image (PAM, PPM, PGM, PBM; binary\n"
    "or plain, maximum value up to 65535) to SGI. The input's format is found from its first\n"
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
    "alpha dropped and a warning. An SGI file whose PIXMAX is below its samples' range gives\n"
    "Netpbm output of that maximum value (without --bpc). A file is written beside its target\n"
    "and renamed into place, so a failure leaves an existing OUTPUT as it was.\n"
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
        if ((arg == "--to" || arg == "--bpc") && i + 1 == argc) {
            std::fprintf(stderr, "sgiconv: %s needs a value\n", arg.c_str());
            return false;
        }
        if (arg == "--to" || arg == "--bpc") {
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

// ---- Internal helpers: reading the input once -------------------------------

// The input, opened once and read from its start through a buffer: the bytes that told the
// format are the first ones the Netpbm reader or the SGI decoder gets, never read again.
class InputBytes {
  public:
    static constexpr std::size_t Capacity = std::size_t{1} << 16;

    explicit InputBytes(int fd) : fd_(fd) {}

    // Holds at least n bytes (up to Capacity) ahead when the input has them, reading no more
    // than most ahead; gives the count held.
    std::size_t Fill(std::size_t n, std::size_t most = Capacity);
    const std::uint8_t* Ahead() const { return buffer_.data() + at_; }
    std::size_t Held() const { return end_ - at_; }
    void Skip(std::size_t n) { at_ += n; }
    int Peek() { return at_ < end_ || Fill(1) ? buffer_[at_] : -1; }
    int Get() { return at_ < end_ || Fill(1) ? buffer_[at_++] : -1; }
    int Fd() const { return fd_; }
    int Errno() const { return errno_; }

  private:
    int fd_;
    std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(Capacity);
    std::size_t at_ = 0, end_ = 0;
    bool ended_ = false;
    int errno_ = 0;
};

std::size_t InputBytes::Fill(std::size_t n, std::size_t most) {
    if (at_ > 0 && Held() < n) {
        std::memmove(buffer_.data(), Ahead(), Held());
        end_ -= at_;
        at_ = 0;
    }
    while (Held() < n && !ended_ && !errno_) {
        const long long got =
            platform::ReadDescriptor(fd_, buffer_.data() + end_, std::min(most, Capacity) - Held());
        if (got < 0) {
            errno_ = errno;
        }
        ended_ = got == 0;
        end_ += got > 0 ? static_cast<std::size_t>(got) : 0;
    }
    return Held();
}

// ---- Internal helpers: Netpbm input -----------------------------------------

// Appends samples to an image, scaled from the file's maximum value to the image's 8 or 16
// bits; memory grows with the samples read, not with what the header claims.
class SampleSink {
  public:
    SampleSink(Image& image, std::uint64_t maxval)
        : image_(image), maxval_(maxval), full_(image.sampleSize == 2 ? 65535 : 255) {}

    void Put(std::uint64_t v) {
        if (count_ == image_.own.size() / image_.sampleSize) {
            Grow();
        }
        const std::uint64_t scaled = maxval_ == full_ ? v : (v * full_ + maxval_ / 2) / maxval_;
        if (image_.sampleSize == 2) {
            const auto word = static_cast<std::uint16_t>(scaled);
            std::memcpy(&image_.own[2 * count_], &word, 2);
        } else {
            image_.own[count_] = static_cast<std::uint8_t>(scaled);
        }
        ++count_;
    }

  private:
    void Grow() {
        const std::uint64_t all = std::uint64_t{image_.width} * image_.height * image_.channels;
        const std::uint64_t next = std::min(all, std::max<std::uint64_t>(2 * count_, 1 << 20));
        image_.own.resize(next * image_.sampleSize);
    }

    Image& image_;
    std::uint64_t maxval_, full_;
    std::uint64_t count_ = 0;
};

// A Netpbm header's fields. PBM has a maximum value of 1 and 1 is black.
struct NetpbmShape {
    char kind = 0; // '1' to '7', of P1 to P7
    std::uint64_t width = 0, height = 0, depth = 0, maxval = 0;
    std::string tupltype;
};

// Reads a Netpbm image (P1 to P7) from an input at its start; error text on failure.
class NetpbmReader {
  public:
    explicit NetpbmReader(InputBytes& in) : in_(in) {}

    std::string Read(Image& image);

  private:
    static bool IsSpace(int c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    }
    void SkipSpaceAndComments();
    bool Number(std::uint64_t& value);
    std::string Word();
    std::string PamHeader(NetpbmShape& shape);
    std::string CheckTupleType(const NetpbmShape& shape) const;
    std::string Header(NetpbmShape& shape);
    std::string Raster(Image& image, const NetpbmShape& shape);
    std::string BitRaster(SampleSink& sink, const NetpbmShape& shape);
    std::string ByteRaster(SampleSink& sink, const NetpbmShape& shape, std::uint64_t samples);

    InputBytes& in_;
};

void NetpbmReader::SkipSpaceAndComments() {
    for (int c = in_.Peek(); c == '#' || IsSpace(c); c = in_.Peek()) {
        in_.Get();
        while (c == '#' && in_.Peek() >= 0 && in_.Get() != '\n') {
        }
    }
}

bool NetpbmReader::Number(std::uint64_t& value) {
    SkipSpaceAndComments();
    value = 0;
    int digits = 0;
    for (int c = in_.Peek(); c >= '0' && c <= '9'; c = in_.Peek()) {
        if (++digits > 10) { // beyond any size or maximum value
            return false;
        }
        value = value * 10 + static_cast<std::uint64_t>(in_.Get() - '0');
    }
    return digits > 0;
}

// A header word for a message: bytes other than printable ASCII as '?'.
std::string Shown(std::string word) {
    for (char& c : word) {
        c = c >= ' ' && c <= '~' ? c : '?';
    }
    return word;
}

// A header word; more than 64 bytes are no word of a PAM header.
std::string NetpbmReader::Word() {
    SkipSpaceAndComments();
    std::string word;
    for (int c = in_.Peek(); c >= 0 && !IsSpace(c) && word.size() <= 64; c = in_.Peek()) {
        word += static_cast<char>(in_.Get());
    }
    return word;
}

// The lines of a PAM header up to ENDHDR, which may be followed by spaces and a CR.
std::string NetpbmReader::PamHeader(NetpbmShape& shape) {
    for (;;) {
        const std::string key = Word();
        if (key == "ENDHDR") {
            break;
        }
        std::uint64_t* field = key == "WIDTH"    ? &shape.width
                               : key == "HEIGHT" ? &shape.height
                               : key == "DEPTH"  ? &shape.depth
                               : key == "MAXVAL" ? &shape.maxval
                                                 : nullptr;
        if (field && !Number(*field)) {
            return "PAM header: " + key + " without a number";
        }
        if (key == "TUPLTYPE") {
            std::string value = shape.tupltype.empty() ? "" : " "; // lines of it join
            for (int c = in_.Get(); c >= 0 && c != '\n' && value.size() <= 64; c = in_.Get()) {
                value += static_cast<char>(c);
            }
            const std::size_t first = value.find_first_not_of(" \t\r");
            const std::size_t last = value.find_last_not_of(" \t\r");
            shape.tupltype +=
                first == std::string::npos ? "" : value.substr(first, last - first + 1);
        } else if (!field) {
            return key.empty() ? "PAM header without ENDHDR"
                               : "PAM header: unknown line " + Shown(key);
        }
    }
    int c = in_.Get();
    while (c == ' ' || c == '\t' || c == '\r') {
        c = in_.Get();
    }
    return c == '\n' ? "" : "PAM header: ENDHDR not followed by a newline";
}

// A tuple type must be one of these, with its depth; none goes by DEPTH.
std::string NetpbmReader::CheckTupleType(const NetpbmShape& shape) const {
    static constexpr const char* Types[] = {"GRAYSCALE", "GRAYSCALE_ALPHA", "RGB", "RGB_ALPHA"};
    if (shape.tupltype.empty()) {
        return {};
    }
    for (std::uint64_t depth = 1; depth <= 4; ++depth) {
        if (shape.tupltype == Types[depth - 1]) {
            if (shape.depth == depth) {
                return {};
            }
            return "PAM tuple type " + shape.tupltype + " with DEPTH " +
                   std::to_string(shape.depth) + ": " + shape.tupltype + " has DEPTH " +
                   std::to_string(depth);
        }
    }
    return "PAM tuple type " + shape.tupltype + " (DEPTH " + std::to_string(shape.depth) +
           "): only GRAYSCALE, GRAYSCALE_ALPHA, RGB and RGB_ALPHA are read";
}

std::string NetpbmReader::Header(NetpbmShape& shape) {
    in_.Skip(1);
    shape.kind = static_cast<char>(in_.Get());
    const bool bitmap = shape.kind == '1' || shape.kind == '4';
    if (shape.kind == '7') {
        if (std::string e = PamHeader(shape); !e.empty()) {
            return e;
        }
        if (std::string e = CheckTupleType(shape); !e.empty()) {
            return e;
        }
    } else {
        shape.depth = shape.kind == '3' || shape.kind == '6' ? 3 : 1;
        shape.maxval = 1;
        if (!Number(shape.width) || !Number(shape.height) || (!bitmap && !Number(shape.maxval))) {
            return bitmap ? "Netpbm header: missing or bad width or height"
                          : "Netpbm header: missing or bad width, height or maximum value";
        }
        if (shape.kind >= '4' && !IsSpace(in_.Get())) {
            return "Netpbm header: no white space before the raster";
        }
    }
    if (shape.width < 1 || shape.height < 1 || shape.width > 65535 || shape.height > 65535) {
        return "image of " + std::to_string(shape.width) + " x " + std::to_string(shape.height) +
               ": sizes must be 1 to 65535 for an SGI file";
    }
    if (shape.depth < 1 || shape.depth > 4) {
        return "PAM depth " + std::to_string(shape.depth) + " (only 1 to 4)";
    }
    if (shape.maxval < 1 || shape.maxval > 65535) {
        return "maximum value " + std::to_string(shape.maxval) + " (only 1 to 65535)";
    }
    return {};
}

std::string NetpbmReader::Read(Image& image) {
    NetpbmShape shape;
    if (std::string e = Header(shape); !e.empty()) {
        return e;
    }
    // The limits that guard SGI input, from the header, before any sample is read.
    if (!WithinImageLimits(shape.width, shape.height, GetImageLimits())) {
        return "image of " + std::to_string(shape.width) + " x " + std::to_string(shape.height) +
               " has " + std::to_string(shape.width * shape.height) +
               " pixels, over the limit of " + std::to_string(GetImageLimits().maxPixels);
    }
    image.width = static_cast<std::uint32_t>(shape.width);
    image.height = static_cast<std::uint32_t>(shape.height);
    image.channels = static_cast<std::uint32_t>(shape.depth);
    image.sampleSize = shape.maxval > 255 ? 2 : 1;
    image.maxval = image.sampleSize == 2 ? 65535 : 255;
    return Raster(image, shape);
}

std::string NetpbmReader::Raster(Image& image, const NetpbmShape& shape) {
    const std::uint64_t samples = std::uint64_t{image.width} * image.height * image.channels;
    if (samples * image.sampleSize > SgiDefaultLimit) {
        return "image of " + std::to_string(image.width) + " x " + std::to_string(image.height) +
               " x " + std::to_string(image.channels) + " is over the limit of 1 GiB";
    }
    SampleSink sink(image, shape.maxval);
    std::string error;
    if (shape.kind == '1' || shape.kind == '4') {
        error = BitRaster(sink, shape);
    } else if (shape.kind == '2' || shape.kind == '3') {
        for (std::uint64_t i = 0; i < samples && error.empty(); ++i) {
            std::uint64_t v = 0;
            if (!Number(v)) {
                error = "truncated or bad plain raster at sample " + std::to_string(i);
            } else if (v > shape.maxval) {
                error = "sample " + std::to_string(i) + " is " + std::to_string(v) +
                        ", over the maximum value " + std::to_string(shape.maxval);
            } else {
                sink.Put(v);
            }
        }
    } else {
        error = ByteRaster(sink, shape, samples);
    }
    if (in_.Errno()) {
        return std::string("read error: ") + std::strerror(in_.Errno());
    }
    image.pixels = image.own.data();
    return error;
}

// PBM: plain, a character 0 or 1 per pixel; binary, rows of bits, the first the highest.
std::string NetpbmReader::BitRaster(SampleSink& sink, const NetpbmShape& shape) {
    const std::uint64_t rowBytes = (shape.width + 7) / 8;
    for (std::uint64_t y = 0; y < shape.height; ++y) {
        int byte = 0;
        for (std::uint64_t x = 0; x < shape.width; ++x) {
            int bit = 0;
            if (shape.kind == '1') {
                SkipSpaceAndComments();
                const int c = in_.Get();
                if (c != '0' && c != '1') {
                    return "truncated or bad plain raster at pixel " +
                           std::to_string(y * shape.width + x);
                }
                bit = c - '0';
            } else {
                if (x % 8 == 0 && (byte = in_.Get()) < 0) {
                    return "truncated: the raster needs " +
                           std::to_string(rowBytes * shape.height) + " bytes, the input has " +
                           std::to_string(rowBytes * y + x / 8);
                }
                bit = byte >> (7 - x % 8) & 1;
            }
            sink.Put(bit ? 0 : 1);
        }
    }
    return {};
}

// Binary samples of 1 or 2 bytes, big-endian.
std::string NetpbmReader::ByteRaster(SampleSink& sink, const NetpbmShape& shape,
                                     std::uint64_t samples) {
    const std::uint64_t inBytes = shape.maxval > 255 ? 2 : 1;
    for (std::uint64_t i = 0; i < samples;) {
        if (in_.Fill(inBytes) < inBytes) {
            return "truncated: the raster needs " + std::to_string(samples * inBytes) +
                   " bytes, the input has " + std::to_string(i * inBytes + in_.Held());
        }
        const std::uint64_t n = std::min<std::uint64_t>(samples - i, in_.Held() / inBytes);
        const std::uint8_t* b = in_.Ahead();
        for (std::uint64_t k = 0; k < n; ++k, b += inBytes) {
            const std::uint64_t v = inBytes == 2 ? std::uint64_t{b[0]} << 8 | b[1] : b[0];
            if (v > shape.maxval) {
                return "sample " + std::to_string(i + k) + " is " + std::to_string(v) +
                       ", over the maximum value " + std::to_string(shape.maxval);
            }
            sink.Put(v);
        }
        in_.Skip(n * inBytes);
        i += n;
    }
    return {};
}

// ---- Internal helpers: input ------------------------------------------------

bool IsNetpbm(const std::uint8_t* b) {
    return b[0] == 'P' && b[1] >= '1' && b[1] <= '7';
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
    image.maxval = image.sampleSize == 2 ? 65535 : 255;
    image.owned = std::move(d.pixels);
    image.pixels = image.owned.get();
    return {};
}

// Tells the format from the first two bytes and reads the image: Netpbm here, SGI through the
// decoder's own reading of the descriptor, which applies its limits as it goes.
std::string ReadFrom(InputBytes& in, Image& image) {
    if (in.Fill(2, 2) >= 2 && IsNetpbm(in.Ahead())) {
        return NetpbmReader(in).Read(image);
    }
    if (in.Held() >= 2 && (in.Ahead()[0] << 8 | in.Ahead()[1]) != 474) {
        char text[64];
        std::snprintf(text, sizeof text, "not an SGI image (magic 0x%02x%02x) nor a Netpbm one",
                      in.Ahead()[0], in.Ahead()[1]);
        return text;
    }
    if (in.Errno()) {
        return std::string("read error: ") + std::strerror(in.Errno());
    }
    in.Fill(512, 512); // the header, and no byte past a small image's end
    image.pixmax = SgiHeaderPixmax(in.Ahead(), in.Held());
    return DecodeSgi(SgiFromDescriptor(in.Fd(), in.Ahead(), in.Held()), image);
}

std::string ReadImage(const char* input, Image& image) {
    const bool standardInput = std::strcmp(input, "-") == 0;
    const int fd = standardInput ? 0 : platform::OpenForReading(input);
    if (fd < 0) {
        return std::string("cannot open: ") + std::strerror(errno);
    }
    InputBytes in(fd);
    std::string error = ReadFrom(in, image);
    if (!standardInput) {
        platform::CloseDescriptor(fd);
    }
    return error;
}

// Where SGI samples were stored to a smaller range than their size allows (PIXMAX), that range
// becomes the image's; samples beyond it are clamped, said once.
void ApplyPixmax(Image& image) {
    const std::uint32_t full = image.sampleSize == 2 ? 65535 : 255;
    if (image.pixmax < 1 || image.pixmax >= full) {
        return;
    }
    image.maxval = image.pixmax;
    std::uint64_t clamped = 0;
    const std::uint64_t samples = std::uint64_t{image.width} * image.height * image.channels;
    std::uint8_t* pixels = image.owned.get();
    const auto top = static_cast<std::uint16_t>(image.pixmax);
    for (std::uint64_t i = 0; i < samples; ++i) {
        if (image.sampleSize == 1 && pixels[i] > top) {
            pixels[i] = static_cast<std::uint8_t>(top);
            ++clamped;
        } else if (image.sampleSize == 2) {
            std::uint16_t v = 0;
            std::memcpy(&v, pixels + 2 * i, 2);
            if (v > top) {
                std::memcpy(pixels + 2 * i, &top, 2);
                ++clamped;
            }
        }
    }
    if (clamped) {
        std::fprintf(stderr, "sgiconv: warning: %llu samples above PIXMAX %u, clamped to it\n",
                     static_cast<unsigned long long>(clamped), image.pixmax);
    }
}

// ---- Internal helpers: output -----------------------------------------------

// A sample of image for an output of maximum value maxval: 8-bit samples widen as v * 257,
// 16-bit ones narrow to their high byte, and those of another range scale, rounded.
std::uint32_t OutputSample(std::uint32_t v, const Image& image, std::uint32_t maxval) {
    if (maxval == image.maxval) {
        return v;
    }
    if (image.maxval == 255 && maxval == 65535) {
        return v * 257;
    }
    if (image.maxval == 65535 && maxval == 255) {
        return v >> 8;
    }
    return (v * maxval + image.maxval / 2) / image.maxval;
}

// Writes image as Netpbm of maximum value maxval to stream.
bool WriteNetpbm(std::FILE* stream, const Image& image, Format format, std::uint32_t maxval) {
    const std::uint32_t in = image.channels;
    const std::uint32_t out = format == Format::Pam ? in : format == Format::Ppm ? 3 : 1;
    const std::uint32_t bpc = maxval > 255 ? 2 : 1;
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
                const std::uint32_t sample = OutputSample(v, image, maxval);
                if (bpc == 2) {
                    *dst++ = static_cast<std::uint8_t>(sample >> 8);
                }
                *dst++ = static_cast<std::uint8_t>(sample);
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

int Utf8Main(int argc, char** argv) {
    // Image bytes pass through standard input and output untranslated (Windows would write each
    // 0a byte as 0d 0a); the messages on standard error stay text.
    platform::UseBinaryStandardStreams();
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
        // The encoder's errors of a file's replacement name the path already.
        const std::size_t named = std::strlen(where);
        if (error && std::strncmp(error.text, where, named) == 0 && error.text[named] == ':') {
            std::fprintf(stderr, "sgiconv: %s\n", error.text);
        } else if (error) {
            std::fprintf(stderr, "sgiconv: %s: %s\n", where, error.text);
        }
        return error ? 1 : 0;
    }
    ApplyPixmax(image);
    const std::uint32_t maxval = options.bpc == 0 ? image.maxval : bpc == 2 ? 65535 : 255;
    auto write = [&](std::FILE* stream) { return WriteNetpbm(stream, image, options.to, maxval); };
    FileReplaceResult result;
    if (toStdout && !write(stdout)) {
        result.error = errno;
        result.step = "writing";
        std::snprintf(result.reason, sizeof result.reason, "%s", std::strerror(result.error));
    } else if (!toStdout) {
        result = ReplaceFile(options.output, write);
    }
    if (!result) {
        std::fprintf(stderr, "sgiconv: %s: %s while %s\n", where, result.reason, result.step);
        return 1;
    }
    return 0;
}
