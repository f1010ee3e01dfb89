#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""A generated binding (gl:core=3.3 with GL_KHR_debug and GL_ARB_texture_storage) against the
full one, on Mesa's OpenGL 4.5 core context (surfaceless EGL), side by side in one run.

Runs bench-glbind-selection (the chosen binding) and bench-glbind-selection-full (the full
one) alternately, ROUNDS times each; every run times its own load against its own fixed part
(bare lookups plus the discovery's queries) in interleaved repetitions and prints the medians.
Prints per round and the median over rounds: the chosen load against its fixed part (goal at most
1.2), against the full binding's load, the ratio of lookup counts, and the sizes of the two
static libraries.

Usage: selection_bench.py BIN_DIR CHOSEN_LIBRARY FULL_LIBRARY [--rounds N] [--repetitions N]
"""

import argparse
import os
import statistics
import subprocess

BOUND = 1.2


def run(program, repetitions):
    out = subprocess.run([program, str(repetitions)], check=True, capture_output=True,
                         text=True).stdout
    return {k: float(v) for k, v in (w.split("=") for w in out.split())}


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("bin_dir")
    ap.add_argument("chosen_library")
    ap.add_argument("full_library")
    ap.add_argument("--rounds", type=int, default=9)
    ap.add_argument("--repetitions", type=int, default=201)
    args = ap.parse_args()
    chosen_program = os.path.join(args.bin_dir, "bench-glbind-selection")
    full_program = os.path.join(args.bin_dir, "bench-glbind-selection-full")
    rows = []
    print(f"{'round':>5} {'chosen us':>10} {'bare us':>9} {'/ bare':>7} {'full us':>9} "
          f"{'full / bare':>11} {'chosen / full':>13}")
    for i in range(args.rounds):
        chosen = run(chosen_program, args.repetitions)
        full = run(full_program, args.repetitions)
        rows.append((chosen, full))
        print(f"{i + 1:>5} {chosen['load_us']:10.1f} {chosen['bare_us']:9.1f} "
              f"{chosen['ratio']:7.3f} {full['load_us']:9.1f} {full['ratio']:11.3f} "
              f"{chosen['load_us'] / full['load_us']:13.3f}")
    ratio = statistics.median(c["ratio"] for c, _ in rows)
    to_full = statistics.median(c["load_us"] / f["load_us"] for c, f in rows)
    lookups = rows[0][0]["lookups"], rows[0][1]["lookups"]
    sizes = os.path.getsize(args.chosen_library), os.path.getsize(args.full_library)
    print(f"chosen load / its fixed part: {ratio:.3f} (median of {args.rounds} rounds): "
          f"{'ok' if ratio <= BOUND else 'OVER'} {BOUND}")
    print(f"full load / its fixed part: {statistics.median(f['ratio'] for _, f in rows):.3f}")
    print(f"chosen load / full load: {to_full:.3f}")
    print(f"lookups: {lookups[0]:.0f} against {lookups[1]:.0f} ({lookups[0] / lookups[1]:.3f})")
    print(f"static library: {sizes[0]} B against {sizes[1]} B ({sizes[0] / sizes[1]:.3f})")
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
