#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Soak test: runs the demo under a private Xvfb for a bounded time and drives it
with a seeded random stream of keys, drags, menu choices and window resizes.

It first takes the program to its high-water marks (largest and smallest
window, menus, turns of the view, every combination of the options; see
prewarm). Every few seconds it gives the window its first size back and
checks that the process lives, that every console line is a frame-rate line,
that the window still draws (a screenshot that is not uniform), and two
memory figures against the warm-up (the first minute, or half of a shorter
run):

- the bytes in use in the C heap, which a leak raises: glibc's own count
  (mallinfo2, all threads' arenas), written by the preloaded heap-stats
  library (tests/support/heap_stats.c) and read with the crank stopped and
  the options at their lowest (see heap_figure). The median of the last
  window's checks may exceed that of the warm-up by at most 2% (see
  Soak.record).
- the resident size, which also holds what the allocator keeps of freed
  memory: every check stays below 1.5 times the median of the warm-up.

It ends the program with Escape and expects status 0. With --expect-leak it
passes only when the heap check fails: run so against a program made to leak
(--preload of tests/support/leak_on_key.c's library), it shows that the
check finds a leak.

Usage: soak.py PROGRAM --heap-stats LIB [--preload LIB]... [--expect-leak]
               [--seconds N] [--seed S] [--workdir DIR] [--report FILE]
"""

import argparse
import collections
import os
import random
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from systest import HEIGHT, WIDTH, default_workdir, missing, skip, unexpected_lines  # noqa: E402
from xsession import XSession, is_uniform, resident_kib  # noqa: E402

KEYS = ["a", "e", "m", "d", "b", "i", "x", "r"]  # every option key but Escape
MENU_ENTRIES = 8
CHECK_EVERY = 5.0
HEAP_GROWTH_LIMIT = 0.02
RESIDENT_LIMIT = 1.5
LEAK_FOUND = "the heap in use grew"
RESIDENT_FOUND = "the resident size reached"
# The largest window the run asks for. The frame buffers' high-water mark
# stays in the process (the allocator keeps freed blocks), so the warm-up
# starts with it.
MAX_WIDTH, MAX_HEIGHT = 1000, 700
PREWARM_MENUS = 60
PREWARM_TURNS = 40
# The eye's distance at start and the range the middle drags keep it in (the
# near and far planes lie at 2 and 50).
START_DISTANCE = 12.0
DISTANCES = (4.0, 30.0)
# A heap figure is taken with the crank stopped, once the samples have held
# still this long after a key (seven samples of heap-stats' 50 ms): the frame
# that the key posts takes a few tens of ms.
STEADY_MS = 300
# The option keys that cycle, with their periods: the heap in use depends on
# all of them by up to 10 MB (see heap_figure).
CYCLES = [("m", 3), ("e", 3), ("b", 2), ("x", 2), ("d", 2)]


class CountingSession(XSession):
    """The X session, counting every input it sends: keys by name, drags,
    menu choices and resizes."""

    def __init__(self):
        super().__init__()
        self.keys_sent = collections.Counter()
        self.inputs = collections.Counter()

    def key(self, name):
        super().key(name)
        self.keys_sent[name] += 1

    def keys(self, names, delay_ms=2):
        super().keys(names, delay_ms)
        self.keys_sent.update(names)

    def drag(self, button, *points):
        super().drag(button, *points)
        self.inputs["drag"] += 1

    def menu_choose(self, index, count, at=(40, 40)):
        chosen = super().menu_choose(index, count, at)
        self.inputs["menu choice"] += chosen
        return chosen

    def resize(self, width, height):
        super().resize(width, height)
        self.inputs["resize"] += 1

    def tally(self):
        keys = sum(self.keys_sent.values())
        return (f"{keys} keys (" + " ".join(f"{k}={v}" for k, v in sorted(self.keys_sent.items()))
                + "), " + ", ".join(f"{v} {k}s" for k, v in sorted(self.inputs.items())))


class HeapStats:
    """The lines that heap_stats.c appends to a file: CLOCK_MONOTONIC in ms
    (Python's time.monotonic) and the bytes in use, among other figures."""

    def __init__(self, path):
        self.path = path
        self.offset = 0
        self.samples = []  # (ms, bytes in use)

    def _read(self):
        try:
            with open(self.path, "rb") as f:
                f.seek(self.offset)
                data = f.read()
        except FileNotFoundError:
            return
        whole = data[:data.rfind(b"\n") + 1]  # a line still being written waits
        self.offset += len(whole)
        for line in whole.decode().splitlines():
            fields = line.split()
            self.samples.append((int(fields[0]), int(fields[1])))

    def steady(self, since_ms, quiet_ms=STEADY_MS, timeout=2.0):
        """The bytes in use (KiB) once they have held still for quiet_ms after
        since_ms, or None when they did not within timeout seconds. With the
        crank stopped the program draws only the frame an input posts, then
        allocates nothing; while it turns, every frame moves the figure."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            time.sleep(0.05)
            self._read()
            recent = [(t, b) for t, b in self.samples if t >= since_ms]
            self.samples = self.samples[-200:]
            if not recent or recent[-1][0] - recent[0][0] < quiet_ms:
                continue
            last_t, last_b = recent[-1]
            if all(b == last_b for t, b in recent if t >= last_t - quiet_ms):
                return last_b // 1024
        if not self.samples:
            raise RuntimeError(f"no heap figures in {self.path} (is heap-stats preloaded?)")
        return None


def press(session, stats, key):
    """Presses a key and returns the heap in use once the frame it posted is done."""
    t = time.monotonic() * 1000
    session.key(key)
    return stats.steady(t)


def descend(session, stats, now):
    """Takes every cycling option in turn through its values and leaves it at
    the one with the least heap in use; None when a figure did not hold still."""
    seen = []
    for key, period in CYCLES:
        values = [now]
        for _ in range(period - 1):
            values.append(press(session, stats, key))
        if None in values:
            return None, seen
        lowest = values.index(min(values))
        now = values[-1]
        for _ in range((lowest - (period - 1)) % period):
            now = press(session, stats, key)
        if now is None:
            return None, seen
        seen.append(f"{key}:" + "/".join(str(v) for v in values))
    return now, seen


def heap_figure(session, stats):
    """The heap in use in the options' lowest state, found from whatever state
    the random stream left, with the crank stopped.

    The figure depends on the options: with the wire-frame style the GL driver
    holds 7 to 10 MB more, with the display lists 0.3 to 1.4 MB, with the
    block, the box or another engine some hundred KB. So every cycling option
    in turn is taken through all its values and left at the one with the
    least in use.
    Returns the figure and the values seen, for the report."""
    presses_of_a = 0
    for _ in range(3):
        # Still for a whole second: the crank is stopped (a loaded machine
        # may take a few hundred ms for a frame, never a second).
        now = stats.steady(time.monotonic() * 1000, quiet_ms=1000, timeout=2.5)
        if now is None:
            session.key("a")
            presses_of_a += 1
            now = stats.steady(time.monotonic() * 1000, quiet_ms=1000, timeout=2.5)
        if now is None:
            continue
        now, seen = descend(session, stats, now)
        if now is not None:
            break
        # A figure that did not hold still: the crank turns after all.
    else:
        raise RuntimeError("the heap in use does not hold still with the crank stopped")
    if presses_of_a % 2:
        session.key("a")  # the crank turns again, as the random stream left it
    return now, " ".join(seen)


def menu_choice(session, rng):
    """Chooses one of the menu's first six entries. The eighth, Exit, would end
    the run, and the seventh (Show Box, also on the key x) is left out too: on
    a loaded machine a release can land one entry off."""
    _, _, w, h = session.geometry()
    at = (rng.randrange(max(w // 2, 1)), rng.randrange(max(h // 2, 1)))
    session.menu_choose(rng.randrange(MENU_ENTRIES - 2), MENU_ENTRIES, at)


def act(session, rng, soak):
    kind = rng.choices(["key", "left", "middle", "menu", "resize"], [6, 2, 2, 1, 1])[0]
    _, _, w, h = session.geometry()
    w, h = max(w, 1), max(h, 1)
    if kind == "key":
        session.key(rng.choice(KEYS))
    elif kind in ("left", "middle"):
        x0, y0, x1, y1 = rng.randrange(w), rng.randrange(h), rng.randrange(w), rng.randrange(h)
        if kind == "middle":
            # A middle drag moves the eye by 0.01 per pixel downwards, without
            # bound: a drag that would leave the range goes the other way, so
            # that the engine stays in view rather than wander off with the
            # drags' random walk.
            if not DISTANCES[0] <= soak.distance + 0.01 * (y1 - y0) <= DISTANCES[1]:
                y0, y1 = y1, y0
            soak.distance += 0.01 * (y1 - y0)
        session.drag(1 if kind == "left" else 2, x0, y0, x1, y1)
    elif kind == "menu":
        menu_choice(session, rng)
    else:
        if rng.random() < 0.3:
            session.resize(1, 1)
        else:
            session.resize(rng.randint(1, MAX_WIDTH), rng.randint(1, MAX_HEIGHT))
    return kind


def option_walk():
    """Keys that pass through every combination of style, display lists, block,
    box and overlay, and every engine in each: a Gray code over the four
    switches (each step flips one), and at every step the three styles and the
    three engines, which come back to where they were. The last key turns the
    last code's one switch off again, so the walk ends where it started."""
    switches = ["x", "b", "i", "d"]
    walk = []
    for n in range(1, 2 ** len(switches) + 1):
        walk += ["m", "m", "m", "e", "e", "e"]
        # The bit that changes between the Gray codes of n - 1 and n; after
        # the last code, its only bit.
        changed = (n ^ (n >> 1)) ^ ((n - 1) ^ ((n - 1) >> 1)) if n < 2 ** len(switches) else n // 2
        walk.append(switches[changed.bit_length() - 1])
    return walk


def prewarm(session, rng):
    """Reaches the program's high-water marks before the warm-up starts: the
    largest and the smallest window; enough menus for the caches behind the
    menu window to fill (they level off after about sixty openings); turns of
    the view and moves of the eye, with the display lists on and then off
    (without them the GL driver's heap in use steps up by about 450 KB, 1.6%,
    within the first minute of the random stream, and stays); and every
    combination of the options once, with a frame drawn in each, for the
    driver's caches of compiled state (about 3 MB of the heap). So the
    pre-warm builds the lists twice, and the run toggles them only as often
    as a person might: its random stream and the checks press d a few
    times a minute."""
    for w, h in ((MAX_WIDTH, MAX_HEIGHT), (1, 1), (WIDTH, HEIGHT)):
        session.resize(w, h)
        time.sleep(0.5)
    for _ in range(PREWARM_MENUS):
        menu_choice(session, rng)
    for _ in range(2):
        session.key("d")
        for _ in range(PREWARM_TURNS):
            session.drag(1, *(rng.randrange(n) for n in (WIDTH, HEIGHT, WIDTH, HEIGHT)))
        # The eye 4 units farther and back, then 4 nearer and back.
        for y0, y1 in ((50, 450), (450, 50), (450, 50), (50, 450)):
            session.drag(2, WIDTH // 2, y0, WIDTH // 2, y1)
    session.keys(option_walk(), delay_ms=100)


def warm_and_recent(checks, now, window, warm_end):
    """The figures of the warm-up (the checks up to warm_end) and those of the
    last window seconds after it."""
    return ([v for t, v in checks if t <= warm_end],
            [v for t, v in checks if t > max(now - window, warm_end)])


def check_output(path, bad):
    bad.extend(f"unexpected console line: {line!r}" for line in unexpected_lines(path))
    with open(path) as f:
        return len(f.read().splitlines())


def by_minute(checks):
    """The lowest and highest check of every minute of the run."""
    spans = {}
    for t, v in checks:
        lo, hi = spans.get(int(t // 60), (v, v))
        spans[int(t // 60)] = (min(lo, v), max(hi, v))
    return " ".join(f"{lo}-{hi}" for _, (lo, hi) in sorted(spans.items()))


class Soak:
    """The run's figures and what it found wrong."""

    def __init__(self, seconds):
        self.warmup = min(60.0, seconds / 2)
        self.rss = []   # (seconds since the warm-up started, KiB)
        self.heap = []  # the same for the bytes in use in the heap
        self.seen = []  # the values heap_figure saw at each check
        self.distance = START_DISTANCE
        self.heap_medians = (0, 0)
        self.rss_base = None
        self.heap_growth = 0.0
        self.problems = []
        self.started = time.time()  # of the random stream, after the pre-warm

    def record(self, now, rss, heap):
        """Adds a check and compares the medians of the heap in use: a leak
        raises every check after it, so it moves the median, while one check
        that finds the driver holding less or more than usual does not. (With
        the same options the figure still depends a little on what came
        before: it is up to 2% lower for a while after the display lists are
        deleted, for example.)"""
        self.rss.append((now, rss))
        self.heap.append((now, heap))
        # The warm-up's checks: those of its first self.warmup seconds, and
        # the first check in any case (a loaded machine may take that long).
        warm_end = max(self.warmup, self.heap[0][0])
        if now <= warm_end:
            return
        warm, recent = warm_and_recent(self.heap, now, self.warmup, warm_end)
        self.heap_medians = statistics.median(warm), statistics.median(recent)
        self.heap_growth = self.heap_medians[1] / self.heap_medians[0] - 1
        if self.heap_growth > HEAP_GROWTH_LIMIT:
            self.problems.append(
                f"{LEAK_FOUND} from {self.heap_medians[0]:.0f} KiB to {self.heap_medians[1]:.0f} "
                f"KiB (medians of the warm-up and of the last {self.warmup:.0f} s)")
        self.rss_base = statistics.median(warm_and_recent(self.rss, now, 0, warm_end)[0])
        peak = max(v for _, v in self.rss)
        if peak >= RESIDENT_LIMIT * self.rss_base:
            self.problems.append(f"{RESIDENT_FOUND} {peak} KiB, {RESIDENT_LIMIT} times the "
                                 f"median of the warm-up ({self.rss_base:.0f} KiB) or more")

    def summary(self, seed, elapsed, counts, tally, lines):
        heap = self.heap_medians
        peak = max((v for _, v in self.rss), default=0)
        ratio = peak / self.rss_base if self.rss_base else 0
        return [
            f"soak: {elapsed:.0f} s, seed {seed}, random actions {sum(counts.values())} "
            + " ".join(f"{k}={v}" for k, v in sorted(counts.items())),
            f"soak: sent in all (pre-warm and checks too): {tally}",
            f"soak: {len(self.heap)} checks; heap in use: median of the warm-up {heap[0]:.0f} KiB, "
            f"of the last {self.warmup:.0f} s {heap[1]:.0f} KiB "
            f"({100 * self.heap_growth:+.1f}%, limit +{100 * HEAP_GROWTH_LIMIT:.0f}%)",
            f"soak: resident size: median of the warm-up {self.rss_base or 0:.0f} KiB, highest check "
            f"{peak} KiB ({ratio:.2f} times, limit {RESIDENT_LIMIT}), "
            f"last {self.rss[-1][1] if self.rss else 0} KiB",
            f"soak: {lines} frame-rate lines",
            "soak: heap in use by minute, lowest and highest check (KiB): " + by_minute(self.heap),
            "soak: resident size by minute, lowest and highest check (KiB): " + by_minute(self.rss),
        ]


def drive(session, soak, stats, args, paths, counts):
    """The random stream and the checks, until the time is up or a check fails."""
    rng = random.Random(args.seed)
    with open(paths["out"], "w") as out, open(paths["err"], "w") as err:
        session.start([os.path.abspath(args.program)], cwd=paths["workdir"], stdout=out,
                      stderr=err, env=paths["env"])
    prewarm(session, rng)
    start = soak.started = time.time()
    next_check = start + CHECK_EVERY
    while time.time() - start < args.seconds and not soak.problems:
        kind = act(session, rng, soak)
        counts[kind] = counts.get(kind, 0) + 1
        time.sleep(rng.uniform(0.02, 0.15))
        if session.proc.poll() is not None:
            soak.problems.append(f"the program ended with status {session.proc.returncode}")
            return
        if time.time() < next_check:
            continue
        # Every check sees the same window size, so the frame buffers'
        # size does not count as growth.
        session.resize(WIDTH, HEIGHT)
        time.sleep(0.3)
        if is_uniform(session.screenshot(os.path.join(paths["tmp"], "check.png"))):
            soak.problems.append("the window shows a uniform picture")
        rss = resident_kib(session.proc.pid)
        heap, seen = heap_figure(session, stats)
        soak.record(time.time() - start, rss, heap)
        soak.seen.append(seen)
        check_output(paths["out"], soak.problems)
        next_check = time.time() + CHECK_EVERY
    if not soak.problems:
        # A 1 x 1 window may not lie under the pointer that gives it focus.
        session.resize(WIDTH, HEIGHT)
        time.sleep(0.5)
        session.key("Escape")
        try:
            status = session.proc.wait(timeout=20)
        except Exception:
            status = None
        if status != 0:
            soak.problems.append(f"Escape ended the program with status {status}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("program")
    ap.add_argument("--heap-stats", required=True, help="the heap-stats library to preload")
    ap.add_argument("--seconds", type=float, default=600)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--workdir", default=None, help="folder holding reflect.rgb")
    ap.add_argument("--report", default=None)
    ap.add_argument("--preload", action="append", default=[],
                    help="another library to preload into the program")
    ap.add_argument("--expect-leak", action="store_true",
                    help="pass only when the heap check fails (and no check but the resident "
                    "size's), for a program that leaks on purpose")
    args = ap.parse_args()
    reason = missing()
    if reason:
        return skip(reason)

    tmp = tempfile.mkdtemp(prefix="soak-")
    stats_path = os.path.join(tmp, "heap.txt")
    preload = ":".join(([os.environ["LD_PRELOAD"]] if os.environ.get("LD_PRELOAD") else [])
                       + [os.path.abspath(p) for p in [args.heap_stats] + args.preload])
    paths = {"tmp": tmp, "out": os.path.join(tmp, "stdout.txt"),
             "err": os.path.join(tmp, "stderr.txt"),
             "workdir": args.workdir or default_workdir(args.program),
             "env": {"LD_PRELOAD": preload, "GLW_HEAP_STATS_FILE": stats_path}}
    soak = Soak(args.seconds)
    counts = {}
    session = CountingSession()
    try:
        drive(session, soak, HeapStats(stats_path), args, paths, counts)
    except RuntimeError as e:
        # An X request on a window that is gone, most likely: say how the
        # program ended rather than only what the driver tripped over.
        time.sleep(0.5)
        soak.problems.append(f"{e}; the program's status: "
                             f"{session.proc.poll() if session.proc else None}")
        with open(paths["err"]) as f:
            soak.problems.extend(f"stderr: {line}" for line in f.read().splitlines()[-10:])
    finally:
        session.close()
    lines = check_output(paths["out"], soak.problems)

    summary = soak.summary(args.seed, time.time() - soak.started, counts, session.tally(), lines)
    for line in summary:
        print(line)
    if args.report:
        with open(args.report, "w") as f:
            f.write("\n".join(summary) + "\n")
            f.write("every check: seconds, heap in use KiB, resident KiB, the heap by option\n")
            f.writelines(f"{t:.0f} {h} {r} {v}\n"
                         for (t, h), (_, r), v in zip(soak.heap, soak.rss, soak.seen))
    problems = list(dict.fromkeys(soak.problems))  # the last console check may repeat one
    if args.expect_leak:
        found = [p for p in problems if p.startswith(LEAK_FOUND)]
        others = [p for p in problems if not p.startswith((LEAK_FOUND, RESIDENT_FOUND))]
        for p in found:
            print("leak found as expected:", p)
        problems = others + ([] if found else ["the leak was not found"])
    for p in problems:
        print("FAIL:", p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
