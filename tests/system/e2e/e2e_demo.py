#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""End-to-end checks of the running demo: the real program on a private
virtual X server, started from a temporary folder that holds (or lacks) the
reflection image, read back through its window, its output and its status.

Usage: e2e_demo.py PROGRAM REFLECT_RGB CASE
Cases: window, rates, rotate, zoom, notexture. Exit status 0 pass, 1 fail, 77 skip.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from xsession import RATE_LINE, WINDOW_TITLE, XSession  # noqa: E402

try:
    from PIL import Image
except ImportError:  # pragma: no cover - Pillow lives in /usr/bin/python3
    Image = None

INSTALLED_TEXTURE = "/usr/local/share/glintwork/reflect.rgb"
BACKGROUND = (77, 77, 77)  # clear colour 0.3; llvmpipe rounds 76.5 down to 76
OVERLAY_ROWS = 32          # bottom rows that hold the overlay line
SETTLE = 0.6               # seconds for a posted frame to reach the screen


class Failure(Exception):
    pass


def check(cond, message):
    if not cond:
        raise Failure(message)


def load(path):
    return Image.open(path).convert("RGB")


def count(img, pred, box):
    return sum(1 for p in img.crop(box).getdata() if pred(p))


# The lit parts keep the hue of their colour: crankshaft (0.7, 0.7, 1.0) bluish,
# pistons (1.0, 0.5, 0.5) reddish, rods (0.7, 1.0, 0.7) greenish.
def bluish(p):
    return p[2] > p[0] + 25 and p[2] > p[1] + 25


def reddish(p):
    return p[0] > p[1] + 40 and p[0] > p[2] + 40


def greenish(p):
    return p[1] > p[0] + 25 and p[1] > p[2] + 25


def background(p):
    return all(abs(p[i] - BACKGROUND[i]) <= 1 for i in range(3))


def engine_pixels(img):
    """Pixels of the scene (overlay rows left out) that are not the clear colour."""
    box = (0, 0, img.width, img.height - OVERLAY_ROWS)
    return count(img, lambda p: not background(p), box)


class Run:
    """The program running in a fresh folder on a fresh X server."""

    def __init__(self, program, reflect):
        self.dir = tempfile.mkdtemp(prefix="e2e_demo.")
        if reflect:
            shutil.copy(reflect, os.path.join(self.dir, "reflect.rgb"))
        self.out_path = os.path.join(self.dir, "stdout.txt")
        self.program = program
        self.session = XSession()
        self.shots = 0

    def start(self):
        self.out = open(self.out_path, "w")
        self.session.start([self.program], cwd=self.dir, stdout=self.out)
        time.sleep(1.5)

    def shot(self):
        self.shots += 1
        path = os.path.join(self.dir, f"shot{self.shots}.png")
        return load(self.session.screenshot(path))

    def stdout(self):
        with open(self.out_path) as f:
            return f.read()

    def close(self):
        self.session.close()
        shutil.rmtree(self.dir, ignore_errors=True)


# ---- cases -------------------------------------------------------------------

def case_window(run):
    run.start()
    _, _, w, h = run.session.geometry()
    check((w, h) == (800, 500), f"window is {w} x {h}, not 800 x 500")
    names = run.session.xdotool("getwindowname", run.session.window)
    check(names == WINDOW_TITLE, f"window title {names!r}")
    img = run.shot()
    # Two pixels in: the screenshot's crop can take in the window's border.
    for corner in [(2, 2), (w - 3, 2), (w - 3, h - 3 - OVERLAY_ROWS), (2, h - 3 - OVERLAY_ROWS)]:
        check(background(img.getpixel(corner)),
              f"corner {corner} is {img.getpixel(corner)}, not the clear colour")
    middle = (w // 4, h // 8, 3 * w // 4, 7 * h // 8)
    for name, pred in [("crankshaft", bluish), ("piston", reddish), ("rod", greenish)]:
        n = count(img, pred, middle)
        check(n > 200, f"only {n} {name}-coloured pixels in the middle")
    # White text in the overlay's rows at the lower left.
    white = count(img, lambda p: p == (255, 255, 255), (0, h - OVERLAY_ROWS, w // 2, h))
    check(white > 100, f"only {white} white pixels in the overlay's corner")


def case_rates(run):
    run.start()
    time.sleep(10.5)  # two reports at least
    lines = run.stdout().splitlines()
    check(len(lines) >= 1, "no frame-rate line after 12 s")
    for line in lines:
        check(RATE_LINE.match(line), f"line not in the frame-rate format: {line!r}")
    frames = int(lines[0].split()[0])
    check(frames > 0, f"first report counts {frames} frames")


def pause(run):
    # The crank then stays put, so only the view changes a picture.
    run.session.key("a")
    time.sleep(SETTLE)


def case_rotate(run):
    run.start()
    pause(run)
    before = run.shot()
    again = run.shot()
    check(list(before.getdata()) == list(again.getdata()), "the paused picture still changes")
    run.session.drag(1, 400, 250, 550, 200)
    time.sleep(SETTLE)
    after = run.shot()
    changed = sum(1 for p, q in zip(before.getdata(), after.getdata()) if p != q)
    check(changed > 2000, f"a left drag changed only {changed} pixels")


def case_zoom(run):
    run.start()
    pause(run)
    near = engine_pixels(run.shot())
    run.session.drag(2, 400, 100, 400, 400)  # 300 pixels down: 3 units farther
    time.sleep(SETTLE)
    far = engine_pixels(run.shot())
    check(far < near * 0.8, f"a middle drag down left the engine at {far} of {near} pixels")


def case_notexture(run):
    if os.path.exists(INSTALLED_TEXTURE):
        print(f"skip: {INSTALLED_TEXTURE} is installed")
        return 77
    res = subprocess.run([run.program], cwd=run.dir, env=run.session.env, capture_output=True,
                         text=True, timeout=60)
    check(res.returncode == 1, f"status {res.returncode}, not 1")
    want = f"Error: couldn't load texture image file {INSTALLED_TEXTURE}\n"
    check(res.stdout == want, f"standard output {res.stdout!r}")
    return 0


CASES = {
    "window": (case_window, True),
    "rates": (case_rates, True),
    "rotate": (case_rotate, True),
    "zoom": (case_zoom, True),
    "notexture": (case_notexture, False),
}


def main():
    if len(sys.argv) != 4 or sys.argv[3] not in CASES:
        print(__doc__)
        return 2
    program, reflect = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    name = sys.argv[3]
    if Image is None:
        print("skip: Pillow is not available")
        return 77
    for tool in ("Xvfb", "xdotool", "xwd"):
        if shutil.which(tool) is None:
            print(f"skip: {tool} is not installed")
            return 77
    case, needs_image = CASES[name]
    run = Run(program, reflect if needs_image else None)
    try:
        status = case(run)
    except Failure as failure:
        print(f"FAIL {name}: {failure}")
        return 1
    finally:
        run.close()
    print(f"ok {name}")
    return status or 0


if __name__ == "__main__":
    sys.exit(main())
