# SPDX-License-Identifier: MIT
"""Compares the lookups of a chosen binding's load with the full binding's on the same fake
context: the chosen one's must be the full one's with the names it lacks left out, repeats kept.

    check_lookup_sequence.py FULL_PROGRAM CHOSEN_PROGRAM [NAME=COUNT ...]

NAME=COUNT: how often the chosen load must look NAME up (0: never).
"""

import subprocess
import sys


def run(program):
    out = subprocess.run([program], check=True, capture_output=True, text=True).stdout
    lookups = [line.split()[1] for line in out.splitlines() if line.startswith("lookup ")]
    entries = {line.split()[1] for line in out.splitlines() if line.startswith("entry ")}
    return lookups, entries


def main(full_program, chosen_program, *expected):
    full, _ = run(full_program)
    chosen, entries = run(chosen_program)
    wanted = [name for name in full if name in entries]
    failures = []
    if chosen != wanted:
        at = next((i for i, (a, b) in enumerate(zip(chosen, wanted)) if a != b),
                  min(len(chosen), len(wanted)))
        failures.append("the chosen load's %d lookups differ from the full load's %d less the "
                        "names it lacks (%d) from lookup %d on: %s instead of %s"
                        % (len(chosen), len(full), len(wanted), at, chosen[at:at + 3],
                           wanted[at:at + 3]))
    for item in expected:
        name, count = item.split("=")
        if chosen.count(name) != int(count):
            failures.append("%s looked up %d times, expected %s" % (name, chosen.count(name),
                                                                      count))
    for failure in failures:
        print(failure)
    print("full load: %d lookups; chosen load: %d lookups" % (len(full), len(chosen)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
