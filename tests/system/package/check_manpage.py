#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""A command's manual page against the command itself.

Usage: check_manpage.py PAGE PROGRAM

man renders PAGE without a warning (and groff with every warning on has
nothing to say), no @VARIABLE@ of the build is left in it, and its OPTIONS
section has a paragraph of its own for every option that `PROGRAM --help`
lists.
Exit status 0 pass, 1 fail.
"""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from systest import Findings, render_man_page  # noqa: E402

FINDINGS = Findings()
check = FINDINGS.check


def run(argv):
    env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80")
    return subprocess.run(argv, capture_output=True, text=True, env=env, timeout=60)


def main():
    page, program = sys.argv[1], sys.argv[2]
    lines = render_man_page(page, check)
    options = []
    if "OPTIONS" in lines:
        rest = lines[lines.index("OPTIONS") + 1:]
        end = next((i for i, line in enumerate(rest) if line and not line[0].isspace()),
                   len(rest))
        options = rest[:end]
    check(options, f"{page} has no OPTIONS section")
    # Each option is the tag of a paragraph of its own: its name starts a line at the section's
    # indent.
    documented = {m.group(1) for m in (re.match(r"^ {7}(--?[a-z][a-z0-9-]*)", line)
                                       for line in options) if m}
    usage = run([program, "--help"])
    check(usage.returncode == 0, f"{program} --help: status {usage.returncode}")
    listed = set(re.findall(r"^\s+(--?[a-z][a-z0-9-]*)", usage.stdout, re.M))
    check(listed, f"{program} --help lists no options: {usage.stdout!r}")
    undocumented = sorted(listed - documented)
    check(not undocumented, f"{page} does not describe {undocumented}")
    print(f"{os.path.basename(page)}: {len(listed)} options of --help described")
    return FINDINGS.report()


if __name__ == "__main__":
    sys.exit(main())
