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
import threading

from case_log import CaseLog


def header(width, height, channels, storage=0, bpc=1, dimension=3):
    data = struct.pack(">HBBHHHH", 474, storage, bpc, dimension, width, height, channels)
    return data + bytes(512 - len(data))


def pam(width, height, depth, maxval, tupltype, raster):
    return ("P7\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL %d\nTUPLTYPE %s\nENDHDR\n" % (
        width, height, depth, maxval, tupltype)).encode() + raster


def sgi(width, height, channels, raster, bpc=1, pixmax=None):
    """A verbatim SGI file of raster, given plane by plane, bottom row first."""
    data = bytearray(header(width, height, channels, bpc=bpc))
    if pixmax is not None:
        data[16:20] = struct.pack(">I", pixmax)
    return bytes(data) + raster


PEAK_LIMIT_KIB = 64 * 1024


class Check(CaseLog):
    # The cases here judge themselves: whether they hold and, for a failure, what was seen.
    expect = CaseLog.record

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def run(self, *args, stdin=b""):
        return subprocess.run([self.sgiconv, *args], input=stdin, capture_output=True)

    def run_measured(self, args, stdin_path):
        """Runs sgiconv with standard input from stdin_path to its end, killed after 60 s; gives
        its exit status (None when killed), its standard error and its peak resident KiB."""
        err_path = self.path("stderr.txt")
        with open(stdin_path, "rb") as stdin, open(err_path, "wb") as err:
            proc = subprocess.Popen([self.sgiconv, *args], stdin=stdin, stdout=subprocess.DEVNULL,
                                    stderr=err)
        timer = threading.Timer(60, proc.kill)
        timer.start()
        _, status, usage = os.wait4(proc.pid, 0)
        timer.cancel()
        proc.returncode = os.waitstatus_to_exitcode(status)  # Popen must not reap it again
        with open(err_path, "rb") as f:
            stderr = f.read().decode()
        os.remove(err_path)
        return (None if proc.returncode < 0 else proc.returncode), stderr, usage.ru_maxrss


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


