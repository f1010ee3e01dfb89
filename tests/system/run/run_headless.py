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
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from systest import RATE_LINE, Findings, background, count, load  # noqa: E402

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


def engine_share(img):
    """Share of the middle half (each way) of img that is neither background nor black."""
    w, h = img.size
    box = (w // 4, h // 4, w - w // 4, h - h // 4)
    engine = count(img, lambda p: not background(p) and max(p) > 8, box)
    return engine / ((box[2] - box[0]) * (box[3] - box[1]))


def main():
    run_sh, program, texture_dir, size = sys.argv[1:5]
    options = sys.argv[5:]
    want = tuple(int(v) for v in size.split("x"))
    findings = Findings()
    check = findings.check

    with tempfile.TemporaryDirectory() as work:
        shot = os.path.join(work, "shot.png")
        status, output, started = run(run_sh, program, texture_dir, options, shot,
                                      os.path.join(work, "out.txt"))
        print(output, end="")
        check(status == 0, f"run.sh ended with status {status}")
        check(f"==> screenshot saved: {shot}\n" in output, "no 'screenshot saved' line for the shot")
        check(any(RATE_LINE.match(line) for line in output.splitlines()), "no frame-rate line")
        names = {name for _, name in started}
        check({"Xvfb", "engine-demo"} <= names, f"did not see Xvfb and the demo start: {names}")
        left = [f"{name} ({pid})" for pid, name in started if alive(pid)]
        check(not left, f"left running: {', '.join(left)}")
        if os.path.exists(shot):
            img = load(shot)
            check(img.size == want, f"picture is {img.size[0]}x{img.size[1]}, not {size}")
            w, h = img.size
            # The top corners: the info line sits at the lower left.
            for corner in ((2, 2), (w - 3, 2)):
                check(background(img.getpixel(corner)),
                      f"corner {corner} is {img.getpixel(corner)}, not the background")
            share = engine_share(img)
            print(f"engine covers {share:.1%} of the middle")
            check(share >= MIN_ENGINE_SHARE, f"the middle shows no engine ({share:.1%})")
        else:
            check(False, f"no picture at {shot}")

    return findings.report()


if __name__ == "__main__":
    sys.exit(main())
