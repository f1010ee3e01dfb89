#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The demo's frame rate from several builds, side by side on one virtual X server.

For each run, starts the engine-demo of every build in turn (so the builds
alternate and a change of load on the machine falls on all of them alike), all
in the same 800 x 500 window, and measures one whole report interval after a
settling one, as frame_bench.py does: frames per second as the program printed
it, and the process's CPU time over the interval per frame. Prints, per build,
the median, minimum and maximum of the runs, and the medians' ratios to the
first build's.

The first build is the baseline, for example the plain build against one made
with the binding's diagnostic mode:
  cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release
  cmake -S . -B build/bench-debug -G Ninja -DCMAKE_BUILD_TYPE=Release -DGLINTWORK_GLBIND_DEBUG=ON
  ninja -C build/bench engine-demo reflect-image; ninja -C build/bench-debug engine-demo reflect-image
  bench/frame/compare_builds.py build/bench build/bench-debug

Usage: compare_builds.py [--runs N] [--threads N] [--styles] BUILD [BUILD...]
  BUILD      a build folder holding bin/engine-demo and reflect.rgb, or
             LABEL=FOLDER to name it in the table
  --runs     runs of every build (default 5)
  --threads  LP_NUM_THREADS for llvmpipe (default: the renderer's own choice)
  --styles   also the wire frame and the reflection (key m), after the solid frame
"""

import argparse
import os
import shutil
import statistics
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from frame_bench import Program, XSession, key  # noqa: E402

GEOMETRY = "800x500+0+0"


def run_demo(session, build, workdir, env, styles):
    demo = Program(session, [os.path.join(build, "bin", "engine-demo"), "-geometry", GEOMETRY],
                   workdir, "OpenGL Engine Demo", env)
    results = {}
    try:
        results["solid"] = demo.measure()
        if styles:
            for name in ("wire", "reflect"):
                key(session, "m")
                results[name] = demo.measure()
    finally:
        demo.stop()
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--threads", type=int)
    parser.add_argument("--styles", action="store_true")
    parser.add_argument("builds", nargs="+")
    args = parser.parse_args()
    builds = []
    for entry in args.builds:
        label, _, folder = entry.rpartition("=")
        folder = os.path.abspath(folder)
        label = label or os.path.basename(folder)
        for need in ("bin/engine-demo", "reflect.rgb"):
            if not os.path.exists(os.path.join(folder, need)):
                print(f"{os.path.join(folder, need)} is missing; build it first (see --help)")
                return 2
        builds.append((label, folder))
    env = {} if args.threads is None else {"LP_NUM_THREADS": str(args.threads)}

    # Each build runs in a folder of its own, with its own texture.
    workdirs = {}
    results = {label: [] for label, _ in builds}
    session = XSession()
    try:
        for label, folder in builds:
            workdirs[label] = tempfile.mkdtemp(prefix="compare_builds.")
            shutil.copy(os.path.join(folder, "reflect.rgb"), workdirs[label])
        for i in range(args.runs):
            for label, folder in builds:
                results[label].append(
                    run_demo(session, folder, workdirs[label], env, args.styles))
            print(f"run {i + 1}: " + ", ".join(
                f"{label} {results[label][-1]['solid'][0]:.1f} fps" for label, _ in builds),
                file=sys.stderr)
    finally:
        session.close()
        for workdir in workdirs.values():
            shutil.rmtree(workdir, ignore_errors=True)

    threads = "default" if args.threads is None else args.threads
    print(f"{args.runs} runs, builds alternated, 800 x 500, LP_NUM_THREADS {threads}")
    print(f"{'frame':<8} {'build':<14} {'fps median':>10} {'min':>8} {'max':>8} "
          f"{'CPU ms/frame':>13} {'fps ratio':>10} {'CPU ratio':>10}")
    base_label = builds[0][0]
    for frame in results[base_label][0]:
        base_fps = statistics.median(r[frame][0] for r in results[base_label])
        base_cpu = statistics.median(r[frame][1] for r in results[base_label])
        for label, _ in builds:
            fps = [r[frame][0] for r in results[label]]
            cpu = statistics.median(r[frame][1] for r in results[label])
            print(f"{frame:<8} {label:<14} {statistics.median(fps):10.1f} {min(fps):8.1f} "
                  f"{max(fps):8.1f} {cpu * 1000:13.3f} {statistics.median(fps) / base_fps:10.3f} "
                  f"{cpu / base_cpu:10.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
