#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Remakes the README's pictures from the real program under a virtual X server.

Usage: scripts/screenshots.py BUILD_DIR [OUT_DIR]   (OUT_DIR defaults to docs/images)

Starts BUILD_DIR/bin/engine-demo in BUILD_DIR (where reflect.rgb is), steps
through the styles, engines, block and box with the program's own keys and
saves one half-size PNG of the window for each. The engine keeps turning, so
the info line shows a real frame rate (it is refreshed once a second).
"""

import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
import xsession  # noqa: E402

# (file name, keys pressed before the picture)
PICTURES = [
    ("v6-solid.png", []),
    ("v6-wire.png", ["m"]),
    ("v6-reflect.png", ["m"]),
    ("inline4-block.png", ["m", "e", "b"]),
    ("boxer6-box.png", ["b", "e", "x"]),
]


def main():
    build = os.path.abspath(sys.argv[1])
    out_dir = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else
                              os.path.join(os.path.dirname(__file__), "..", "docs", "images"))
    os.makedirs(out_dir, exist_ok=True)
    session = xsession.XSession()
    try:
        session.start([os.path.join(build, "bin", "engine-demo")], cwd=build,
                      stdout=subprocess.DEVNULL)
        time.sleep(2)
        with tempfile.TemporaryDirectory() as tmp:
            for name, keys in PICTURES:
                for k in keys:
                    session.key(k)
                time.sleep(1.5)
                full = session.screenshot(os.path.join(tmp, name))
                subprocess.run([xsession.CONVERT, full, "-resize", "50%", "-strip",
                                os.path.join(out_dir, name)], check=True)
                print(os.path.join(out_dir, name))
        session.key("Escape")
    finally:
        session.close()


if __name__ == "__main__":
    main()
