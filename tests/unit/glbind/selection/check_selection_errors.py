# SPDX-License-Identifier: MIT
"""Selections the registry cannot give: each must stop the generator with status 2 and a message
naming the cause, and write nothing.

    check_selection_errors.py GENERATOR
"""

import os
import subprocess
import sys
import tempfile

# (arguments, words the message must hold)
CASES = [
    (["--api", "gl:core=3.1"], ["gl:core=3.1", "core profiles begin at GL 3.2"]),
    (["--api", "gl:core=3.0"], ["gl:core=3.0", "core profiles begin at GL 3.2"]),
    (["--api", "gl:compatibility=3.7"], ["gl has no version 3.7"]),
    (["--api", "gles2=2.1"], ["gles2 has no version 2.1"]),
    (["--api", "gles1=1.1"], ["gles1 has no version 1.1"]),
    (["--api", "gl=3.3"], ["gl needs a profile"]),
    (["--api", "vulkan"], ["vulkan: not an API"]),
    (["--api", "gl:core=3.3", "--extensions", "GL_KHR_debug,GL_NO_SUCH_thing"],
     ["GL_NO_SUCH_thing is not an extension of the registry"]),
    (["--api", "gl:core=3.3", "--extensions", "GL_OES_EGL_image"],
     ["GL_OES_EGL_image is not supported by gl:core=3.3"]),
    # A compatibility-only extension is not one of the core profile's.
    (["--api", "gl:core=4.5", "--extensions", "GL_ARB_vertex_blend"],
     ["GL_ARB_vertex_blend is not supported by gl:core=4.5"]),
    (["--api", "gles2=3.0", "--extensions", "GL_ARB_texture_storage"],
     ["GL_ARB_texture_storage is not supported by gles2=3.0"]),
    (["--extensions", "GL_KHR_debug"], ["--extensions needs --api"]),
    (["--api", "egl"], ["at least one of gl, gles1 and gles2"]),
    (["--api", "gles2=3.0", "--api", "gles2=3.1"], ["gles2 is chosen twice"]),
]


def main(generator):
    failures = 0
    for args, words in CASES:
        with tempfile.TemporaryDirectory() as out:
            done = subprocess.run([sys.executable, generator, *args, "--out", out],
                                  capture_output=True, text=True)
            message = done.stderr.strip().splitlines()[-1] if done.stderr.strip() else ""
            wrote = os.listdir(out)
        missing = [w for w in words if w not in message]
        if done.returncode != 2 or missing or wrote:
            failures += 1
            print("FAIL %s: status %d, message %r, files %s" % (" ".join(args), done.returncode,
                                                               message, wrote))
    print("%d selections refused, %d wrongly" % (len(CASES), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
