# SPDX-License-Identifier: MIT
"""A private X session for driving the demo from tests and scripts.

Starts Xvfb on the first free display, runs the program in it, and wraps the
xdotool, xwd and ImageMagick commands that send it input and take its picture.
Standard library only; the caller owns the session and closes it.
"""

import os
import re
import subprocess
import time

WINDOW_TITLE = "OpenGL Engine Demo"
RATE_LINE = re.compile(r"^\d+ frames in +\d+\.\d{3} seconds = +\d+\.\d{3} FPS$")
CONVERT = "/usr/bin/convert"  # the real ImageMagick tool, not a stand-in on PATH


def free_display(n=99):
    while os.path.exists(f"/tmp/.X{n}-lock") or os.path.exists(f"/tmp/.X11-unix/X{n}"):
        n += 1
    return n


def owns_display(xvfb, n):
    """True once the server holds display n: its lock file names this process
    and its socket exists. A server that lost the display to another exits."""
    try:
        with open(f"/tmp/.X{n}-lock") as f:
            holder = f.read().strip()
    except OSError:
        return False
    return holder == str(xvfb.pid) and os.path.exists(f"/tmp/.X11-unix/X{n}")


class XSession:
    """Xvfb plus one program under it."""

    def __init__(self, screen="1280x1024x24"):
        # Sessions started at the same time may pick the same free display;
        # the server's own lock decides, and the loser tries the next one.
        # Each session starts its search at a number of its own, so sessions
        # started together seldom race for one display at all.
        n = free_display(100 + os.getpid() % 800)
        for _ in range(20):
            self.display = f":{n}"
            self.xvfb = subprocess.Popen(
                ["Xvfb", self.display, "-screen", "0", screen, "-nolisten", "tcp", "-noreset"],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for _ in range(200):
                if owns_display(self.xvfb, n) or self.xvfb.poll() is not None:
                    break
                time.sleep(0.05)
            if owns_display(self.xvfb, n):
                break
            if self.xvfb.poll() is None:
                self.xvfb.kill()
            self.xvfb.wait()
            n = free_display(n + 1)
        else:
            raise RuntimeError("Xvfb did not start")
        self.env = dict(os.environ, DISPLAY=self.display)
        # The socket exists a moment before the server takes connections; a
        # program started in that moment fails to open the display. (The
        # server runs with -noreset: by default it resets whenever its last
        # client leaves, and refuses connections while it does.)
        for _ in range(200):
            if subprocess.run(["xdotool", "getdisplaygeometry"], env=self.env,
                              capture_output=True).returncode == 0:
                break
            if self.xvfb.poll() is not None:
                raise RuntimeError(f"Xvfb {self.display} ended before taking connections")
            time.sleep(0.05)
        else:
            raise RuntimeError(f"Xvfb {self.display} takes no connections")
        self.proc = None
        self.window = None
        self.last_menu = None  # the menu window menu_choose last used

    def start(self, argv, cwd, stdout, stderr=subprocess.DEVNULL, env=None):
        """Starts the program and waits for its window to appear."""
        run_env = dict(self.env, **(env or {}))
        # A group of its own: a runner before the program (Wine's) is ended with it.
        self.proc = subprocess.Popen(argv, cwd=cwd, stdout=stdout, stderr=stderr, env=run_env,
                                     start_new_session=True)
        deadline = time.time() + 60
        while time.time() < deadline:
            if self.proc.poll() is not None:
                raise RuntimeError(f"{argv[0]} ended with status {self.proc.returncode}")
            out = self.xdotool("search", "--name", WINDOW_TITLE, check=False)
            if out:
                self.window = out.split()[0]
                return self.window
            time.sleep(0.2)
        raise RuntimeError("the program's window did not appear")

    def xdotool(self, *args, check=True):
        res = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True)
        if check and res.returncode != 0:
            raise RuntimeError(f"xdotool {' '.join(args)}: {res.stderr.strip()}")
        return res.stdout.strip()

    def geometry(self):
        """(x, y, width, height) of the program's window on the screen."""
        out = self.xdotool("getwindowgeometry", "--shell", self.window)
        v = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        # Without a window manager the window may report -1, -1: pointer and
        # crop positions are clamped to the screen.
        return max(int(v["X"]), 0), max(int(v["Y"]), 0), int(v["WIDTH"]), int(v["HEIGHT"])

    def key(self, name):
        x, y, w, h = self.geometry()
        # Focus follows the pointer when there is no window manager.
        self.xdotool("mousemove", str(x + max(w // 2, 0)), str(y + max(h // 2, 0)))
        self.xdotool("key", name)

    def click_to_focus(self):
        """A left click in the window's middle, for a program that takes the keyboard focus only
        when clicked (Wine's windows, with no window manager): the demo's press and release
        without motion change nothing."""
        x, y, w, h = self.geometry()
        self.xdotool("mousemove", str(x + w // 2), str(y + h // 2))
        self.xdotool("click", "1")

    def keys(self, names, delay_ms=2):
        """Sends many keys in one xdotool call (much faster than key() each)."""
        x, y, w, h = self.geometry()
        self.xdotool("mousemove", str(x + max(w // 2, 0)), str(y + max(h // 2, 0)))
        self.xdotool("key", "--delay", str(delay_ms), *names)

    def drag(self, button, x0, y0, x1, y1, steps=8):
        """A press at (x0, y0), motion in steps, a release at (x1, y1), in window pixels."""
        wx, wy, _, _ = self.geometry()
        self.xdotool("mousemove", str(wx + x0), str(wy + y0))
        self.xdotool("mousedown", str(button))
        for i in range(1, steps + 1):
            self.xdotool("mousemove", str(wx + x0 + (x1 - x0) * i // steps),
                         str(wy + y0 + (y1 - y0) * i // steps))
        self.xdotool("mouseup", str(button))

    def menu_choose(self, index, count, at=(40, 40), by_click=False):
        """Opens the right-button menu at a window point and releases over entry
        index of its count entries, or with by_click releases at once, clicks the
        entry and moves off the menu (freeglut's menus under Wine stay open after
        the first release, and choose at the motion after the click).
        Returns False when no menu window appeared."""
        wx, wy, _, _ = self.geometry()
        # The last menu may still be on the screen: a press on it would choose
        # one of its entries instead of opening a new menu.
        for _ in range(40):
            before = set(self.xdotool("search", "--onlyvisible", "--name", ".*",
                                      check=False).split())
            if self.last_menu not in before:
                break
            time.sleep(0.05)
        self.xdotool("mousemove", str(wx + at[0]), str(wy + at[1]))
        self.xdotool("mousedown", "3")
        menu = None
        for _ in range(50):
            now = self.xdotool("search", "--onlyvisible", "--name", ".*", check=False).split()
            new = [w for w in now if w not in before and w != self.window]
            if new:
                menu = new[0]
                break
            time.sleep(0.05)
        if menu is None:
            self.xdotool("mouseup", "3")
            return False
        # The toolkit reuses one menu window and may map it before it has
        # moved it to the pointer: wait until it covers the press point and
        # holds still, or the release could land on another entry (Exit).
        px, py = wx + at[0], wy + at[1]
        last = None
        for _ in range(60):
            out = self.xdotool("getwindowgeometry", "--shell", menu, check=False)
            v = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
            if {"X", "Y", "WIDTH", "HEIGHT"} <= v.keys():
                geom = int(v["X"]), int(v["Y"]), int(v["WIDTH"]), int(v["HEIGHT"])
                covers = geom[0] <= px < geom[0] + geom[2] and geom[1] <= py < geom[1] + geom[3]
                if covers and geom == last:
                    break
                last = geom
            time.sleep(0.05)
        else:
            self.xdotool("mousemove", str(px), str(py))
            self.xdotool("mouseup", "3")
            return False
        mx, my, mw, mh = last
        self.last_menu = menu
        step = mh / count
        if by_click:
            self.xdotool("mouseup", "3")
            time.sleep(0.3)
        self.xdotool("mousemove", str(mx + mw // 2), str(int(my + (index + 0.5) * step)))
        time.sleep(0.05)
        if by_click:
            time.sleep(0.3)
            self.xdotool("mousedown", "3")
            time.sleep(0.1)
        self.xdotool("mouseup", "3")
        if by_click:
            # There the entry is chosen, and its menu closed, at a later pointer motion: move
            # until the menu has gone.
            _, _, w, h = self.geometry()
            for step in range(20):
                time.sleep(0.25)
                self.xdotool("mousemove", str(wx + w // 2 + step % 2), str(wy + h // 2))
                shown = self.xdotool("search", "--onlyvisible", "--name", ".*",
                                     check=False).split()
                if menu not in shown:
                    break
        return True

    def resize(self, width, height):
        self.xdotool("windowsize", self.window, str(width), str(height))

    def screenshot(self, path):
        """Saves the window's area of the screen as a PNG and returns the path."""
        x, y, w, h = self.geometry()
        xwd = subprocess.run(["xwd", "-root", "-silent"], env=self.env, capture_output=True,
                             check=True)
        x, y = max(x, 0), max(y, 0)
        subprocess.run([CONVERT, "xwd:-", "-crop", f"{w}x{h}+{x}+{y}", "+repage", path],
                       input=xwd.stdout, check=True)
        return path

    def close(self):
        if self.proc is not None and self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, 9)
            except ProcessLookupError:
                pass
            self.proc.wait()
        if self.xvfb.poll() is None:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
                self.xvfb.wait()


def is_uniform(png_path):
    """True when every pixel of the picture has the same colour."""
    res = subprocess.run([CONVERT, png_path, "-format", "%[fx:minima.r==maxima.r && "
                          "minima.g==maxima.g && minima.b==maxima.b]", "info:"],
                         capture_output=True, text=True, check=True)
    return res.stdout.strip() == "1"


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS")
