# SPDX-License-Identifier: MIT
"""What chosen selections hold, against the registry's features as they are, and how their files
are written: the same bytes from two runs into different folders, no path of the machine in
them, and a head whose command makes them again.

    check_selection.py GENERATOR

Exits 77 (skipped) when the registry is not installed.
"""

import filecmp
import os
import re
import shlex
import subprocess
import sys
import tempfile

REGISTRY = "/usr/share/khronos-api/gl.xml"

# (selection, name, value it is defined to, or None when it must not be declared). Commands are
# declared as GLBIND_COMMAND macros, enumerants with their values.
FACTS = [
    # Core leaves out what GL 3.2 removes for it; compatibility keeps it.
    ("--api gl:core=3.3", "glBegin", None),
    ("--api gl:compatibility=3.3", "glBegin", "command"),
    ("--api gl:core=3.3", "GL_QUADS", None),
    # What a later feature requires again is back: GL_QUADS in 4.0, glGetPointerv in 4.3.
    ("--api gl:core=4.0", "GL_QUADS", "0x0007"),
    ("--api gl:core=4.2", "glGetPointerv", None),
    ("--api gl:core=4.3", "glGetPointerv", "command"),
    # <require profile="core"> is kept for core: GL 4.3's GL_STACK_OVERFLOW.
    ("--api gl:core=4.2", "GL_STACK_OVERFLOW", None),
    ("--api gl:core=4.3", "GL_STACK_OVERFLOW", "0x0503"),
    # <require profile="compatibility"> is left out of core: 3.3's glColorP3ui, 4.5's
    # glGetnColorTable, GL_ARB_imaging's glColorTable.
    ("--api gl:core=4.6", "glColorP3ui", None),
    ("--api gl:compatibility=3.3", "glColorP3ui", "command"),
    ("--api gl:core=4.5", "glGetnColorTable", None),
    ("--api gl:compatibility=4.5", "glGetnColorTable", "command"),
    ("--api gl:core=4.6 --extensions GL_ARB_imaging", "glColorTable", None),
    ("--api gl:core=4.6 --extensions GL_ARB_imaging", "GL_BLEND_COLOR", "0x8005"),
    ("--api gl:compatibility=4.6 --extensions GL_ARB_imaging", "glColorTable", "command"),
    # Per-API values of one enumerant.
    ("--api gles2=3.0 --extensions GL_EXT_separate_shader_objects", "GL_ACTIVE_PROGRAM_EXT",
     "0x8259"),
    ("--api gl:compatibility=4.6 --extensions GL_EXT_separate_shader_objects",
     "GL_ACTIVE_PROGRAM_EXT", "0x8B8D"),
    # The loader's own query stays in the table, without its name, where the choice lacks it.
    ("--api gles1=1.0", "glGetStringi", None),
    ("--api gles1=1.0", "GL_NUM_EXTENSIONS", None),
    ("--api gles1=1.0", "GLBIND_SELECTED_GLES2", "0"),
    # An extension that is not chosen is not declared, nor its flag.
    ("--api gl:core=3.3", "GLBIND_GL_KHR_debug", None),
    ("--api gl:core=3.3 --extensions GL_KHR_debug", "glDebugMessageCallback", "command"),
]

# (selection, figure, value) of --counts.
COUNTS = [
    # GL 3.2 removes 350 commands for core.
    ("--api gl:compatibility=3.2", "entries", 666),
    ("--api gl:core=3.2", "entries", 316),
    ("--api gles2=2.0", "gles2_feature_lookups", 142),
    ("--api gl:core=3.3 --extensions GL_KHR_debug,GL_ARB_texture_storage", "extension_flags", 2),
    # Aliases are the selection's: GL_ARB_vertex_buffer_object's commands fill GL 1.5's only
    # where GL 1.5 is chosen; a canonical command outside the selection fills nothing.
    ("--api gl:compatibility=1.4 --extensions GL_ARB_vertex_buffer_object", "aliases", 0),
    ("--api gl:compatibility=1.5 --extensions GL_ARB_vertex_buffer_object", "aliases", 11),
]

