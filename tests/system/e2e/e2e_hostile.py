#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""End-to-end checks of the demo started in an unfriendly environment: with a
standard descriptor closed, or with standard output on a full device. The
program must keep its X connection off descriptors 0 to 2, keep drawing, stay
responsive to Escape and exit with status 0.

Usage: e2e_hostile.py PROGRAM REFLECT_RGB CASE
Cases: stdin-closed, stdout-closed, stderr-closed, stdout-full.
Exit status 0 pass, 1 fail, 77 skip.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from xsession import XSession  # noqa: E402

# Long enough for the first frame-rate report, due five seconds after start.
PAST_FIRST_REPORT = 6.5
EXIT_WAIT = 15  # seconds for the program to end after Escape


class Failure(Exception):
    pass


def descriptor_targets(pid):
    """What descriptors 0, 1 and 2 of the process refer to, e.g. '/dev/null'."""
    return [os.readlink(f"/proc/{pid}/fd/{fd}") if os.path.exists(f"/proc/{pid}/fd/{fd}")
            else None for fd in range(3)]


def run_case(session, program, folder, closed=None, stdout_path=None):
    """Runs the program with descriptor `closed` closed (through the shell's
    n>&-), or with standard output on stdout_path; returns a list of problems."""
    if closed is not None:
        argv = ["/bin/sh", "-c", f'exec "$0" {closed}>&-', program]
        out = subprocess.DEVNULL
    else:
        argv = [program]
        out = open(stdout_path, "w")
    problems = []
    session.start(argv, cwd=folder, stdout=out, stderr=subprocess.DEVNULL)
    pid = session.proc.pid
    targets = descriptor_targets(pid)
    if closed is not None and targets[closed] != "/dev/null":
        problems.append(f"descriptor {closed} refers to {targets[closed]!r}, not /dev/null")
    for fd, target in enumerate(targets):
        if target is not None and target.startswith("socket:"):
            problems.append(f"descriptor {fd} is a socket ({target}): the X connection")

    time.sleep(PAST_FIRST_REPORT)
    if session.proc.poll() is not None:
        problems.append(f"the program ended by itself with status {session.proc.returncode}")
        return problems
    session.key("Escape")
    try:
        status = session.proc.wait(timeout=EXIT_WAIT)
    except subprocess.TimeoutExpired:
        problems.append(f"still running {EXIT_WAIT} s after Escape")
        return problems
    if status != 0:
        problems.append(f"status {status} after Escape, not 0")
    return problems


CASES = {
    "stdin-closed": {"closed": 0},
    "stdout-closed": {"closed": 1},
    "stderr-closed": {"closed": 2},
    "stdout-full": {"stdout_path": "/dev/full"},
}


def main():
    if len(sys.argv) != 4 or sys.argv[3] not in CASES:
        print(__doc__)
        return 2
    program, reflect, name = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]
    for tool in ("Xvfb", "xdotool"):
        if shutil.which(tool) is None:
            print(f"skip: {tool} is not installed")
            return 77
    if name == "stdout-full" and not os.path.exists("/dev/full"):
        print("skip: no /dev/full")
        return 77
    folder = tempfile.mkdtemp(prefix="e2e_hostile.")
    shutil.copy(reflect, os.path.join(folder, "reflect.rgb"))
    session = XSession()
    try:
        problems = run_case(session, program, folder, **CASES[name])
    finally:
        session.close()
        shutil.rmtree(folder, ignore_errors=True)
    for problem in problems:
        print(f"FAIL {name}: {problem}")
    if not problems:
        print(f"ok {name}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
