#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Soak test: runs the demo under a private Xvfb for a bounded time and drives it
with a seeded random stream of keys, drags, menu choices and window resizes.

It first takes the system libraries to their high-water marks (largest and
smallest window, menus, display-list builds; see prewarm). Every few seconds
it checks that the process lives, that its resident memory has not grown by
more than 5% since the warm-up (the first minute, or half of a shorter run;
see floor_growth), that every console line is a frame-rate line, and that
the window still draws (a screenshot that is not uniform). It ends the
program with Escape and expects status 0.

Usage: soak.py PROGRAM [--seconds N] [--seed S] [--workdir DIR] [--report FILE]
"""

import argparse
import os
import random
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from systest import HEIGHT, WIDTH, default_workdir, missing, skip, unexpected_lines  # noqa: E402
from xsession import XSession, is_uniform, resident_kib  # noqa: E402

KEYS = ["a", "e", "m", "d", "b", "i", "x", "r"]  # every option key but Escape
MENU_ENTRIES = 8
CHECK_EVERY = 5.0
# The largest window the run asks for. The frame buffers' high-water mark
# stays in the process (the allocator keeps freed blocks), so the warm-up
# starts with it.
MAX_WIDTH, MAX_HEIGHT = 1000, 700
PREWARM_MENUS = 60
PREWARM_LIST_TOGGLES = 1200  # 600 builds of the twelve lists


def menu_choice(session, rng):
    """Chooses one of the menu's first six entries. The eighth, Exit, would end
    the run, and the seventh (Show Box, also on the key x) is left out too: on
    a loaded machine a release can land one entry off."""
    _, _, w, h = session.geometry()
    at = (rng.randrange(max(w // 2, 1)), rng.randrange(max(h // 2, 1)))
    session.menu_choose(rng.randrange(MENU_ENTRIES - 2), MENU_ENTRIES, at)


def act(session, rng):
    kind = rng.choices(["key", "left", "middle", "menu", "resize"], [6, 2, 2, 1, 1])[0]
    _, _, w, h = session.geometry()
    w, h = max(w, 1), max(h, 1)
    if kind == "key":
        session.key(rng.choice(KEYS))
    elif kind in ("left", "middle"):
        pts = [rng.randrange(w), rng.randrange(h), rng.randrange(w), rng.randrange(h)]
        session.drag(1 if kind == "left" else 2, *pts)
    elif kind == "menu":
        menu_choice(session, rng)
    else:
        if rng.random() < 0.3:
            session.resize(1, 1)
        else:
            session.resize(rng.randint(1, MAX_WIDTH), rng.randint(1, MAX_HEIGHT))
    return kind


def prewarm(session, rng):
    """Reaches the system libraries' high-water marks before the warm-up ends:
    the largest and the smallest window; enough menus for the caches behind
    the menu window to fill (they level off after about sixty openings); and
    enough display-list builds for the GL driver's compile-time allocations to
    level off (a few thousand compiled lists, measured with a plain program
    that compiles and deletes one list in a loop: 6 MB, then flat)."""
    for w, h in ((MAX_WIDTH, MAX_HEIGHT), (1, 1), (WIDTH, HEIGHT)):
        session.resize(w, h)
        time.sleep(0.5)
    for _ in range(PREWARM_MENUS):
        menu_choice(session, rng)
    # An even number of presses leaves the lists as they were.
    for _ in range(PREWARM_LIST_TOGGLES // 100):
        session.keys(["d"] * 100)


def floor_growth(rss, now, window):
    """The lowest resident size of the last window seconds against the lowest
    of the warm-up (the first window seconds), as a fraction of the latter.

    A single check also sees what the current options hold: the GL driver's
    wire-frame path keeps about 9 MB while that style is on, nearly a tenth
    of the whole. Memory that leaks stays, so it raises every later check,
    the lowest included; what an option holds goes again when the option
    changes, so the lowest check of a window is the one to compare."""
    warm = [k for t, k in rss if t <= window]
    recent = [k for t, k in rss if t > now - window]
    base = min(warm)
    return base, min(recent), (min(recent) - base) / base


def check_output(path, bad):
    bad.extend(f"unexpected console line: {line!r}" for line in unexpected_lines(path))
    with open(path) as f:
        return len(f.read().splitlines())


def by_minute(rss):
    """The lowest and highest check of every minute of the run."""
    spans = {}
    for t, kib in rss:
        lo, hi = spans.get(int(t // 60), (kib, kib))
        spans[int(t // 60)] = (min(lo, kib), max(hi, kib))
    return [spans[m] for m in sorted(spans)]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("program")
    ap.add_argument("--seconds", type=float, default=600)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--workdir", default=None, help="folder holding reflect.rgb")
    ap.add_argument("--report", default=None)
    args = ap.parse_args()
    reason = missing()
    if reason:
        return skip(reason)

    rng = random.Random(args.seed)
    workdir = args.workdir or default_workdir(args.program)
    tmp = tempfile.mkdtemp(prefix="soak-")
    out_path = os.path.join(tmp, "stdout.txt")
    problems = []
    counts = {}
    rss = []
    err_path = os.path.join(tmp, "stderr.txt")
    start = time.time()
    baseline = floor = None
    growth = 0.0
    lines = 0
    session = XSession()
    try:
        with open(out_path, "w") as out, open(err_path, "w") as err:
            session.start([os.path.abspath(args.program)], cwd=workdir, stdout=out, stderr=err)
        prewarm(session, rng)
        start = time.time()
        warmup = min(60.0, args.seconds / 2)
        next_check = start + CHECK_EVERY
        while time.time() - start < args.seconds and not problems:
            kind = act(session, rng)
            counts[kind] = counts.get(kind, 0) + 1
            time.sleep(rng.uniform(0.02, 0.15))
            if session.proc.poll() is not None:
                problems.append(f"the program ended with status {session.proc.returncode}")
                break
            if time.time() < next_check:
                continue
            next_check = time.time() + CHECK_EVERY
            # Every check sees the same window size, so the frame buffers'
            # size does not count as growth.
            session.resize(WIDTH, HEIGHT)
            time.sleep(0.3)
            shot = session.screenshot(os.path.join(tmp, "check.png"))
            if is_uniform(shot):
                problems.append("the window shows a uniform picture")
            now = time.time() - start
            rss.append((now, resident_kib(session.proc.pid)))
            if now >= warmup:
                baseline, floor, growth = floor_growth(rss, now, warmup)
                if growth > 0.05:
                    problems.append(f"resident memory grew from {baseline} KiB to {floor} KiB "
                                    f"(the lowest of the last {warmup:.0f} s)")
            check_output(out_path, problems)
        if not problems:
            # A 1 x 1 window may not lie under the pointer that gives it focus.
            session.resize(WIDTH, HEIGHT)
            time.sleep(0.5)
            session.key("Escape")
            try:
                status = session.proc.wait(timeout=20)
            except Exception:
                status = None
            if status != 0:
                problems.append(f"Escape ended the program with status {status}")
        lines = check_output(out_path, problems)
    except RuntimeError as e:
        # An X request on a window that is gone, most likely: say how the
        # program ended rather than only what the driver tripped over.
        time.sleep(0.5)
        problems.append(f"{e}; the program's status: {session.proc.poll() if session.proc else None}")
        with open(err_path) as f:
            problems.extend(f"stderr: {line}" for line in f.read().splitlines()[-10:])
        lines = check_output(out_path, problems)
    finally:
        session.close()

    elapsed = time.time() - start
    summary = [
        f"soak: {elapsed:.0f} s, seed {args.seed}, actions {sum(counts.values())} "
        + " ".join(f"{k}={v}" for k, v in sorted(counts.items())),
        f"soak: {len(rss)} checks, resident memory first {rss[0][1] if rss else 0} KiB, "
        f"lowest of the warm-up {baseline} KiB, lowest of the last window {floor} KiB "
        f"({100 * growth:+.1f}%), last {rss[-1][1] if rss else 0} KiB, "
        f"peak {max(k for _, k in rss) if rss else 0} KiB",
        f"soak: {lines} frame-rate lines",
        "soak: resident memory by minute, lowest and highest check (KiB): "
        + " ".join(f"{lo}-{hi}" for lo, hi in by_minute(rss)),
    ]
    for line in summary:
        print(line)
    if args.report:
        with open(args.report, "w") as f:
            f.write("\n".join(summary) + "\n")
    for p in problems:
        print("FAIL:", p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
