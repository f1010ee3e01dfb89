# SPDX-License-Identifier: MIT
"""The sgiconv command: what it converts, what it refuses and how, and what it leaves behind.

  sgiconv_test.py SGICONV WORKDIR

Prints one line per case and "N passed, N failed"; exits 1 on a failure.
"""

import os
import shutil
import struct
import subprocess
import sys

from case_log import CaseLog


def header(width, height, channels, storage=0, bpc=1, dimension=3):
    data = struct.pack(">HBBHHHH", 474, storage, bpc, dimension, width, height, channels)
    return data + bytes(512 - len(data))


def pam(width, height, depth, maxval, tupltype, raster):
    return ("P7\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL %d\nTUPLTYPE %s\nENDHDR\n" % (
        width, height, depth, maxval, tupltype)).encode() + raster


class Check(CaseLog):
    # The cases here judge themselves: whether they hold and, for a failure, what was seen.
    expect = CaseLog.record

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def run(self, *args, stdin=b""):
        return subprocess.run([self.sgiconv, *args], input=stdin, capture_output=True)


def refusals(c):
    """Inputs that are not SGI images, or broken ones: status 1, their reason, no output."""
    png = b"\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR" + bytes(64)
    cases = [
        ("a PNG", png, "not an SGI image (magic 0x8950)"),
        ("4 KB of zeros", bytes(4096), "not an SGI image (magic 0x0000)"),
        ("a bad magic", b"\x01\xdb" + header(2, 2, 3)[2:] + bytes(12), "(magic 0x01db)"),
        ("a truncated file", header(100, 100, 3)[:300], "truncated: the header needs 512 bytes"),
        ("a bad plain PGM", b"P2\n2 2\n255\n1 2 3 300\n", "sample 3 is 300, over the maximum"),
    ]
    old = b"old bytes"
    for name, data, reason in cases:
        source = c.write("bad.in", data)
        for out in ("new.pam", "existing.sgi"):
            if os.path.exists(c.path("new.pam")):
                os.remove(c.path("new.pam"))
            c.write("existing.sgi", old)
            result = c.run(source, c.path(out))
            stderr = result.stderr.decode()
            c.expect("%s to %s: status 1 and its reason" % (name, out),
                     result.returncode == 1 and reason in stderr and stderr.startswith("sgiconv: "),
                     "status %d, %r" % (result.returncode, stderr))
            c.expect("%s to %s: nothing left or changed" % (name, out),
                     not os.path.exists(c.path("new.pam")) and c.read("existing.sgi") == old
                     and sorted(os.listdir(c.workdir)) == ["bad.in", "existing.sgi"])
    missing = c.run(c.write("ok.pam", pam(1, 1, 1, 255, "GRAYSCALE", b"\x07")),
                    c.path("no/such/dir.sgi"))
    c.expect("an output folder that does not exist: status 1", missing.returncode == 1,
             missing.stderr)


def usage(c):
    for args in ([], ["only-one"], ["--bpc", "3", "a", "b.sgi"], ["--to", "png", "a", "b"],
                 ["--frobnicate", "a", "b.sgi"], ["a", "b.unknown"], ["a", "-"]):
        result = c.run(*args)
        c.expect("usage error %r: status 2" % args,
                 result.returncode == 2 and b"usage: sgiconv" in result.stderr, result.stderr)
    result = c.run("--help")
    c.expect("--help: status 0, the options on standard output",
             result.returncode == 0 and b"--rle" in result.stdout and b"--bpc" in result.stdout)


def conversions(c):
    rgba = bytes([10, 20, 30, 40, 50, 60, 70, 80])
    source = c.write("rgba.pam", pam(2, 1, 4, 255, "RGB_ALPHA", rgba))
    # Through pipes both ways: standard input to standard output and back.
    sgi = c.run("--to", "sgi", "--rle", "-", "-", stdin=c.read("rgba.pam"))
    back = c.run("--to", "pam", "-", "-", stdin=sgi.stdout)
    c.expect("- and - through pipes keep the pixels",
             sgi.returncode == 0 and back.stdout == c.read("rgba.pam"), back.stderr)

    ppm = c.run(source, c.path("out.ppm"))
    c.expect("RGBA to PPM: alpha dropped with a warning",
             ppm.returncode == 0 and b"warning" in ppm.stderr
             and c.read("out.ppm") == b"P6\n2 1\n255\n" + bytes([10, 20, 30, 50, 60, 70]))

    ga = c.write("ga.pam", pam(2, 1, 2, 255, "GRAYSCALE_ALPHA", bytes([1, 2, 3, 4])))
    c.run(ga, c.path("ga.sgi"))
    c.run(c.path("ga.sgi"), c.path("ga2.pam"))
    c.expect("grey and alpha to PAM as GRAYSCALE_ALPHA",
             b"TUPLTYPE GRAYSCALE_ALPHA" in c.read("ga2.pam") and c.read("ga2.pam") == c.read("ga.pam"))
    refused = c.run(source, c.path("rgba.pgm"))
    c.expect("RGB to PGM is refused", refused.returncode == 1 and not os.path.exists(c.path("rgba.pgm")))

    # Plain Netpbm with a maximum value of 15 scales to 255; above 255 gives 16-bit samples.
    c.write("plain.ppm", b"P3\n# a comment\n1 1\n15\n15 0 7\n")
    c.run(c.path("plain.ppm"), c.path("plain.pam"))
    c.expect("plain PPM of maximum value 15 scales to 255",
             c.read("plain.pam").endswith(b"MAXVAL 255\nTUPLTYPE RGB\nENDHDR\n" + bytes([255, 0, 119])))
    c.write("wide.pgm", b"P5 2 1 1000\n" + struct.pack(">HH", 1000, 500))
    c.run(c.path("wide.pgm"), c.path("wide.sgi"))
    c.run(c.path("wide.sgi"), c.path("wide.pam"))
    c.expect("binary PGM of maximum value 1000 gives 16-bit samples",
             c.read("wide.sgi")[3] == 2 and c.read("wide.pam").endswith(
                 b"MAXVAL 65535\nTUPLTYPE GRAYSCALE\nENDHDR\n" + struct.pack(">HH", 65535, 32768)))
    c.run("--bpc", "2", source, c.path("wide4.sgi"))
    c.run("--bpc", "1", c.path("wide4.sgi"), c.path("narrow4.pam"))
    c.expect("--bpc 2 then --bpc 1 gives the 8-bit samples back",
             c.read("wide4.sgi")[3] == 2 and c.read("narrow4.pam") == c.read("rgba.pam"))

    many = header(1, 1, 5) + bytes([1, 2, 3, 4, 5])
    result = c.run(c.write("five.sgi", many), c.path("five.pam"))
    c.expect("five channels: the first four, with a warning",
             result.returncode == 0 and b"warning" in result.stderr
             and c.read("five.pam").endswith(b"RGB_ALPHA\nENDHDR\n" + bytes([1, 2, 3, 4])))


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    sgiconv, workdir = argv
    check = Check(sgiconv, workdir)
    check.clear()
    refusals(check)
    shutil.rmtree(workdir)
    os.makedirs(workdir)
    usage(check)
    conversions(check)
    return check.finish()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
