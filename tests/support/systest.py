# SPDX-License-Identifier: MIT
"""What the system-test drivers share: the outcome of a case (pass, fail,
skip), the demo's known colours and layout, pixel counts over its pictures,
and the demo run in a temporary folder of its own on a private X server.

A driver imports this module after putting tests/support on sys.path; the
pictures need Pillow, which is imported here only when it is installed, so
that a driver can still say why it skips.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from xsession import CONVERT, RATE_LINE, XSession

try:
    from PIL import Image
except ImportError:  # pragma: no cover - Pillow lives in /usr/bin/python3
    Image = None

SKIP = 77  # the exit status CTest counts as skipped

INSTALLED_TEXTURE = "/usr/local/share/glintwork/reflect.rgb"
BACKGROUND = (77, 77, 77)  # clear colour 0.3; llvmpipe rounds 76.5 down to 76
WALL = (102, 102, 153)     # the box's walls (0.4, 0.4, 0.6)
WHITE = (255, 255, 255)
WIDTH, HEIGHT = 800, 500   # the window's size at start
OVERLAY_ROWS = 32          # bottom rows that hold the overlay line
SETTLE = 0.6               # seconds for a posted frame to reach the screen


# ---- outcome -------------------------------------------------------------------

class Failure(Exception):
    pass


def check(cond, message):
    if not cond:
        raise Failure(message)


class Findings:
    """Checks that go on after a failure, for drivers that report every problem
    of one run at the end."""

    def __init__(self):
        self.failures = []

    def check(self, ok, what):
        if not ok:
            self.failures.append(what)
        return ok

    def report(self):
        """Prints the failures; the driver's exit status: 1 with any, else 0."""
        for f in self.failures:
            print(f"FAIL: {f}")
        return 1 if self.failures else 0


def render_man_page(page, check):
    """Renders a manual page as man shows it, and once more through groff with every warning;
    checks both are silent and no @VARIABLE@ of the template is left. The rendered lines, without
    the overstrikes of bold and underline."""
    env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80")
    shown, strict = (subprocess.run(argv, capture_output=True, text=True, env=env, timeout=60)
                     for argv in (["man", "--warnings", "-l", "-Tutf8", page],
                                  ["groff", "-man", "-ww", "-z", page]))
    check(shown.returncode == 0 and not shown.stderr,
          f"man -l {page}: status {shown.returncode}, stderr: {shown.stderr.strip()}")
    check(strict.returncode == 0 and not strict.stderr,
          f"groff -ww {page}: status {strict.returncode}, stderr: {strict.stderr.strip()}")
    with open(page) as f:
        left = re.findall(r"@[A-Za-z_]+@", f.read())
    check(not left, f"{page} still holds {left}")
    return re.sub(r".\x08", "", shown.stdout).splitlines()


def note(**figures):
    """Prints measured figures, so a passing run shows its margins too."""
    print("  " + ", ".join(f"{k} {v}" for k, v in figures.items()))


def missing(*tools, pictures=True):
    """Why the run cannot take place here, or None: Xvfb and xdotool always,
    the named tools, and with pictures xwd, ImageMagick and Pillow."""
    need = ["Xvfb", "xdotool", *tools] + (["xwd"] if pictures else [])
    absent = [t for t in need if shutil.which(t) is None]
    if pictures and not os.path.exists(CONVERT):
        absent.append(f"ImageMagick ({CONVERT})")
    if pictures and Image is None:
        absent.append("Pillow (python3-pil)")
    return f"missing {', '.join(absent)}" if absent else None


def skip(reason):
    print(f"skip: {reason}")
    return SKIP


def run_case(name, case, on_failure=None):
    """The exit status of one case: case() returns None or SKIP, or raises
    Failure, whose message is printed (then on_failure runs, if given)."""
    try:
        status = case()
    except Failure as failure:
        print(f"FAIL {name}: {failure}")
        if on_failure:
            on_failure()
        return 1
    if status == SKIP:
        return SKIP
    print(f"PASS {name}")
    return 0


def default_workdir(program):
    """The build folder of PROGRAM (BUILD/bin/PROGRAM), which holds reflect.rgb."""
    return os.path.dirname(os.path.dirname(os.path.abspath(program)))


def unexpected_lines(path):
    """The console lines in the file that are not frame-rate lines."""
    with open(path) as f:
        return [line for line in f.read().splitlines() if not RATE_LINE.match(line)]


# ---- pictures ------------------------------------------------------------------