# Extensions "all" takes for core: the registry's glcore ones, none of the gl-only.
ALL_CORE = ("--api gl:core=4.6 --extensions all", "GLBIND_GL_ARB_vertex_blend", None)


def generate(generator, args, out):
    subprocess.run([sys.executable, generator, *shlex.split(args), "--out", out], check=True,
                   capture_output=True)


def declared(header, name):
    """'command', the value, or None."""
    with open(header, encoding="utf-8") as f:
        text = f.read()
    m = re.search(r"^#define %s (.+)$" % re.escape(name), text, re.M)
    if m is None:
        m = re.search(r"^extern GLBIND_API int %s;$" % re.escape(name), text, re.M)
        return "flag" if m else None
    return "command" if m.group(1).startswith("GLBIND_COMMAND(") else m.group(1)


def check_facts(generator, work, failures):
    done = {}
    for args, name, want in FACTS + [ALL_CORE]:
        if args not in done:
            done[args] = os.path.join(work, "facts%d" % len(done))
            generate(generator, args, done[args])
        got = declared(os.path.join(done[args], "glbind_registry.h"), name)
        if got != want and not (want is not None and got == "flag"):
            failures.append("%s: %s is %s, expected %s" % (args, name, got, want))
    for args, figure, want in COUNTS:
        out = subprocess.run([sys.executable, generator, *shlex.split(args), "--counts"],
                             check=True, capture_output=True, text=True).stdout
        got = dict(line.split("=") for line in out.split())
        if int(got[figure]) != want:
            failures.append("%s --counts: %s=%s, expected %d" % (args, figure, got[figure], want))


def check_files(generator, work, failures):
    args = "--api gl:core=3.3 --api egl --extensions GL_KHR_debug,GL_ARB_texture_storage"
    first, second = os.path.join(work, "one", "glbind"), os.path.join(work, "two", "deeper")
    generate(generator, args, first)
    generate(generator, args, second)
    names = sorted(os.listdir(first))
    _, mismatch, errors = filecmp.cmpfiles(first, second, names, shallow=False)
    if mismatch or errors or names != sorted(os.listdir(second)):
        failures.append("two runs differ: %s" % (mismatch + errors))
    for name in names:
        with open(os.path.join(first, name), encoding="utf-8") as f:
            text = f.read()
        if work in text or "/usr/" in text or os.path.dirname(os.path.abspath(generator)) in text:
            failures.append("%s names a path of the machine" % name)
        head = text.splitlines()[:3]
        if not (head[0].startswith("/* Selection: gl:core=3.3, egl; extensions: "
                                   "GL_ARB_texture_storage, GL_KHR_debug.")
                and re.match(r" \* From (gl|egl|glx|wgl)\.xml, SHA-256 [0-9a-f]{64}\.$", head[2])):
            failures.append("%s starts with %s" % (name, head))
    # The head's command makes the same files again.
    with open(os.path.join(first, "glbind_table.h"), encoding="utf-8") as f:
        command = f.read().splitlines()[1].split("Made by: glbind-gen ", 1)[1]
    again = os.path.join(work, "again")
    generate(generator, command, again)
    _, mismatch, errors = filecmp.cmpfiles(first, again, names, shallow=False)
    if mismatch or errors:
        failures.append("the head's command %r makes other files: %s" % (command, mismatch))


def main(generator):
    if not os.path.exists(REGISTRY):
        print("skipped: %s is not installed (Debian package khronos-api)" % REGISTRY)
        return 77
    failures = []
    with tempfile.TemporaryDirectory() as work:
        check_facts(generator, work, failures)
        check_files(generator, work, failures)
    for failure in failures:
        print("FAIL:", failure)
    print("%d facts, %d counts, files written twice and again" % (len(FACTS) + 1, len(COUNTS)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
