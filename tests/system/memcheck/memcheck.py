#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Runs the demo under valgrind memcheck on a private Xvfb for a bounded time while
every option is toggled by xdotool (styles, display lists on and off twice, block,
box, engines), then ends it with Escape.

Passes when valgrind reports no error: no invalid read or write, no use of
uninitialised values, and no definitely-lost block. The suppressions in
system.supp cover the system libraries only; each is commented.

Usage: memcheck.py PROGRAM [--seconds N] [--workdir DIR] [--log FILE]
"""

import argparse
import os
import re
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from systest import default_workdir, missing, skip  # noqa: E402
from xsession import XSession  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
# Each key once or more: three styles back to the first, lists on/off twice,
# block, box, info, the three engines, crank steps, animation off and on.
SEQUENCE = ["m", "m", "m", "d", "d", "d", "d", "b", "x", "i", "e", "e", "e", "r", "r",
            "a", "a", "b", "x", "i"]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("program")
    ap.add_argument("--seconds", type=float, default=15)
    ap.add_argument("--workdir", default=None)
    ap.add_argument("--log", default=None)
    ap.add_argument("--preload", default=None,
                    help="library that keeps unloaded system libraries named (keep-loaded)")
    args = ap.parse_args()
    reason = missing("valgrind", pictures=False)
    if reason:
        return skip(reason)
    workdir = args.workdir or default_workdir(args.program)
    log = args.log or os.path.join(tempfile.mkdtemp(prefix="memcheck-"), "valgrind.txt")
    cmd = ["valgrind", "--tool=memcheck", "--leak-check=full",
           "--show-leak-kinds=definite", "--errors-for-leak-kinds=definite",
           "--track-origins=yes", "--num-callers=40",
           f"--suppressions={os.path.join(HERE, 'system.supp')}",
           f"--log-file={log}", os.path.abspath(args.program)]
    # One llvmpipe thread keeps the run shorter under valgrind's serialisation.
    env = {"LP_NUM_THREADS": "1"}
    if args.preload:
        env["LD_PRELOAD"] = os.path.abspath(args.preload)
    session = XSession()
    try:
        with open(os.devnull, "w") as out:
            session.start(cmd, cwd=workdir, stdout=out, env=env)
        start = time.time()
        i = 0
        while time.time() - start < args.seconds:
            session.key(SEQUENCE[i % len(SEQUENCE)])
            i += 1
            time.sleep(max(0.2, args.seconds / (2 * len(SEQUENCE))))
        session.drag(1, 100, 100, 300, 200)
        session.drag(2, 400, 200, 400, 300)
        session.key("Escape")
        status = session.proc.wait(timeout=300)
    finally:
        session.close()
    with open(log) as f:
        text = f.read()
    summary = re.findall(r"ERROR SUMMARY: .*", text)
    lost = re.findall(r"definitely lost: .*", text)
    print(f"memcheck: {i} keys in {args.seconds:.0f} s, exit status {status}")
    print("memcheck:", lost[-1] if lost else "no leak summary")
    print("memcheck:", summary[-1] if summary else "no error summary")
    print("memcheck: log", log)
    ok = status == 0 and summary and summary[-1].startswith("ERROR SUMMARY: 0 errors")
    if not ok:
        print(text[-20000:])
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
