# SPDX-License-Identifier: MIT
"""Cross-check of the strict SGI decoder and the encoder, through sgiconv, against Pillow and
ImageMagick, each case judged by a reference that can judge it:

  - 8-bit files of 1, 3 and 4 channels that we write, verbatim and RLE: Pillow and ImageMagick
    read the pixels we started from;
  - files that Pillow writes (verbatim, 8-bit) and that ImageMagick writes (RLE and verbatim at
    8 bits, verbatim at 16): we read the pixels they started from;
  - 16-bit files that we write, verbatim and RLE: ImageMagick reads the full 16-bit samples;
    Pillow reads their high bytes, which our 8-bit result must equal;
  - one-channel files of dimension 3, which Pillow refuses: ImageMagick reads them as we do;
  - 2-channel files (grey and alpha): Pillow refuses them and ImageMagick reads only their grey
    channel, which is checked; the alpha channel is covered by our own round trip alone;
  - ImageMagick's built-in images (rose:, logo:, wizard:, granite:) in RGB, grey and with an
    alpha channel, which it writes as RLE rows that often end in one-sample runs, longer than
    an all-literal packing, and, in RGB, grey and with alpha, 8- and 16-bit, as it writes them
    verbatim: we read what ImageMagick reads back.

  crosscheck.py SGICONV WORKDIR

Prints one line per case and "N passed, N failed"; exits 1 on a failure, 77 when Pillow (for
this interpreter) or ImageMagick's convert is missing.
"""

import os
import random
import subprocess
import sys

from case_log import CaseLog

try:
    from PIL import Image
except ImportError:
    print("Pillow (python3-pil) is not installed for", sys.executable, file=sys.stderr)
    sys.exit(77)

CONVERT = "/usr/bin/convert"
MODES = {1: "L", 3: "RGB", 4: "RGBA"}
RAW = {1: "gray", 2: "gray", 3: "rgb", 4: "rgba"}
TUPLTYPES = {1: "GRAYSCALE", 2: "GRAYSCALE_ALPHA", 3: "RGB", 4: "RGB_ALPHA"}


def pixels(width, height, channels, sample_size, seed):
    """Seeded samples with flat stretches and noise, so that RLE rows hold runs and literals."""
    rng = random.Random(seed)
    out = bytearray()
    for y in range(height):
        for x in range(width):
            flat = x < width // 3
            for z in range(channels):
                for _ in range(sample_size):
                    out.append(40 * z + y % 7 if flat else rng.getrandbits(8))
    return bytes(out)


def pam(width, height, channels, maxval, raster):
    header = "P7\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL %d\nTUPLTYPE %s\nENDHDR\n" % (
        width, height, channels, maxval, TUPLTYPES[channels])
    return header.encode() + raster


def parse_pam(data):
    """(width, height, depth, maxval, raster) of a PAM file as sgiconv writes it."""
    end = data.index(b"ENDHDR\n") + len(b"ENDHDR\n")
    fields = {}
    for line in data[:end].decode().splitlines()[1:-1]:
        key, value = line.split(" ", 1)
        fields[key] = value
    return (int(fields["WIDTH"]), int(fields["HEIGHT"]), int(fields["DEPTH"]),
            int(fields["MAXVAL"]), data[end:])


def high_bytes(raster16):
    return raster16[0::2]


def brief(value):
    """A value for a failure's line: rasters as their sizes."""
    if isinstance(value, bytes):
        return "%d bytes" % len(value)
    if isinstance(value, tuple):
        return "(%s)" % ", ".join(brief(v) for v in value)
    return repr(value)


class Check(CaseLog):
    def expect(self, name, got, want):
        ok = got == want
        self.record(name, ok, "" if ok else "%s, want %s" % (brief(got), brief(want)))

    def ours(self, *args):
        subprocess.run([self.sgiconv, *args], check=True)

    def our_raster(self, sgi, *options):
        """Our decode of an SGI file as (depth, maxval, raster), or sgiconv's message."""
        out = self.path("ours.pam")
        result = subprocess.run([self.sgiconv, *options, sgi, out], capture_output=True)
        if result.returncode != 0:
            return result.stderr.decode(errors="replace").strip()
        with open(out, "rb") as f:
            _, _, depth, maxval, raster = parse_pam(f.read())
        return depth, maxval, raster

    @staticmethod
    def pillow_raster(sgi):
        with Image.open(sgi) as image:
            image.load()
            return image.tobytes()

    @staticmethod
    def magick_raster(sgi, channels, depth):
        return subprocess.run([CONVERT, sgi, "-depth", str(depth), "-endian", "MSB",
                               RAW[channels] + ":-"], check=True, capture_output=True).stdout


# ImageMagick's built-in images, and the conversions that give their grey and alpha forms (it
# writes grey with alpha as four channels).
BUILT_IN = ("rose:", "logo:", "wizard:", "granite:")
VARIANTS = (("RGB", []), ("grey", ["-colorspace", "gray"]), ("RGB with alpha", ["-alpha", "copy"]),
            ("grey with alpha", ["-colorspace", "gray", "-alpha", "copy"]))


