#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The installed packages' programs on a private virtual X server.

Usage: run_installed.py BINDIR DATADIR [CONSUMER...]

engine-demo from BINDIR, started in an empty folder, finds the texture that
the package put in DATADIR/glintwork, opens its window, draws frames (the
picture changes and the frame-rate line comes), and Escape ends it with
status 0 and nothing on standard error. glbind-info reports a bound context
from a GLUT window and from EGL. Each CONSUMER (a program built against the
development package) prints its "OpenGL X.Y on ..." line in a window.
Exit status 0 pass, 1 fail, 77 skip.
"""

import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from systest import (INSTALLED_TEXTURE, DemoRun, Findings, background, count,  # noqa: E402
                     differing, missing, scene_box, skip, unexpected_lines)

FINDINGS = Findings()
check = FINDINGS.check
CONSUMER_LINE = re.compile(r"^OpenGL [1-9][0-9]*\.[0-9]+ on .+; GL_ARB_window_pos "
                           r"(advertised|absent)$")


def run_demo(bindir, datadir):
    program = os.path.join(bindir, "engine-demo")
    texture = os.path.join(datadir, "glintwork", "reflect.rgb")
    check(os.path.isfile(texture), f"no texture at {texture}")
    if os.path.exists(INSTALLED_TEXTURE):
        print(f"note: {INSTALLED_TEXTURE} exists and is read first")
    run = DemoRun(program, "glw-package-")
    try:
        run.start(1.5)
        first = run.shot()
        time.sleep(0.5)
        second = run.shot()
        drawn = count(first, lambda p: not background(p), scene_box(first))
        check(drawn > 5000, f"only {drawn} pixels of the engine in the window")
        moved = differing(first, second)
        check(moved > 0, "two pictures half a second apart are the same: no frames drawn")
        # The first frame-rate report comes after five seconds of frames.
        deadline = time.time() + 15
        while time.time() < deadline and not run.stdout().strip():
            time.sleep(0.25)
        lines = run.stdout().splitlines()
        check(bool(lines) and not unexpected_lines(run.out_path),
              f"standard output is not frame-rate lines: {lines[:3]}")
        run.key("Escape", settle=0)
        status = run.wait_exit()
        check(status == 0, f"Escape ended the installed demo with status {status}")
        with open(run.err_path) as f:
            errors = f.read()
        check(not errors, f"the installed demo wrote to standard error: {errors.strip()}")
        print(f"engine-demo: {drawn} engine pixels, {moved} changed in 0.5 s, "
              f"{len(lines)} rate line(s), status {status}")
    finally:
        run.close()


def run_program(argv, env):
    res = subprocess.run(argv, capture_output=True, text=True, env=env, timeout=60,
                         cwd="/")
    return res.returncode, res.stdout, res.stderr


def run_tools(bindir, consumers):
    # One more server, for the windows of glbind-info and the consumers.
    run = DemoRun(os.path.join(bindir, "engine-demo"), "glw-package-tools-")
    env = run.session.env
    try:
        info = os.path.join(bindir, "glbind-info")
        for argv, context in (([info], "context: glut compatibility"),
                              ([info, "--egl"], "context: egl compatibility")):
            status, out, err = run_program(argv, env)
            lines = out.splitlines()
            check(status == 0 and lines[:1] == [context] and "result: 1" in lines,
                  f"{' '.join(argv)}: status {status}, output {lines[:2]}, stderr {err.strip()}")
        for program in consumers:
            status, out, err = run_program([program], env)
            check(status == 0 and CONSUMER_LINE.match(out.strip()),
                  f"{program}: status {status}, output {out.strip()!r}, stderr {err.strip()}")
            print(f"{os.path.basename(program)}: {out.strip()}")
    finally:
        run.close()


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    bindir, datadir, consumers = sys.argv[1], sys.argv[2], sys.argv[3:]
    why = missing()
    if why:
        return skip(why)
    try:
        run_demo(bindir, datadir)
        run_tools(bindir, consumers)
    except (RuntimeError, subprocess.SubprocessError, OSError) as error:
        check(False, f"{type(error).__name__}: {error}")
    return FINDINGS.report()


if __name__ == "__main__":
    sys.exit(main())
