# SPDX-License-Identifier: MIT
"""Checks of the binding generator against the installed registry.

    check_generator.py regen  REPO   regenerates into a temporary folder and compares the result
                                     byte for byte with the committed src/glbind files; the
                                     generator must write exactly the files listed in GENERATED
    check_generator.py counts REPO   compares the --counts figures with the registry's own

Exits 77 (skipped) when the registry is not installed.
"""

import filecmp
import os
import subprocess
import sys
import tempfile

REGISTRY = "/usr/share/khronos-api/gl.xml"
# Every file the generator writes. glbind.h, glbind_internal.h and glbind_context.h are
# hand-written; glbind.h includes glbind_registry.h (and glbind_debug.h under GLBIND_DEBUG),
# glbind_context.h includes glbind_context_names.h.
GENERATED = ("glbind_registry.h", "glbind_table.h", "glbind_context_names.h", "glbind_generated.c",
             "glbind_debug.h", "glbind_debug_generated.c", "glbind_egl.h", "glbind_egl_generated.c",
             "glbind_glx.h", "glbind_glx_generated.c", "glbind_wgl.h", "glbind_wgl_generated.c")

# The figures of the 2022-02-23 registry that Debian's khronos-api package installs.
EXPECTED = {
    "aliases": 618, "alias_groups_of_several": 120,
    "entries": 3287, "core_entries": 1093, "extension_entries": 2194, "extension_flags": 843,
    "gl_feature_flags": 19, "gl_feature_lookups": 1053, "gl_feature_commands": 1048,
    "gl_extension_flags": 616, "gl_extensions_with_commands": 307,
    "gl_extension_lookups": 2553, "gl_extension_commands": 2368,
    "gles1_feature_flags": 1, "gles1_lookups_GL_VERSION_ES_CM_1_0": 144,
    "gles1_extension_flags": 74, "gles1_extensions_with_commands": 34,
    "gles1_extension_lookups": 267, "gles1_extension_commands": 264,
    "gles2_feature_flags": 4, "gles2_lookups_GL_ES_VERSION_2_0": 142,
    "gles2_lookups_GL_ES_VERSION_3_0": 104, "gles2_lookups_GL_ES_VERSION_3_1": 68,
    "gles2_lookups_GL_ES_VERSION_3_2": 44, "gles2_extension_flags": 310,
    "gles2_extensions_with_commands": 129, "gles2_extension_lookups": 576,
    "gles2_extension_commands": 560,
    # glx.xml of the same package, and the 2019 egl.xml kept in tools/glbind/registry. GLX's
    # 134 commands less the two of SGI's digital-media and video-source extensions, whose types
    # no system header declares.
    "egl_entries": 144, "egl_feature_flags": 6, "egl_extension_flags": 139,
    "glx_entries": 132, "glx_feature_flags": 5, "glx_extension_flags": 68,
    # wgl.xml of the same package: the 119 commands its 57 extensions require; WGL 1.0's 26 are
    # <windows.h>'s, and wglGetDefaultProcAddress is required by nothing.
    "wgl_entries": 119, "wgl_feature_flags": 1, "wgl_extension_flags": 57,
}
GL_FEATURE_LOOKUPS = [306, 30, 4, 46, 47, 19, 93, 6, 84, 15, 19, 58, 46, 89, 12, 44, 9, 122, 4]
GL_FEATURES = ["1_0", "1_1", "1_2", "1_3", "1_4", "1_5", "2_0", "2_1", "3_0", "3_1", "3_2",
               "3_3", "4_0", "4_1", "4_2", "4_3", "4_4", "4_5", "4_6"]
EXPECTED.update({"gl_lookups_GL_VERSION_" + f: n for f, n in zip(GL_FEATURES, GL_FEATURE_LOOKUPS)})


def generator(repo, *args):
    tool = os.path.join(repo, "tools", "glbind", "glbind_gen.py")
    return subprocess.run([sys.executable, tool, *args], check=True, capture_output=True,
                          text=True).stdout


def regen(repo):
    with tempfile.TemporaryDirectory() as out:
        generator(repo, "--out-dir", out)
        written = sorted(os.listdir(out))
        if written != sorted(GENERATED):
            print(f"FAIL: the generator wrote {written}, this check compares {sorted(GENERATED)}")
            return 1
        differ = [name for name in GENERATED
                  if not filecmp.cmp(os.path.join(out, name),
                                     os.path.join(repo, "src", "glbind", name), shallow=False)]
    for name in differ:
        print(f"FAIL: src/glbind/{name} differs from a fresh generation")
    return 1 if differ else 0


def counts(repo):
    got = dict(line.split("=") for line in generator(repo, "--counts").split())
    bad = 0
    for key, value in EXPECTED.items():
        if int(got.get(key, -1)) != value:
            print(f"FAIL: {key} is {got.get(key)}, the registry gives {value}")
            bad = 1
    return bad


def main():
    mode, repo = sys.argv[1], sys.argv[2]
    if not os.path.exists(REGISTRY):
        print(f"skipped: {REGISTRY} is missing (install the Debian package khronos-api)")
        return 77
    return {"regen": regen, "counts": counts}[mode](repo)


if __name__ == "__main__":
    sys.exit(main())
