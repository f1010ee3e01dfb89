#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Frame benchmark of the demo against an empty frame on one virtual X server.

Starts a private Xvfb, then, for several runs, the empty-frame program (clear
and swap only, the same 800 x 500 double-buffered window) and the demo, each
read through its own console frame-rate lines. For the demo it steps through
the rendering styles (key m) immediately and with display lists (key d),
without and with the block (key b).
Each measurement is one whole report interval after a settling one: frames
per second as the program printed it, and the process's CPU time (all its
threads, from /proc) over that interval divided by its frames. Prints the
median of the runs for each configuration and its ratio to the empty frame.

With --profile it instead samples the demo's solid, immediate frames with
perf for a few seconds and prints the share of CPU time spent in the
program's own code (the engine-demo binary, which holds the demo and our
three libraries) against the GL implementation, GLU, GLUT and the system,
with the top entries.

Usage: frame_bench.py [--build DIR] [--runs N] [--threads N] [--styles | --profile]
  --build    build folder holding bin/engine-demo, bin/empty-frame, reflect.rgb
             (default: build/bench under the repository), made with
               cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release
               ninja -C build/bench engine-demo empty-frame reflect-image
  --runs     runs of every configuration (default 3)
  --threads  LP_NUM_THREADS for llvmpipe (default: the renderer's own choice)
  --styles   also measure rendering styles 1 and 2, display lists, and each
             of those frames with the block
  --profile  perf profile of the demo instead of the rates
"""

import argparse
import os
import queue
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
from xsession import RATE_LINE, XSession  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")
STYLE_NAMES = ["solid", "wire", "reflect"]


def cpu_seconds(pid):
    """User plus system time of the whole process so far."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


class Program:
    """A program on the session's server whose rate lines arrive with the
    process's CPU time at their arrival."""

    def __init__(self, session, argv, cwd, title, env):
        self.session = session
        self.proc = subprocess.Popen(argv, cwd=cwd, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True,
                                     env=dict(session.env, **env))
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        deadline = time.time() + 30
        while time.time() < deadline:
            out = session.xdotool("search", "--name", title, check=False)
            if out:
                session.window = out.split()[0]
                return
            time.sleep(0.1)
        raise RuntimeError(f"no window titled {title!r}")

    def _read(self):
        for line in self.proc.stdout:
            line = line.rstrip("\n")
            if RATE_LINE.match(line):
                self.lines.put((line, cpu_seconds(self.proc.pid)))

    def next_line(self):
        return self.lines.get(timeout=30)

    def measure(self):
        """Skips the interval under way, then measures the next whole one."""
        _, cpu0 = self.next_line()
        line, cpu1 = self.next_line()
        frames = int(line.split()[0])
        fps = float(line.split()[-2])
        return fps, (cpu1 - cpu0) / frames

    def stop(self):
        self.proc.kill()
        self.proc.wait()


def key(session, name):
    session.key(name)
    time.sleep(0.3)


def run_once(session, build, workdir, env, styles):
    results = {}
    empty = Program(session, [os.path.join(build, "bin", "empty-frame")], workdir,
                    "Empty Frame", env)
    try:
        results["empty frame"] = empty.measure()
    finally:
        empty.stop()

    demo = Program(session, [os.path.join(build, "bin", "engine-demo")], workdir,
                   "OpenGL Engine Demo", env)
    try:
        results["solid, immediate"] = demo.measure()
        if styles:
            # m steps solid -> wire -> reflect -> solid; d switches the lists on.
            # b then adds the block, and the same six frames are measured again.
            for keys, name in [("m", "wire, immediate"), ("m", "reflect, immediate"),
                               ("md", "solid, lists"), ("m", "wire, lists"),
                               ("m", "reflect, lists"),
                               ("b", "reflect, lists, block"), ("m", "solid, lists, block"),
                               ("m", "wire, lists, block"), ("d", "wire, immediate, block"),
                               ("m", "reflect, immediate, block"),
                               ("m", "solid, immediate, block")]:
                for k in keys:
                    key(session, k)
                results[name] = demo.measure()
    finally:
        demo.stop()
    return results


def perf_report(data, limit, *sort):
    out = subprocess.run(["perf", "report", "-i", data, "--stdio", "--no-children",
                          "--percent-limit", str(limit), "--sort", ",".join(sort)],
                         capture_output=True, text=True, check=True).stdout
    return [line for line in out.splitlines() if line.strip() and not line.startswith("#")]


def profile(session, build, workdir, env, seconds=8):
    if shutil.which("perf") is None:
        print("perf is not installed (linux-perf)")
        return 1
    demo = Program(session, [os.path.join(build, "bin", "engine-demo")], workdir,
                   "OpenGL Engine Demo", env)
    data = os.path.join(workdir, "perf.data")
    try:
        demo.next_line()  # past start-up
        subprocess.run(["perf", "record", "-q", "-F", "1999", "-p", str(demo.proc.pid),
                        "-o", data, "--", "sleep", str(seconds)],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    finally:
        demo.stop()
    print(f"perf samples of the demo's process, all threads, {seconds} s, by binary:")
    for line in perf_report(data, 0, "dso")[:12]:
        print("  " + line.strip())
    print("top entries:")
    for line in perf_report(data, 0.5, "dso", "sym")[:15]:
        print("  " + line.strip())
    print("our own code (binary engine-demo), top entries:")
    ours = [line for line in perf_report(data, 0, "dso", "sym") if "engine-demo" in line]
    for line in ours[:12]:
        print("  " + line.strip())
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "bench"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--threads", type=int)
    parser.add_argument("--styles", action="store_true")
    parser.add_argument("--profile", action="store_true")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    for need in ("bin/engine-demo", "bin/empty-frame", "reflect.rgb"):
        if not os.path.exists(os.path.join(build, need)):
            print(f"{os.path.join(build, need)} is missing; build it first (see --help)")
            return 2
    env = {} if args.threads is None else {"LP_NUM_THREADS": str(args.threads)}

    workdir = tempfile.mkdtemp(prefix="frame_bench.")
    shutil.copy(os.path.join(build, "reflect.rgb"), workdir)
    session = XSession()
    if args.profile:
        try:
            return profile(session, build, workdir, env)
        finally:
            session.close()
            shutil.rmtree(workdir, ignore_errors=True)
    runs = []
    try:
        for i in range(args.runs):
            runs.append(run_once(session, build, workdir, env, args.styles))
            print(f"run {i + 1}: " + ", ".join(f"{k} {v[0]:.1f} fps" for k, v in runs[-1].items()),
                  file=sys.stderr)
    finally:
        session.close()
        shutil.rmtree(workdir, ignore_errors=True)

    base_fps = statistics.median(r["empty frame"][0] for r in runs)
    base_cpu = statistics.median(r["empty frame"][1] for r in runs)
    threads = "default" if args.threads is None else args.threads
    print(f"median of {args.runs} runs, 800 x 500, LP_NUM_THREADS {threads}")
    print(f"{'configuration':<20} {'fps':>9} {'CPU ms/frame':>13} {'fps ratio':>10} "
          f"{'CPU ratio':>10}")
    for name in runs[0]:
        fps = statistics.median(r[name][0] for r in runs)
        cpu = statistics.median(r[name][1] for r in runs)
        print(f"{name:<20} {fps:9.1f} {cpu * 1000:13.3f} {fps / base_fps:10.3f} "
              f"{cpu / base_cpu:10.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
