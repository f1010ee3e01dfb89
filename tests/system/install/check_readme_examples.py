#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The README's examples are the consumer projects that the install tests build.

Every fenced code block of README.md whose first line is a comment naming a file of the
repository (`// tests/...` or `# tests/...`) must show that file exactly, without its SPDX
line. Fails when a block differs, names a missing file, or when no block is tagged at all.

Usage: check_readme_examples.py REPO_ROOT
"""

import os
import re
import sys

FENCE = re.compile(r"^```[a-z]*\n(.*?)^```$", re.M | re.S)
TAG = re.compile(r"^(?://|#) ((?:tests|src)/\S+)$")


def shown(path):
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines(keepends=True)
    return "".join(line for line in lines if "SPDX-License-Identifier" not in line)


def main():
    root = sys.argv[1]
    with open(os.path.join(root, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    checked, bad = 0, 0
    for block in FENCE.findall(readme):
        first, _, body = block.partition("\n")
        tag = TAG.match(first)
        if not tag:
            continue
        checked += 1
        path = os.path.join(root, tag.group(1))
        if not os.path.exists(path):
            print(f"FAIL: README shows {tag.group(1)}, which does not exist")
            bad = 1
        elif shown(path) != body:
            print(f"FAIL: README's copy of {tag.group(1)} differs from the file")
            bad = 1
    if checked == 0:
        print("FAIL: README tags no example with the file it comes from")
        bad = 1
    print(f"checked {checked} examples")
    return bad


if __name__ == "__main__":
    sys.exit(main())
