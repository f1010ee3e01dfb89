#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""End-to-end checks of the demo started in an unfriendly environment.

With a standard descriptor closed, or with standard output on a full device,
the program must keep its X connection off descriptors 0 to 2, keep drawing,
stay responsive to Escape and exit with status 0. Installed somewhere else
than the configured texture path expects (a staged or moved tree) and run
from a folder without the texture, it must find the texture of its own
installation, silently, also past a FIFO in the working directory; without
that texture it reports the configured path. A crafted texture in the
working directory, well under 1 MB but describing an image of 16384 x 16384
pixels or more (beyond the loader's pixel limit, or of one channel), must end
start-up with the texture error and status 1, not a crash, and the program's
peak resident memory must stay under 256 MB.

Usage: e2e_hostile.py PROGRAM REFLECT_RGB CASE [BINDIR DATADIR]
Cases: stdin-closed, stdout-closed, stderr-closed, stdout-full, crafted-texture,
relocated (which needs the install's absolute BINDIR and DATADIR).
Exit status 0 pass, 1 fail, 77 skip.
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from xsession import RATE_LINE, XSession  # noqa: E402

CONFIGURED_TEXTURE = "/usr/local/share/glintwork/reflect.rgb"

# Long enough for the first frame-rate report, due five seconds after start.
PAST_FIRST_REPORT = 6.5
EXIT_WAIT = 15  # seconds for the program to end after Escape


def descriptor_targets(pid):
    """What descriptors 0, 1 and 2 of the process refer to, e.g. '/dev/null'."""
    return [os.readlink(f"/proc/{pid}/fd/{fd}") if os.path.exists(f"/proc/{pid}/fd/{fd}")
            else None for fd in range(3)]


def run_case(session, program, folder, closed=None, stdout_path=None):
    """Runs the program with descriptor `closed` closed (through the shell's
    n>&-), or with standard output on stdout_path; returns a list of problems."""
    if closed is not None:
        argv = ["/bin/sh", "-c", f'exec "$0" {closed}>&-', program]
        out = subprocess.DEVNULL
    else:
        argv = [program]
        out = open(stdout_path, "w")
    problems = []
    session.start(argv, cwd=folder, stdout=out, stderr=subprocess.DEVNULL)
    pid = session.proc.pid
    targets = descriptor_targets(pid)
    if closed is not None and targets[closed] != "/dev/null":
        problems.append(f"descriptor {closed} refers to {targets[closed]!r}, not /dev/null")
    for fd, target in enumerate(targets):
        if target is not None and target.startswith("socket:"):
            problems.append(f"descriptor {fd} is a socket ({target}): the X connection")

    time.sleep(PAST_FIRST_REPORT)
    if session.proc.poll() is not None:
        problems.append(f"the program ended by itself with status {session.proc.returncode}")
        return problems
    escape_ends_it(session, problems, "past the first report")
    return problems


def escape_ends_it(session, problems, what):
    session.key("Escape")
    try:
        status = session.proc.wait(timeout=EXIT_WAIT)
    except subprocess.TimeoutExpired:
        problems.append(f"{what}: still running {EXIT_WAIT} s after Escape")
        return
    if status != 0:
        problems.append(f"{what}: status {status} after Escape, not 0")


def run_relocated(session, program, reflect, folder, bindir, datadir):
    """The program and its texture laid out as installed under a root of
    their own; started from folders that lack the texture."""
    problems = []
    root = os.path.join(folder, "root")
    staged = root + bindir + "/engine-demo"
    texture = root + datadir + "/glintwork/reflect.rgb"
    os.makedirs(os.path.dirname(staged))
    os.makedirs(os.path.dirname(texture))
    shutil.copy(program, staged)
    shutil.copy(reflect, texture)
    empty = os.path.join(folder, "empty")
    with_fifo = os.path.join(folder, "fifo")
    os.makedirs(empty)
    os.makedirs(with_fifo)
    # A FIFO without a writer: opening it for reading the ordinary way never returns.
    os.mkfifo(os.path.join(with_fifo, "reflect.rgb"))

    for cwd in (empty, with_fifo):
        what = f"from {os.path.basename(cwd)}"
        out_path, err_path = os.path.join(folder, "out.txt"), os.path.join(folder, "err.txt")
        with open(out_path, "w") as out, open(err_path, "w") as err:
            try:
                session.start([staged], cwd=cwd, stdout=out, stderr=err)
            except RuntimeError as e:
                problems.append(f"{what}: {e}")
                continue
            time.sleep(1)
            escape_ends_it(session, problems, what)
        with open(out_path) as f:
            out = [line for line in f.read().splitlines() if not RATE_LINE.match(line)]
        with open(err_path) as f:
            err = f.read()
        if out:
            problems.append(f"{what}: standard output {out!r}")
        if "reflect.rgb" in err or "File not found" in err:
            problems.append(f"{what}: the reader complained: {err!r}")

    # Without its texture the program says what it always said.
    os.unlink(texture)
    res = subprocess.run([staged], cwd=empty, env=session.env, capture_output=True, text=True,
                         timeout=60)
    want = f"Error: couldn't load texture image file {CONFIGURED_TEXTURE}\n"
    if res.returncode != 1 or res.stdout != want:
        problems.append(f"without the texture: status {res.returncode}, output {res.stdout!r}")
    if f"{CONFIGURED_TEXTURE}: No such file or directory" not in res.stderr or \
            "File not found" not in res.stderr:
        problems.append(f"without the texture: standard error {res.stderr!r}")
    return problems


def shared_row_rle(side, channels):
    """An RLE SGI file of side x side x channels whose every row and channel
    points at one packed row: 26755 x 26755 x 3 takes 643 KB."""
    header = struct.pack(">hBBHHHHii", 474, 1, 1, 3, side, side, channels, 0, 255)
    header += bytes(512 - len(header))
    row = bytearray()
    for value in range(0, side, 200):  # runs of 200 equal bytes, as packets of at most 127
        left = min(200, side - value)
        while left:
            count = min(127, left)
            row += bytes([count, value // 200 % 256])
            left -= count
    row.append(0)
    entries = side * channels
    offset = len(header) + 8 * entries
    return header + struct.pack(f">{entries}I", *([offset] * entries)) + \
        struct.pack(f">{entries}I", *([len(row)] * entries)) + bytes(row)


PEAK_LIMIT_KIB = 256 * 1024
CRAFTED = [  # (side, channels, what standard error must hold)
    (26755, 3, "26755x26755 image exceeds the limit of 67108864 pixels"),
    (16384, 4, "16384x16384 image exceeds the limit of 67108864 pixels"),
    (16384, 1, "Error in LoadRGBMipmaps 1-component images not implemented"),
]


def run_to_end(argv, cwd, env, out_path, err_path, timeout):
    """Runs argv to its end; returns its exit status (None when it was still
    running after timeout seconds, then killed) and its peak resident KiB."""
    with open(out_path, "w") as out, open(err_path, "w") as err:
        proc = subprocess.Popen(argv, cwd=cwd, env=env, stdout=out, stderr=err,
                                stdin=subprocess.DEVNULL)
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
        if pid:
            proc.returncode = os.waitstatus_to_exitcode(status)  # Popen must not reap it again
            return proc.returncode, usage.ru_maxrss
        time.sleep(0.05)
    with open(f"/proc/{proc.pid}/status") as f:
        peak = next(int(line.split()[1]) for line in f if line.startswith("VmHWM:"))
    proc.kill()
    proc.wait()
    return None, peak


def run_crafted(session, program, folder):
    problems = []
    out_path, err_path = os.path.join(folder, "out.txt"), os.path.join(folder, "err.txt")
    for side, channels, message in CRAFTED:
        what = f"{side}x{side}x{channels}"
        with open(os.path.join(folder, "reflect.rgb"), "wb") as f:
            f.write(shared_row_rle(side, channels))
        status, peak = run_to_end([program], folder, session.env, out_path, err_path, 60)
        with open(out_path) as f:
            out = f.read()
        with open(err_path) as f:
            err = f.read()
        if status is None:
            problems.append(f"{what}: still running after 60 s, peak resident memory "
                            f"{peak // 1024} MiB")
            continue
        want = f"Error: couldn't load texture image file {CONFIGURED_TEXTURE}\n"
        if status != 1 or out != want:
            problems.append(f"{what}: status {status}, output {out!r}")
        if message not in err:
            problems.append(f"{what}: standard error {err!r}")
        if peak >= PEAK_LIMIT_KIB:
            problems.append(f"{what}: peak resident memory {peak // 1024} MiB, not under 256")
        print(f"{what}: status {status}, peak resident memory {peak / 1024:.1f} MiB")
    return problems


CASES = {
    "stdin-closed": {"closed": 0},
    "stdout-closed": {"closed": 1},
    "stderr-closed": {"closed": 2},
    "stdout-full": {"stdout_path": "/dev/full"},
    "crafted-texture": None,
    "relocated": None,
}


def main():
    if len(sys.argv) not in (4, 6) or sys.argv[3] not in CASES or \
            (sys.argv[3] == "relocated") != (len(sys.argv) == 6):
        print(__doc__)
        return 2
    program, reflect, name = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]
    for tool in ("Xvfb", "xdotool"):
        if shutil.which(tool) is None:
            print(f"skip: {tool} is not installed")
            return 77
    if name == "stdout-full" and not os.path.exists("/dev/full"):
        print("skip: no /dev/full")
        return 77
    if name in ("relocated", "crafted-texture") and os.path.exists(CONFIGURED_TEXTURE):
        print(f"skip: {CONFIGURED_TEXTURE} is installed")
        return 77
    folder = tempfile.mkdtemp(prefix="e2e_hostile.")
    session = XSession()
    try:
        if name == "relocated":
            problems = run_relocated(session, program, reflect, folder, *sys.argv[4:6])
        elif name == "crafted-texture":
            problems = run_crafted(session, program, folder)
        else:
            shutil.copy(reflect, os.path.join(folder, "reflect.rgb"))
            problems = run_case(session, program, folder, **CASES[name])
    finally:
        session.close()
        shutil.rmtree(folder, ignore_errors=True)
    for problem in problems:
        print(f"FAIL {name}: {problem}")
    if not problems:
        print(f"ok {name}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
