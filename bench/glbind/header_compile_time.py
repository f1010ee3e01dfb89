#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Compile time of the binding's header, against the header of an earlier revision.

Compiles two small translation units, one that only includes "glbind/glbind.h"
and one that includes it and calls a few commands, three ways each:

  base   the header as an earlier revision had it (git show REV:src/glbind/...)
  plain  the working tree's header, as every program without GLBIND_DEBUG reads it
  debug  the working tree's header with -DGLBIND_DEBUG (the diagnostic mode)

The compilations alternate (base, plain, debug, base, ...) so that a change of
load on the machine falls on all three alike. Each time is the compiler's CPU
time (user plus system, from the child's resource usage); the wall time is
printed beside it. Prints the median, minimum and maximum of the runs, each
median's ratio to the base's, and the size of the preprocessed unit (bytes and
lines, which no load on the machine changes).

Usage: header_compile_time.py [--base REV] [--runs N] [--cxx COMPILER] [FLAGS...]
  --base  revision whose header is the baseline (default 83bf9e2, the last one
          before the diagnostic mode)
  --runs  compilations of every unit and variant (default 15)
  --cxx   the C++ compiler (default c++)
  FLAGS   compiler flags (default: those of the Release build,
          -std=c++17 -O3 -Wall -Wextra -ffp-contract=off)
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
HEADERS = ("glbind.h", "glbind_registry.h")
DEFAULT_FLAGS = ["-std=c++17", "-O3", "-Wall", "-Wextra", "-ffp-contract=off"]

UNITS = {
    "include only": '#include "glbind/glbind.h"\n',
    "include and calls": """#include "glbind/glbind.h"

void Draw(GLuint texture) {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glBegin(GL_TRIANGLES);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(1.0f, 0.0f, 0.0f);
    glVertex3f(0.0f, 1.0f, 0.0f);
    glEnd();
    if (glGetError() != GL_NO_ERROR) {
        glFinish();
    }
}
""",
}


def compile_once(argv):
    """CPU and wall seconds of one compilation."""
    with tempfile.TemporaryFile() as log:  # a file, not a pipe: wait4 then cannot block on it
        start = time.perf_counter()
        proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=log)
        _, status, usage = os.wait4(proc.pid, 0)
        wall = time.perf_counter() - start
        proc.returncode = os.waitstatus_to_exitcode(status)
        log.seek(0)
        err = log.read().decode()
    if proc.returncode != 0 or err:
        raise RuntimeError(f"{' '.join(argv)} failed or warned:\n{err}")
    return usage.ru_utime + usage.ru_stime, wall


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--base", default="83bf9e2")
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--cxx", default="c++")
    parser.add_argument("flags", nargs="*")
    args = parser.parse_args()
    flags = args.flags or DEFAULT_FLAGS

    work = tempfile.mkdtemp(prefix="header_compile_time.")
    try:
        base_dir = os.path.join(work, "base")
        os.makedirs(os.path.join(base_dir, "glbind"))
        for name in HEADERS:
            text = subprocess.run(["git", "-C", ROOT, "show", f"{args.base}:src/glbind/{name}"],
                                  check=True, capture_output=True).stdout
            with open(os.path.join(base_dir, "glbind", name), "wb") as f:
                f.write(text)
        variants = {
            "base": ["-I", base_dir],
            "plain": ["-I", os.path.join(ROOT, "src")],
            "debug": ["-I", os.path.join(ROOT, "src"), "-DGLBIND_DEBUG"],
        }
        sources = {}
        for unit, text in UNITS.items():
            sources[unit] = os.path.join(work, unit.replace(" ", "_") + ".cpp")
            with open(sources[unit], "w") as f:
                f.write(text)

        # The preprocessed size: what the compiler reads, independent of the machine's load.
        sizes = {}
        for unit, source in sources.items():
            for variant, extra in variants.items():
                text = subprocess.run([args.cxx, *flags, *extra, "-E", "-P", source], check=True,
                                      capture_output=True).stdout
                sizes[(unit, variant)] = (len(text), text.count(b"\n"))
        times = {(u, v): [] for u in UNITS for v in variants}
        for unit, source in sources.items():
            for variant, extra in variants.items():  # one unmeasured pass warms the caches
                compile_once([args.cxx, *flags, *extra, "-c", source, "-o", os.devnull])
        for _ in range(args.runs):
            for unit, source in sources.items():
                for variant, extra in variants.items():
                    times[(unit, variant)].append(
                        compile_once([args.cxx, *flags, *extra, "-c", source, "-o", os.devnull]))
    finally:
        shutil.rmtree(work, ignore_errors=True)

    version = subprocess.run([args.cxx, "--version"], capture_output=True,
                             text=True).stdout.splitlines()[0]
    print(f"{version}; {' '.join(flags)}; base {args.base}; {args.runs} runs, alternated")
    print(f"{'unit':<18} {'variant':<6} {'CPU median':>10} {'min':>7} {'max':>7} "
          f"{'wall median':>11} {'ratio to base':>14} {'preprocessed':>21}")
    for unit in UNITS:
        base = statistics.median(cpu for cpu, _ in times[(unit, "base")])
        for variant in variants:
            cpus = [cpu for cpu, _ in times[(unit, variant)]]
            walls = [wall for _, wall in times[(unit, variant)]]
            median = statistics.median(cpus)
            print(f"{unit:<18} {variant:<6} {median:9.3f}s {min(cpus):6.3f}s {max(cpus):6.3f}s "
                  f"{statistics.median(walls):10.3f}s {median / base:14.3f} "
                  f"{sizes[(unit, variant)][0]:>9} B {sizes[(unit, variant)][1]:>7} l")
    return 0


if __name__ == "__main__":
    sys.exit(main())
