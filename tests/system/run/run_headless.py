# SPDX-License-Identifier: MIT
"""scripts/run.sh without a display, against a program built already.

Usage: run_headless.py RUN_SH PROGRAM TEXTURE_DIR WIDTHxHEIGHT [GLUT options...]

Runs RUN_SH with DISPLAY unset and the given options, then checks what it
promises: exit status 0, the "screenshot saved" line naming the picture, a
frame-rate line, a picture of the window at WIDTHxHEIGHT that shows a drawn
frame with the engine in its middle, and no process it started left running.
Exit status 0 pass, 1 fail.
"""

import os
import re
import subprocess
import sys
import tempfile
import time

from PIL import Image

BACKGROUND = (77, 77, 77)  # clear colour 0.3; llvmpipe rounds 76.5 down to 76
RATE_LINE = re.compile(r"^\d+ frames in +\d+\.\d{3} seconds = +\d+\.\d{3} FPS$", re.M)
# The engine covers about half of the middle of the window in every size;
# far fewer non-background pixels there means the picture misses it.
MIN_ENGINE_SHARE = 0.20


def children(pid):
    """(pid, command name) of the live processes whose parent is pid."""
    found = set()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        # The name stands in parentheses and may hold spaces; the parent id
        # is the second field after it.
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        if int(stat[stat.rindex(")") + 2:].split()[1]) == pid:
            found.add((int(entry), name))
    return found


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().split(")")[-1].split()[0] != "Z"
    except OSError:
        return False


def run(run_sh, program, texture_dir, options, shot, out_path):
    """Runs run.sh, noting the processes it starts. Returns (status, output, started)."""
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    # The default run of eight seconds leaves room for a slow start before the first
    # frame-rate line, five seconds after the program's clock starts.
    env.pop("GLW_RUN_SECONDS", None)
    env.update(GLW_RUN_PROGRAM=program, GLW_RUN_TEXTURE_DIR=texture_dir, GLW_RUN_SHOT=shot)
    started = set()
    with open(out_path, "w") as out:
        proc = subprocess.Popen(["bash", run_sh, *options], stdout=out,
                                stderr=subprocess.STDOUT, env=env, stdin=subprocess.DEVNULL)
        deadline = time.time() + 100
        while proc.poll() is None and time.time() < deadline:
            started |= children(proc.pid)
            time.sleep(0.1)
        if proc.poll() is None:
            proc.kill()
        proc.wait()
    with open(out_path) as f:
        return proc.returncode, f.read(), started


def is_background(p):
    return all(abs(p[i] - BACKGROUND[i]) <= 1 for i in range(3))


def engine_share(img):
    """Share of the middle half (each way) of img that is neither background nor black."""
    w, h = img.size
    box = img.crop((w // 4, h // 4, w - w // 4, h - h // 4))
    pixels = list(box.getdata())
    engine = sum(1 for p in pixels if not is_background(p) and max(p) > 8)
    return engine / len(pixels)


def main():
    run_sh, program, texture_dir, size = sys.argv[1:5]
    options = sys.argv[5:]
    want = tuple(int(v) for v in size.split("x"))
    failures = []

    def check(ok, what):
        if not ok:
            failures.append(what)

    with tempfile.TemporaryDirectory() as work:
        shot = os.path.join(work, "shot.png")
        status, output, started = run(run_sh, program, texture_dir, options, shot,
                                      os.path.join(work, "out.txt"))
        print(output, end="")
        check(status == 0, f"run.sh ended with status {status}")
        check(f"==> screenshot saved: {shot}\n" in output, "no 'screenshot saved' line for the shot")
        check(RATE_LINE.search(output) is not None, "no frame-rate line")
        names = {name for _, name in started}
        check({"Xvfb", "engine-demo"} <= names, f"did not see Xvfb and the demo start: {names}")
        left = [f"{name} ({pid})" for pid, name in started if alive(pid)]
        check(not left, f"left running: {', '.join(left)}")
        if os.path.exists(shot):
            img = Image.open(shot).convert("RGB")
            check(img.size == want, f"picture is {img.size[0]}x{img.size[1]}, not {size}")
            w, h = img.size
            # The top corners: the info line sits at the lower left.
            for corner in ((2, 2), (w - 3, 2)):
                check(is_background(img.getpixel(corner)),
                      f"corner {corner} is {img.getpixel(corner)}, not the background")
            share = engine_share(img)
            print(f"engine covers {share:.1%} of the middle")
            check(share >= MIN_ENGINE_SHARE, f"the middle shows no engine ({share:.1%})")
        else:
            check(False, f"no picture at {shot}")

    for f in failures:
        print(f"FAIL: {f}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
