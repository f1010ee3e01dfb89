# SPDX-License-Identifier: MIT
"""The manual page, the menu entry and its icons, as built and as installed.

Usage: desktop_test.py manpage PAGE DATADIR
       desktop_test.py entry DESKTOP_FILE
       desktop_test.py installed CMAKE BUILD_DIR PREFIX MANDIR DATADIR BINDIR

manpage: man renders PAGE without a warning, with every section a reader
looks for, and FILES names the texture places in the order the program
tries them, the last in DATADIR (the installation's full data folder).
entry: desktop-file-validate has nothing to say about DESKTOP_FILE.
installed: BUILD_DIR installed (by CMAKE) into a temporary DESTDIR puts the page, the
entry and the icons where a desktop looks for them (MANDIR, DATADIR and
BINDIR relative to PREFIX), and the entry's program and icon are there.
Exit status 0 pass, 1 fail.
"""

import configparser
import os
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from systest import Findings, render_man_page  # noqa: E402

SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "MOUSE", "KEYS", "MENU", "OPTIONS", "FILES",
            "ENVIRONMENT", "EXIT STATUS", "SEE ALSO"]
ICON_SIZES = (64, 128)
FINDINGS = Findings()
check = FINDINGS.check


def run(argv):
    env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80")
    return subprocess.run(argv, capture_output=True, text=True, env=env)


def check_page(page, datadir):
    """Renders the page as man shows it, and once more through groff with every warning."""
    lines = render_man_page(page, check)
    # Headings stand alone at the left margin, in this order.
    headings = [line for line in lines if line in SECTIONS]
    check(headings == SECTIONS, f"sections {headings}, not {SECTIONS}")
    if "FILES" in lines and "ENVIRONMENT" in lines:
        files = lines[lines.index("FILES"):lines.index("ENVIRONMENT")]
        places = [line.strip() for line in files if line.strip().endswith("reflect.rgb")]
        want = ["/usr/local/share/glintwork/reflect.rgb", "reflect.rgb",
                f"{datadir}/glintwork/reflect.rgb"]
        check(places == want, f"FILES names {places}, not {want}")


def check_entry(path):
    res = run(["desktop-file-validate", path])
    check(res.returncode == 0 and not res.stdout and not res.stderr,
          f"desktop-file-validate {path}: status {res.returncode}: {res.stdout}{res.stderr}")


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def check_installed(cmake, build, prefix, mandir, datadir, bindir):
    with tempfile.TemporaryDirectory() as root:
        res = subprocess.run([cmake, "--install", build], capture_output=True, text=True,
                             env=dict(os.environ, DESTDIR=root))
        if not check(res.returncode == 0, f"cmake --install failed: {res.stdout}{res.stderr}"):
            return
        top = root + prefix
        page = os.path.join(top, mandir, "man6", "engine-demo.6")
        if check(os.path.isfile(page), f"no manual page at {prefix}/{mandir}/man6"):
            check_page(page, os.path.join(prefix, datadir))
        entry = os.path.join(top, datadir, "applications", "engine-demo.desktop")
        if not check(os.path.isfile(entry), f"no menu entry at {prefix}/{datadir}/applications"):
            return
        check_entry(entry)
        parser = configparser.ConfigParser(interpolation=None)
        parser.optionxform = str
        parser.read(entry)
        group = parser["Desktop Entry"]
        program = group.get("Exec", "").split()[0]
        check(os.access(os.path.join(top, bindir, program), os.X_OK),
              f"Exec={program} is not an installed program in {prefix}/{bindir}")
        icon = group.get("Icon", "")
        for size in ICON_SIZES:
            path = os.path.join(top, datadir, "icons", "hicolor", f"{size}x{size}", "apps",
                                f"{icon}.png")
            if check(os.path.isfile(path), f"no {size}x{size} icon named {icon}"):
                got = png_size(path)
                check(got == (size, size), f"{size}x{size} icon is a PNG of size {got}")


def main():
    mode, args = sys.argv[1], sys.argv[2:]
    if mode == "manpage":
        check_page(*args)
    elif mode == "entry":
        check_entry(*args)
    elif mode == "installed":
        check_installed(*args)
    else:
        check(False, f"unknown mode {mode}")
    return FINDINGS.report()


if __name__ == "__main__":
    sys.exit(main())
