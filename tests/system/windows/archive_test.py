#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The Windows release archive and the installed tree it is made from, as a Windows user gets
them: for each prefix of the table (the tree that `cmake --install` makes, and the archive that
cpack makes, unpacked into a fresh folder whose name has characters outside every ANSI code
page), the layout is complete, every program and DLL imports only system DLLs and its own, and
the demo started from an empty folder under Wine finds its texture beside its program, draws
the engine and ends with status 0 at Escape, and the libraries' consumer (CONSUMER..., the
command of consumer_test.sh, given the prefix as its last argument) builds and runs on it.

Usage: archive_test.py --runner wine COMMAND... -- BUILD CPACK OBJDUMP CHECK_PE CONSUMER...
Exit status 0 pass, 1 fail, 77 skip.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from systest import (INSTALLED_TEXTURE, DemoRun, Findings, background, count,  # noqa: E402
                     missing, scene_box, skip, take_runner)

# What the archive must hold, below its prefix.
LAYOUT = [
    "bin/engine-demo.exe", "bin/sgiconv.exe",
    "bin/libglintwork-glbind.dll", "bin/libglintwork-sgiimage.dll",
    "bin/libglintwork-readtex.dll", "bin/libglintwork-trackball.dll",
    "include/glintwork/glbind/glbind.h", "include/glintwork/util/sgi_image.h",
    "lib/libglintwork-glbind.dll.a", "lib/libglintwork-glbind.a",
    "lib/cmake/glintwork/glintworkConfig.cmake", "lib/pkgconfig/glintwork-glbind.pc",
    "share/glintwork/reflect.rgb", "share/doc/glintwork/LICENSE",
    "share/doc/glintwork/notices/freeglut-COPYING.txt",
    "share/doc/glintwork/notices/mingw-w64-copyright.txt",
    "share/doc/glintwork/notices/khronos-registry-Apache-2.0.txt",
]


def installed_tree(build, cpack, work):
    prefix = os.path.join(work, "installed")
    subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True,
                   capture_output=True)
    return prefix


def unpacked_archive(build, cpack, work):
    out = os.path.join(work, "package")
    subprocess.run([cpack, "-G", "ZIP", "-B", out], cwd=build, check=True, capture_output=True)
    archives = [f for f in os.listdir(out) if f.endswith("-win64.zip")]
    if len(archives) != 1:
        raise RuntimeError(f"cpack made {archives}, not one glintwork-VERSION-win64.zip")
    # No space: pkg-config splits the flags of a .pc file's prefix at one.
    folder = os.path.join(work, "unpacked-\u03a9\u0436")
    with zipfile.ZipFile(os.path.join(out, archives[0])) as z:
        z.extractall(folder)
    tops = os.listdir(folder)
    return os.path.join(folder, tops[0]) if len(tops) == 1 else folder


PREFIXES = {"installed tree": installed_tree, "unpacked archive": unpacked_archive}


def demo_runs(prefix, runner, findings, what):
    run = DemoRun(os.path.join(prefix, "bin", "engine-demo.exe"), "archive_test.", runner)
    try:
        run.start(1.5)
        img = run.shot()
        parts = count(img, lambda p: not background(p), scene_box(img))
        findings.check(parts > 5000, f"{what}: the demo drew only {parts} pixels of the engine")
        run.session.key("Escape")
        status = run.wait_exit()
        findings.check(status == 0, f"{what}: Escape ended the demo with status {status}")
        out = run.stdout()
        findings.check("Error" not in out, f"{what}: the demo wrote {out!r}")
    except RuntimeError as error:
        status = run.session.proc.poll() if run.session.proc else None
        findings.check(False, f"{what}: {error}; the demo's status {status}, "
                              f"standard output {run.stdout()!r}")
    finally:
        run.close()


def main():
    runner, args = take_runner(sys.argv[1:])
    if len(args) < 5:
        print(__doc__, file=sys.stderr)
        return 2
    build, cpack, objdump, check_pe = args[:4]
    consumer = args[4:]
    reason = missing()
    if reason:
        return skip(reason)
    if os.path.exists(INSTALLED_TEXTURE):
        return skip(f"{INSTALLED_TEXTURE} would be read before the texture beside the program")
    findings = Findings()
    work = tempfile.mkdtemp(prefix="archive_test.")
    try:
        for what, make in PREFIXES.items():
            prefix = make(build, cpack, work)
            absent = [f for f in LAYOUT if not os.path.isfile(os.path.join(prefix, f))]
            findings.check(not absent, f"{what}: {absent} missing")
            imports = subprocess.run([sys.executable, check_pe, "imports", objdump,
                                      os.path.join(prefix, "bin")], capture_output=True, text=True)
            findings.check(imports.returncode == 0, f"{what}: {imports.stdout.strip()}")
            # A console program: started from a console, its messages appear there.
            demo = os.path.join(prefix, "bin", "engine-demo.exe")
            headers = subprocess.run([objdump, "-p", demo], capture_output=True, text=True,
                                     check=True).stdout
            findings.check("(Windows CUI)" in headers,
                           f"{what}: engine-demo.exe is no console program")
            demo_runs(prefix, runner, findings, what)
            used = subprocess.run(consumer + [prefix], capture_output=True, text=True)
            print(used.stdout, end="")
            findings.check(used.returncode == 0, f"{what}: the consumer failed: "
                                                 f"{used.stdout.strip()} {used.stderr.strip()}")
            print(f"{what}: {prefix}")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return findings.report()


if __name__ == "__main__":
    sys.exit(main())
