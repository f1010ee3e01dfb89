#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Start-up refuses to run when an OpenGL command the demo calls was not
bound; this keeps its list in step with the sources. Every glName( called in
src/demos/engine must be in app.cpp's REQUIRED list, and the list must hold
nothing else. The window-position commands are left out on purpose: the
overlay does without them.

Usage: required_commands.py REPO_ROOT
"""

import glob
import os
import re
import sys

OPTIONAL = {"glWindowPos2iARB", "glWindowPos2i"}


def main():
    folder = os.path.join(sys.argv[1], "src", "demos", "engine")
    called = set()
    for path in glob.glob(os.path.join(folder, "*.cpp")):
        with open(path) as f:
            text = re.sub(r"//.*", "", f.read())
        called |= set(re.findall(r"\b(gl[A-Z]\w*)\s*\(", text))
    with open(os.path.join(folder, "app.cpp")) as f:
        required = set(re.findall(r"REQUIRED\((gl\w+)\)", f.read()))
    called -= OPTIONAL
    missing, extra = sorted(called - required), sorted(required - called)
    if missing:
        print("called but not checked at start-up:", " ".join(missing))
    if extra:
        print("checked at start-up but never called:", " ".join(extra))
    return 1 if missing or extra else 0


if __name__ == "__main__":
    sys.exit(main())
