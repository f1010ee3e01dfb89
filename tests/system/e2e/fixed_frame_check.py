#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""One frame of the demo across platforms: fixed_frame of a Linux tree, run
natively, and fixed_frame of a Windows tree, run under Wine, each draw a frame
at the same crank angle and overlay rate on a private virtual X server; the
two read-backs may differ in at most 0.1 % of their pixels, and there by at
most 2 levels.

Usage: fixed_frame_check.py --runner NAME [COMMAND...] -- PROGRAM NATIVE_PROGRAM
                            REFLECT_RGB ENGINE NATIVE_ENGINE
PROGRAM runs through the runner (the Windows tree's emulator) with ENGINE,
NATIVE_PROGRAM natively with NATIVE_ENGINE: the same engine must agree,
another must not. Exit status 0 pass, 1 fail, 77 skip.
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from systest import RUNNERS, missing, note, skip, take_runner  # noqa: E402
from xsession import XSession  # noqa: E402

MAX_SHARE = 0.001  # of the pixels that may differ
MAX_LEVELS = 2     # by which a differing pixel's channels may differ


def read_ppm(path):
    """(width, height, bytes) of a binary PPM as fixed_frame writes it."""
    with open(path, "rb") as f:
        data = f.read()
    fields = data.split(maxsplit=4)
    if fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError(f"{path} is no 8-bit binary PPM")
    return int(fields[1]), int(fields[2]), fields[4]


def frame(argv, reflect, engine):
    """The frame that argv + [engine, out.ppm] draws in a folder holding the texture."""
    folder = tempfile.mkdtemp(prefix="fixed_frame.")
    session = XSession()
    try:
        shutil.copy(reflect, os.path.join(folder, "reflect.rgb"))
        out = os.path.join(folder, "frame.ppm")
        res = subprocess.run(argv + [engine, out], cwd=folder, env=session.env,
                             capture_output=True, text=True, timeout=100)
        if res.returncode != 0:
            raise RuntimeError(f"{' '.join(argv)} {engine}: status {res.returncode}, "
                               f"standard error {res.stderr.strip()!r}")
        return read_ppm(out)
    finally:
        session.close()
        shutil.rmtree(folder, ignore_errors=True)


def compare(a, b):
    """None when the frames agree, else what is wrong."""
    (wa, ha, pa), (wb, hb, pb) = a, b
    if (wa, ha) != (wb, hb):
        return f"the frames are {wa} x {ha} and {wb} x {hb}"
    differing, worst = 0, 0
    for i in range(0, len(pa), 3):
        d = max(abs(pa[i + c] - pb[i + c]) for c in range(3))
        if d:
            differing += 1
            worst = max(worst, d)
    pixels = wa * ha
    note(pixels=pixels, differing=differing, most_levels=worst)
    if differing > pixels * MAX_SHARE or worst > MAX_LEVELS:
        return (f"the frames differ in {differing} of {pixels} pixels "
                f"({100.0 * differing / pixels:.3f} %), by up to {worst} levels")
    return None


def main():
    runner, args = take_runner(sys.argv[1:])
    if len(args) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    program, native, reflect = (os.path.abspath(p) for p in args[:3])
    engine, native_engine = args[3:]
    reason = missing(pictures=False)
    if reason:
        return skip(reason)
    if not os.path.exists(native):
        return skip(f"no native {native}: scripts/test.sh builds that tree before this stage")
    problem = compare(frame(runner.argv(program), reflect, engine),
                      frame(RUNNERS["native"]([]).argv(native), reflect, native_engine))
    if problem:
        print(f"FAIL: {problem}")
        return 1
    print("PASS: the frames agree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