def load(path):
    return Image.open(path).convert("RGB")


def pixels(img, box=None):
    return list((img.crop(box) if box else img).getdata())


def count(img, pred, box=None):
    return sum(1 for p in pixels(img, box) if pred(p))


def differing(a, b, box=None):
    return sum(1 for p, q in zip(pixels(a, box), pixels(b, box)) if p != q)


def near(p, colour, tol=1):
    return all(abs(p[i] - colour[i]) <= tol for i in range(3))


def background(p):
    return near(p, BACKGROUND)


def scene_box(img):
    """The window without the overlay's rows."""
    return (0, 0, img.width, img.height - OVERLAY_ROWS)


# ---- how the program runs -------------------------------------------------------

class Runner:
    """How a driver starts a program of the tree under test: natively, or a Windows build under
    Wine through the tree's emulator (tests/support/wine_run.sh PREFIX). The same cases run
    through either; what differs is here. Under Wine, freeglut writes a warning about CreateDC
    on standard error at start-up, so no case there may require an empty standard error."""

    def __init__(self, name, command, line_end, click_to_focus, menu_by_click):
        self.name = name
        self.command = command
        self.line_end = line_end              # what ends each line of standard output
        self.click_to_focus = click_to_focus  # whether its window takes keys only once clicked
        self.menu_by_click = menu_by_click    # whether a menu entry is clicked, not released on

    def argv(self, program, *args):
        return [*self.command, program, *args]


RUNNERS = {
    "native": lambda command: Runner("native", command, "\n", False, False),
    "wine": lambda command: Runner("wine", command, "\r\n", True, True),
}


def take_runner(argv):
    """Takes a leading "--runner NAME [COMMAND...] --" off argv (a list of arguments without the
    script's name) and returns the runner and the rest; natively without one."""
    if not argv or argv[0] != "--runner":
        return RUNNERS["native"]([]), argv
    end = argv.index("--")
    return RUNNERS[argv[1]](argv[2:end]), argv[end + 1:]


# ---- the demo in a folder of its own -------------------------------------------

class DemoRun:
    """A temporary folder and a fresh X server; start() runs the program in
    the folder with its console output kept in files there."""

    def __init__(self, program, prefix, runner=None):
        self.program = program
        self.runner = runner or RUNNERS["native"]([])
        self.dir = tempfile.mkdtemp(prefix=prefix)
        self.out_path = os.path.join(self.dir, "stdout.txt")
        self.err_path = os.path.join(self.dir, "stderr.txt")
        self.session = XSession()
        self.shots = 0

    def start(self, settle):
        """Starts the program, waits for its window, then settle seconds. When
        it does not come up, what it printed goes to our output."""
        with open(self.out_path, "w") as out, open(self.err_path, "w") as err:
            try:
                self.session.start(self.runner.argv(self.program), cwd=self.dir, stdout=out,
                                   stderr=err)
            except BaseException:
                for path in (self.out_path, self.err_path):
                    with open(path) as f:
                        sys.stdout.write(f.read())
                raise
        time.sleep(settle)
        if self.runner.click_to_focus:
            self.session.click_to_focus()
            time.sleep(SETTLE)

    def menu_choose(self, index, count):
        """Entry index of the right-button menu's count entries, as the runner's menus take it."""
        return self.session.menu_choose(index, count, by_click=self.runner.menu_by_click)

    def key(self, name, settle=SETTLE):
        self.session.key(name)
        time.sleep(settle)

    def shot(self):
        """The window's picture as it is now."""
        self.shots += 1
        return load(self.session.screenshot(os.path.join(self.dir, f"shot{self.shots}.png")))

    def steady_shot(self):
        """The window once two screenshots in a row agree: with the crank still,
        a frame only changes the picture when an input posted it."""
        img = self.shot()
        for _ in range(8):
            time.sleep(0.25)
            again = self.shot()
            if differing(img, again) == 0:
                break
            img = again
        return again

    def stdout(self):
        with open(self.out_path) as f:
            return f.read()

    def wait_exit(self, timeout=10):
        try:
            return self.session.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def keep(self, name):
        """Copies the folder (pictures, console output) to TMPDIR/name and says where."""
        dest = os.path.join(os.environ.get("TMPDIR", "/tmp"), name)
        shutil.rmtree(dest, ignore_errors=True)
        shutil.copytree(self.dir, dest)
        print(f"pictures kept in {dest}")

    def close(self):
        self.session.close()
        shutil.rmtree(self.dir, ignore_errors=True)