def inputs_opened_once(c):
    """A FIFO, /dev/stdin and a process substitution are opened once and read through: the bytes
    that tell the format are not read again."""
    raster = bytes(range(256)) * (3 * 200 * 200 // 256) + bytes(3 * 200 * 200 % 256)
    images = [("SGI", c.write("big.sgi", sgi(200, 200, 3, raster))),  # beyond a pipe's buffer
              ("PAM", c.write("big.pam", pam(200, 200, 3, 255, "RGB", raster)))]
    for kind, source in images:
        c.run(source, c.path("want.pam"))
        want = c.read("want.pam")
        fifo = c.path("fifo")
        os.mkfifo(fifo)

        def feed():
            try:
                with open(fifo, "wb") as f, open(source, "rb") as data:
                    f.write(data.read())
            except BrokenPipeError:
                pass

        writer = threading.Thread(target=feed, daemon=True)
        writer.start()
        try:
            result = subprocess.run([c.sgiconv, fifo, c.path("got.pam")], capture_output=True,
                                    timeout=20)
            detail = result.stderr
        except subprocess.TimeoutExpired:
            result, detail = None, "still running after 20 s"
            with open(fifo, "rb"):  # lets a blocked writer, or sgiconv's second open, go on
                pass
        writer.join(5)
        os.remove(fifo)
        c.expect("%s through a FIFO: converted" % kind, result is not None and result.returncode == 0
                 and c.read("got.pam") == want, detail)
        with open(source, "rb") as stdin:
            result = subprocess.run("cat | %s /dev/stdin %s" % (c.sgiconv, c.path("got.pam")),
                                    shell=True, stdin=stdin, capture_output=True)
        c.expect("%s through /dev/stdin on a pipe: converted" % kind,
                 result.returncode == 0 and c.read("got.pam") == want, result.stderr)
        result = subprocess.run(["bash", "-c", '"$0" <(cat "$1") "$2"', c.sgiconv, source,
                                 c.path("got.pam")], capture_output=True)
        c.expect("%s through a process substitution: converted" % kind,
                 result.returncode == 0 and c.read("got.pam") == want, result.stderr)


def bounded_memory(c):
    """Input that is no image, or a header alone that claims a large raster, is refused with its
    reason within 64 MiB: from the first bytes, or as the samples fail to come."""
    cases = [  # (name, arguments, standard input, reason)
        ("zeros on standard input", ["-", c.path("o.pam")], "/dev/zero",
         "not an SGI image (magic 0x0000)"),
        ("a plain PPM header of 18918 x 18918", [c.write("x.ppm", b"P3\n18918 18918\n255\n"),
                                                 c.path("o.sgi")], "/dev/null",
         "has 357890724 pixels, over the limit of 67108864"),
        ("the same on standard input", ["--to", "sgi", "-", "-"], c.path("x.ppm"),
         "has 357890724 pixels, over the limit of 67108864"),
        ("a plain PPM header of 8192 x 8192, 16-bit", [c.write("y.ppm", b"P3\n8192 8192\n65535\n"),
                                                       c.path("o.sgi")], "/dev/null",
         "truncated or bad plain raster at sample 0"),
        ("a PAM header of 8192 x 8192 x 4, 16-bit", ["--to", "sgi", "-", "-"],
         c.write("z.pam", b"P7\nWIDTH 8192\nHEIGHT 8192\nDEPTH 4\nMAXVAL 65535\nENDHDR\n"),
         "truncated"),
    ]
    for name, args, stdin, reason in cases:
        status, stderr, peak = c.run_measured(args, stdin)
        c.expect("%s: status 1, its reason, under 64 MiB" % name,
                 status == 1 and reason in stderr and peak < PEAK_LIMIT_KIB,
                 "status %s, %r, peak %d MiB" % (status, stderr, peak // 1024))
        print("     %s: peak %.1f MiB" % (name, peak / 1024))


def netpbm_details(c):
    """PBM is grey (1 is black); PAM headers as pamfile reads them; the tuple types."""
    grey = b"P7\nWIDTH 3\nHEIGHT 2\nDEPTH 1\nMAXVAL 255\nTUPLTYPE GRAYSCALE\nENDHDR\n" + \
        bytes([255, 0, 255, 0, 0, 255])
    for name, data in [("P1", b"P1\n# bits\n3 2\n0 1 0\n1 1 0\n"), ("P1 without spaces", b"P1 3 2 010110"),
                       ("P4", b"P4\n3 2\n" + bytes([0b01011111, 0b11000000]))]:
        result = c.run(c.write("in.pbm", data), c.path("out.pam"))
        c.expect("%s reads as grey, 1 black" % name,
                 result.returncode == 0 and c.read("out.pam") == grey, result.stderr)
    raster = bytes([1, 2, 3, 4, 5, 6])
    accepted = [  # (name, PAM header lines after P7, depth read)
        ("CRLF line ends, spaces after ENDHDR", b"\r\nWIDTH 1\r\nHEIGHT 2\r\nDEPTH 3\r\n"
         b"MAXVAL 255\r\nTUPLTYPE RGB\r\nENDHDR  \r\n", 3),
        ("no TUPLTYPE: by DEPTH", b"\nWIDTH 3\nHEIGHT 1\nDEPTH 2\nMAXVAL 255\nENDHDR\n", 2),
    ]
    for depth, tupltype in [(1, b"GRAYSCALE"), (2, b"GRAYSCALE_ALPHA"), (3, b"RGB"),
                            (4, b"RGB_ALPHA")]:
        accepted.append((tupltype.decode(), b"\nWIDTH %d\nHEIGHT 1\nDEPTH %d\nMAXVAL 255\n"
                         b"TUPLTYPE %s\nENDHDR\n" % (6 // depth, depth, tupltype), depth))
    for name, lines, depth in accepted:
        result = c.run(c.write("in.pam", b"P7" + lines + raster[:6 // depth * depth]),
                       c.path("out.sgi"))
        back = c.run(c.path("out.sgi"), c.path("back.pam"))
        c.expect("PAM %s: read with depth %d" % (name, depth),
                 result.returncode == 0 and back.returncode == 0
                 and b"DEPTH %d\n" % depth in c.read("back.pam")
                 and c.read("back.pam").endswith(raster[:6 // depth * depth]), result.stderr)
    for tupltype, depth in [("CMYK", 4), ("RGB", 4), ("GRAYSCALE", 3), ("RGB_ALPHA", 2)]:
        data = pam(1, 1, depth, 255, tupltype, bytes(depth))
        if os.path.exists(c.path("out.sgi")):
            os.remove(c.path("out.sgi"))
        result = c.run(c.write("in.pam", data), c.path("out.sgi"))
        stderr = result.stderr.decode()
        c.expect("PAM %s of DEPTH %d: refused, naming both" % (tupltype, depth),
                 result.returncode == 1 and tupltype in stderr and "DEPTH %d" % depth in stderr
                 and not os.path.exists(c.path("out.sgi")), stderr)


def pixmax(c):
    """A PIXMAX from 1 to below the sample range is the output's maxval, a sample above it
    clamped with one warning; 0, or the range or more, changes nothing."""
    wide = lambda *v: struct.pack(">%dH" % len(v), *v)
    cases = [  # (name, SGI file, options, the PAM's MAXVAL, raster, warned)
        ("PIXMAX 15, 8-bit", sgi(3, 1, 1, bytes([15, 7, 20]), pixmax=15), [], 15,
         bytes([15, 7, 15]), True),
        ("PIXMAX 1000, 16-bit", sgi(2, 1, 1, wide(1000, 500), bpc=2, pixmax=1000), [], 1000,
         wide(1000, 500), False),
        ("PIXMAX 15 with --bpc 1: scaled", sgi(2, 1, 1, bytes([15, 7]), pixmax=15), ["--bpc", "1"],
         255, bytes([255, 119]), False),
        ("PIXMAX 1000 with --bpc 2: scaled", sgi(1, 1, 1, wide(500), bpc=2, pixmax=1000),
         ["--bpc", "2"], 65535, wide(32768), False),
    ]
    for value, bpc in [(0, 1), (255, 1), (300, 1), (0, 2), (65535, 2), (70000, 2)]:
        raster = bytes([20, 7]) if bpc == 1 else wide(2000, 7)
        cases.append(("PIXMAX %d, %d-byte samples: as without" % (value, bpc),
                      sgi(2, 1, 1, raster, bpc=bpc, pixmax=value), [], 255 if bpc == 1 else 65535,
                      raster, False))
    for name, data, options, maxval, raster, warned in cases:
        result = c.run(*options, c.write("in.sgi", data), c.path("out.pam"))
        out = c.read("out.pam") if os.path.exists(c.path("out.pam")) else b""
        warnings = result.stderr.count(b"warning")
        c.expect(name, result.returncode == 0 and b"MAXVAL %d\n" % maxval in out
                 and out.endswith(raster) and warnings == (1 if warned else 0),
                 "%r, %r" % (out[-40:], result.stderr))
    # What Netpbm's pnmtosgi writes of maxval 15 and 1000 comes back as it was.
    if shutil.which("pnmtosgi"):
        for maxval, raster in [(15, bytes([0, 7, 15])), (1000, wide(0, 500, 1000))]:
            source = c.write("in.pgm", b"P5 3 1 %d\n" % maxval + raster)
            with open(source, "rb") as stdin, open(c.path("in.sgi"), "wb") as out:
                subprocess.run(["pnmtosgi"], stdin=stdin, stdout=out, stderr=subprocess.DEVNULL,
                               check=True)
            result = c.run("--to", "pgm", c.path("in.sgi"), "-")
            c.expect("pnmtosgi's file of maxval %d reads back as it was" % maxval,
                     result.stdout == b"P5\n3 1\n%d\n" % maxval + raster, result.stdout)
    else:
        print("skip pnmtosgi's files: Netpbm's pnmtosgi is not installed")
    result = c.run(c.write("in.pgm", b"P2 1 1 15 7\n"), c.path("out.sgi"))
    c.expect("writing SGI scales to 255, PIXMAX 255",
             c.read("out.sgi")[16:20] == struct.pack(">I", 255) and c.read("out.sgi")[512:] == b"w")


def messages(c):
    source = c.write("ok.pam", pam(1, 1, 1, 255, "GRAYSCALE", b"\x07"))
    for out in ("/nonexistent/dir/o.sgi", "/nonexistent/dir/o.pam"):
        result = c.run(source, out)
        c.expect("%s: status 1, the path said once" % out,
                 result.returncode == 1 and result.stderr.count(out.encode()) == 1, result.stderr)
    for args in (["--to"], [source, "o.pam", "--to"], ["--bpc"], [source, "o.pam", "--bpc"]):
        result = c.run(*args)
        option = [a for a in args if a.startswith("--")][0]
        c.expect("%r: status 2, the value is missing" % args,
                 result.returncode == 2 and b"sgiconv: %s needs a value" % option.encode()
                 in result.stderr, result.stderr)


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
    inputs_opened_once(check)
    bounded_memory(check)
    netpbm_details(check)
    pixmax(check)
    messages(check)
    return check.finish()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
