#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""End-to-end checks of the running demo: the real program on a private
virtual X server, started from a temporary folder that holds (or lacks) the
reflection image, read back through its window, its output and its status.

Usage: e2e_demo.py [--runner NAME [COMMAND...] --] PROGRAM REFLECT_RGB CASE
Cases: window, rates, rotate, zoom, notexture. Runners: native (the default) and
wine (COMMAND the Windows tree's emulator). Exit status 0 pass, 1 fail, 77 skip.
"""

import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from systest import (HEIGHT, INSTALLED_TEXTURE, OVERLAY_ROWS, SETTLE, WHITE,  # noqa: E402
                     WIDTH, DemoRun, background, check, count, differing, missing, run_case,
                     scene_box, skip, take_runner, unexpected_lines)
from xsession import WINDOW_TITLE  # noqa: E402


# The lit parts keep the hue of their colour: crankshaft (0.7, 0.7, 1.0) bluish,
# pistons (1.0, 0.5, 0.5) reddish, rods (0.7, 1.0, 0.7) greenish.
def bluish(p):
    return p[2] > p[0] + 25 and p[2] > p[1] + 25


def reddish(p):
    return p[0] > p[1] + 40 and p[0] > p[2] + 40


def greenish(p):
    return p[1] > p[0] + 25 and p[1] > p[2] + 25


def engine_pixels(img):
    """Pixels of the scene (overlay rows left out) that are not the clear colour."""
    return count(img, lambda p: not background(p), scene_box(img))


# ---- cases -------------------------------------------------------------------

def case_window(run):
    run.start(1.5)
    _, _, w, h = run.session.geometry()
    check((w, h) == (WIDTH, HEIGHT), f"window is {w} x {h}, not {WIDTH} x {HEIGHT}")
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
    white = count(img, lambda p: p == WHITE, (0, h - OVERLAY_ROWS, w // 2, h))
    check(white > 100, f"only {white} white pixels in the overlay's corner")


def case_rates(run):
    run.start(1.5)
    time.sleep(10.5)  # two reports at least
    lines = run.stdout().splitlines()
    check(len(lines) >= 1, "no frame-rate line after 12 s")
    bad = unexpected_lines(run.out_path)
    check(not bad, f"lines not in the frame-rate format: {bad[:3]}")
    frames = int(lines[0].split()[0])
    check(frames > 0, f"first report counts {frames} frames")


def pause(run):
    # The crank then stays put, so only the view changes a picture.
    run.key("a")


def case_rotate(run):
    run.start(1.5)
    pause(run)
    before = run.shot()
    again = run.shot()
    check(differing(before, again) == 0, "the paused picture still changes")
    run.session.drag(1, 400, 250, 550, 200)
    time.sleep(SETTLE)
    after = run.shot()
    changed = differing(before, after)
    check(changed > 2000, f"a left drag changed only {changed} pixels")


def case_zoom(run):
    run.start(1.5)
    pause(run)
    near = engine_pixels(run.shot())
    run.session.drag(2, 400, 100, 400, 400)  # 300 pixels down: 3 units farther
    time.sleep(SETTLE)
    far = engine_pixels(run.shot())
    check(far < near * 0.8, f"a middle drag down left the engine at {far} of {near} pixels")


def case_notexture(run):
    if os.path.exists(INSTALLED_TEXTURE):
        return skip(f"{INSTALLED_TEXTURE} is installed")
    res = subprocess.run(run.runner.argv(run.program), cwd=run.dir, env=run.session.env,
                         capture_output=True, timeout=60)
    check(res.returncode == 1, f"status {res.returncode}, not 1")
    want = f"Error: couldn't load texture image file {INSTALLED_TEXTURE}{run.runner.line_end}"
    check(res.stdout == want.encode(), f"standard output {res.stdout!r}")


CASES = {
    "window": (case_window, True),
    "rates": (case_rates, True),
    "rotate": (case_rotate, True),
    "zoom": (case_zoom, True),
    "notexture": (case_notexture, False),
}


def main():
    runner, args = take_runner(sys.argv[1:])
    if len(args) != 3 or args[2] not in CASES:
        print(__doc__)
        return 2
    program, reflect = os.path.abspath(args[0]), os.path.abspath(args[1])
    name = args[2]
    reason = missing()
    if reason:
        return skip(reason)
    case, needs_image = CASES[name]
    run = DemoRun(program, "e2e_demo.", runner)
    try:
        if needs_image:
            shutil.copy(reflect, os.path.join(run.dir, "reflect.rgb"))
        return run_case(name, lambda: case(run))
    finally:
        run.close()


if __name__ == "__main__":
    sys.exit(main())