def run_built_in(check):
    for image in BUILT_IN:
        for label, conversion in VARIANTS:
            name = "we read ImageMagick's RLE %s in %s" % (image, label)
            sgi = check.path("built-in.sgi")
            subprocess.run([CONVERT, image, *conversion, "-compress", "RLE", "sgi:" + sgi],
                           check=True)
            with open(sgi, "rb") as f:
                header = f.read(12)
            if header[2] != 1 or header[3] != 1:
                check.record(name, False, "ImageMagick wrote storage %d, %d bytes per sample"
                             % (header[2], header[3]))
                continue
            channels = int.from_bytes(header[10:12], "big") if header[5] == 3 else 1
            check.expect(name, check.our_raster(sgi),
                         (channels, 255, check.magick_raster(sgi, channels, 8)))


def run(check):
    run_built_in(check)
    w, h = 131, 37  # rows wider than one packet of 127
    for channels in (1, 3, 4):
        data = pixels(w, h, channels, 1, channels)
        source = check.write("in8.pam", pam(w, h, channels, 255, data))
        for rle in (False, True):
            label = "%d channels, 8-bit, %s" % (channels, "RLE" if rle else "verbatim")
            sgi = check.path("ours.sgi")
            check.ours(*(["--rle"] if rle else []), source, sgi)
            check.expect("Pillow reads ours: " + label, check.pillow_raster(sgi), data)
            check.expect("ImageMagick reads ours: " + label, check.magick_raster(sgi, channels, 8),
                         data)

        pillow_sgi = check.path("pillow.sgi")
        Image.frombytes(MODES[channels], (w, h), data).save(pillow_sgi, format="SGI")
        check.expect("we read Pillow's: %d channels, 8-bit" % channels,
                     check.our_raster(pillow_sgi), (channels, 255, data))
        for compress in ("None", "RLE"):
            magick_sgi = check.path("magick.sgi")
            subprocess.run([CONVERT, source, "-compress", compress, magick_sgi], check=True)
            check.expect("we read ImageMagick's: %d channels, 8-bit, %s" % (channels, compress),
                         check.our_raster(magick_sgi), (channels, 255, data))

        data16 = pixels(w, h, channels, 2, 100 + channels)
        source16 = check.write("in16.pam", pam(w, h, channels, 65535, data16))
        magick_sgi = check.path("magick16.sgi")
        subprocess.run([CONVERT, source16, "-depth", "16", magick_sgi], check=True)
        check.expect("we read ImageMagick's: %d channels, 16-bit" % channels,
                     check.our_raster(magick_sgi), (channels, 65535, data16))
        for rle in (False, True):
            label = "%d channels, 16-bit, %s" % (channels, "RLE" if rle else "verbatim")
            sgi = check.path("ours16.sgi")
            check.ours(*(["--rle"] if rle else []), source16, sgi)
            check.expect("ImageMagick reads ours: " + label,
                         check.magick_raster(sgi, channels, 16), data16)
            _, _, ours8 = check.our_raster(sgi, "--bpc", "1")
            check.expect("our 8-bit result is the high byte: " + label, ours8, high_bytes(data16))
            if channels > 1:  # Pillow gives one-channel 16-bit files as 16-bit samples
                check.expect("Pillow reads ours as its high bytes: " + label,
                             check.pillow_raster(sgi), ours8)

    data = pixels(w, h, 1, 1, 5)
    check.ours(check.write("grey.pam", pam(w, h, 1, 255, data)), check.path("grey.sgi"))
    with open(check.path("grey.sgi"), "rb") as f:
        grey = bytearray(f.read())
    grey[4:6] = b"\x00\x03"  # dimension 3, ZSIZE 1: the same image
    dim3 = check.write("grey3.sgi", bytes(grey))
    check.expect("ImageMagick reads a one-channel file of dimension 3 as we do",
                 check.magick_raster(dim3, 1, 8), check.our_raster(dim3)[2])
    check.expect("we read a one-channel file of dimension 3", check.our_raster(dim3), (1, 255, data))

    data = pixels(w, h, 2, 1, 2)
    source = check.write("in2.pam", pam(w, h, 2, 255, data))
    for rle in (False, True):
        label = "2 channels, 8-bit, %s" % ("RLE" if rle else "verbatim")
        sgi = check.path("ours2.sgi")
        check.ours(*(["--rle"] if rle else []), source, sgi)
        check.expect("ImageMagick reads the grey of ours: " + label,
                     check.magick_raster(sgi, 1, 8), data[0::2])
        check.expect("our round trip keeps grey and alpha: " + label, check.our_raster(sgi),
                     (2, 255, data))


BUILT_IN_VERBATIM = [  # (ImageMagick's arguments, channels, bits)
    (["rose:"], 3, 8),
    (["rose:", "-colorspace", "Gray"], 1, 8),
    (["logo:", "-transparent", "white"], 4, 8),
    (["rose:", "-depth", "16"], 3, 16),
    (["granite:", "-colorspace", "Gray", "-depth", "16"], 1, 16),
]


def built_in_verbatim(check):
    for arguments, channels, bits in BUILT_IN_VERBATIM:
        sgi = check.path("built-in.sgi")
        subprocess.run([CONVERT, *arguments, "-compress", "None", sgi], check=True)
        depth, _, raster = check.our_raster(sgi)
        check.expect("we read ImageMagick's %s as it does" % " ".join(arguments),
                     (depth, raster), (channels, check.magick_raster(sgi, channels, bits)))


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    if not os.access(CONVERT, os.X_OK):
        print("ImageMagick (Debian's imagemagick) is not installed:", CONVERT, file=sys.stderr)
        return 77
    sgiconv, workdir = argv
    check = Check(sgiconv, workdir)
    check.clear()
    run(check)
    built_in_verbatim(check)
    return check.finish()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
