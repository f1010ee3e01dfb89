#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Compile time of the binding's headers, against the system's own GL headers.

Compiles two small translation units, one that only includes a header and one
that includes it and calls twelve commands, with the C++ compiler and with the
C compiler, each of these ways:

  system  <GL/gl.h> and <GL/glext.h>, the baseline: what a file costs that
          calls OpenGL through the system's prototypes
  plain   "glbind/glbind.h", as every program without GLBIND_DEBUG reads it
  debug   "glbind/glbind.h" with -DGLBIND_DEBUG (the diagnostic mode)
  table   "glbind/glbind_table.h", the table's members, which code that reads
          entries by name includes
  context "glbind/glbind_context.h", the context records; its calls go through a
          record (GLBIND_CTX) instead of the process-wide names
  base    (with --base REV) glbind.h as revision REV had it
  egl-system, egl
          <EGL/egl.h> and <EGL/eglext.h>, the baseline of "glbind/glbind_egl.h"
  glx-system, glx
          <GL/glx.h> and <GL/glxext.h>, the baseline of "glbind/glbind_glx.h"
          (the EGL and GLX units call their own API's commands instead of GL's)
  core-system, chosen
          <GL/gl.h> and <GL/glext.h>, the baseline of "glbind/glbind.h" of a binding
          generated for gl:core=3.3 with GL_KHR_debug and GL_ARB_texture_storage (generated
          into the work folder first); both units call twelve core-profile commands

The compilations alternate (system, plain, debug, table, ..., then the next
unit and compiler) so that a change of load on the machine falls on all alike.
Each time is the CPU time of the whole compiler run, driver, compiler proper
and assembler (user plus system, from the child's resource usage, which counts
its waited-for children); the wall time is printed beside it. Prints the median,
minimum and maximum of the runs, each median's ratio to the system headers'
median, whether plain keeps within 1.25 times, context within 1.5 times and debug
within 3 times of it,
and the size of the preprocessed unit (bytes and lines, which no load on the
machine changes).

Usage: header_compile_time.py [--runs N] [--cxx C++] [--cc C] [--base REV] [--only V,...]
                              [FLAGS...]
  --runs  compilations of every unit, compiler and variant (default 41)
  --cxx   the C++ compiler (default g++), given -std=c++17 as the build does
  --cc    the C compiler (default gcc)
  --base  also measure glbind.h (and the registry header) as revision REV had it
  --only  measure these variants (and their baselines) only
  FLAGS   compiler flags for both (default -O2)
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
BASE_HEADERS = ("glbind.h", "glbind_registry.h")
DEFAULT_FLAGS = ["-O2"]
# The most each variant may cost, as a multiple of the system headers' median.
BOUNDS = {"plain": 1.25, "context": 1.5, "debug": 3.0, "egl": 1.25, "glx": 1.25, "chosen": 0.5}
# The variant each one is held against; the baselines are their own.
BASELINES = {"egl": "egl-system", "glx": "glx-system", "chosen": "core-system"}
# The chosen binding's selection.
CHOSEN = ["--api", "gl:core=3.3", "--extensions", "GL_KHR_debug,GL_ARB_texture_storage"]

SYSTEM_INCLUDES = "#include <GL/gl.h>\n#include <GL/glext.h>\n"
INCLUDES = {
    "system": SYSTEM_INCLUDES,
    "plain": '#include "glbind/glbind.h"\n',
    "debug": '#include "glbind/glbind.h"\n',
    "table": '#include "glbind/glbind_table.h"\n',
    "context": '#include "glbind/glbind_context.h"\n',
    "base": '#include "glbind/glbind.h"\n',
    "egl-system": "#include <EGL/egl.h>\n#include <EGL/eglext.h>\n",
    "egl": '#include "glbind/glbind_egl.h"\n',
    "glx-system": "#include <GL/glx.h>\n#include <GL/glxext.h>\n",
    "glx": '#include "glbind/glbind_glx.h"\n',
    # glext.h declares its prototypes only on request.
    "core-system": "#define GL_GLEXT_PROTOTYPES 1\n" + SYSTEM_INCLUDES,
    "chosen": '#include "glbind/glbind.h"\n',
}
CALLS = """
void Draw(GLuint texture) {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glBegin(GL_TRIANGLES);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(1.0f, 0.0f, 0.0f);
    glVertex3f(0.0f, 1.0f, 0.0f);
    glEnd();
    if (glGetError() != GL_NO_ERROR) {
        glFinish();
    }
}
"""
EGL_CALLS = """
int Start(EGLint* major, EGLint* minor) {
    EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (!eglInitialize(display, major, minor) || !eglBindAPI(EGL_OPENGL_API)) {
        return eglGetError();
    }
    EGLConfig config;
    EGLint count = 0;
    const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE};
    eglChooseConfig(display, attributes, &config, 1, &count);
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, 0);
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
    eglQueryString(display, EGL_EXTENSIONS);
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
    return eglTerminate(display);
}
"""
GLX_CALLS = """
int Start(Display* display, int screen) {
    int major = 0, minor = 0;
    if (!glXQueryVersion(display, &major, &minor)) {
        return 0;
    }
    int count = 0;
    const int attributes[] = {GLX_RENDER_TYPE, GLX_RGBA_BIT, None};
    GLXFBConfig* configs = glXChooseFBConfig(display, screen, attributes, &count);
    GLXContext context = glXCreateNewContext(display, configs[0], GLX_RGBA_TYPE, 0, True);
    glXMakeCurrent(display, None, context);
    glXQueryExtensionsString(display, screen);
    glXGetProcAddressARB((const GLubyte*)"glClear");
    glXMakeCurrent(display, None, 0);
    glXDestroyContext(display, context);
    return glXIsDirect(display, context);
}
"""
# The same twelve calls through a context record.
CONTEXT_CALLS = """
void Draw(const GlBindContext* gl, GLuint texture) {
    GLBIND_CTX(gl, glClearColor)(0.0f, 0.0f, 0.0f, 1.0f);
    GLBIND_CTX(gl, glClear)(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    GLBIND_CTX(gl, glBindTexture)(GL_TEXTURE_2D, texture);
    GLBIND_CTX(gl, glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    GLBIND_CTX(gl, glBegin)(GL_TRIANGLES);
    GLBIND_CTX(gl, glVertex3f)(0.0f, 0.0f, 0.0f);
    GLBIND_CTX(gl, glVertex3f)(1.0f, 0.0f, 0.0f);
    GLBIND_CTX(gl, glVertex3f)(0.0f, 1.0f, 0.0f);
    GLBIND_CTX(gl, glEnd)();
    if (GLBIND_CTX(gl, glGetError)() != GL_NO_ERROR) {
        GLBIND_CTX(gl, glFinish)();
    }
}
"""
# Twelve commands of the core profile, for the chosen binding and its baseline.
CORE_CALLS = """
void Draw(GLuint program, GLuint array, GLuint buffer) {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "image"), 0);
    glBindVertexArray(array);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, 36, 0, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, 0);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    if (glGetError() != GL_NO_ERROR) {
        glFinish();
    }
}
"""
UNITS = {"include only": "", "include and calls": CALLS}
# The calls of the variants that do not call GL through the process-wide names.
VARIANT_CALLS = {"context": CONTEXT_CALLS, "egl-system": EGL_CALLS, "egl": EGL_CALLS,
                 "glx-system": GLX_CALLS, "glx": GLX_CALLS, "core-system": CORE_CALLS,
                 "chosen": CORE_CALLS}


def unit_body(unit, variant):
    """The unit's text after the includes: the calls go through a record for "context", and are
    EGL's or GLX's own for those variants."""
    if UNITS[unit]:
        return VARIANT_CALLS.get(variant, CALLS)
    return ""


def compile_once(argv):
    """CPU and wall seconds of one compilation."""
    with tempfile.TemporaryFile() as log:  # a file, not a pipe: wait4 then cannot block on it
        start = time.perf_counter()
        proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=log)
        _, status, usage = os.wait4(proc.pid, 0)
        wall = time.perf_counter() - start
        proc.returncode = os.waitstatus_to_exitcode(status)
        log.seek(0)
        err = log.read().decode()
    if proc.returncode != 0 or err:
        raise RuntimeError(f"{' '.join(argv)} failed or warned:\n{err}")
    return usage.ru_utime + usage.ru_stime, wall


def copy_base(rev, work):
    """The base revision's headers in a folder of their own; its include flags."""
    base_dir = os.path.join(work, "base")
    os.makedirs(os.path.join(base_dir, "glbind"))
    for name in BASE_HEADERS:
        text = subprocess.run(["git", "-C", ROOT, "show", f"{rev}:src/glbind/{name}"],
                              check=True, capture_output=True).stdout
        with open(os.path.join(base_dir, "glbind", name), "wb") as f:
            f.write(text)
    return ["-I", base_dir]


def generate_chosen(work):
    """The chosen binding generated into the work folder; its include flags."""
    root = os.path.join(work, "chosen")
    subprocess.run([sys.executable, os.path.join(ROOT, "tools", "glbind", "glbind_gen.py"),
                    *CHOSEN, "--out", os.path.join(root, "glbind")], check=True,
                   stdout=subprocess.DEVNULL)
    return ["-I", root, "-I", os.path.join(ROOT, "src")]


def report(compiler, flags, runs, times, sizes, variants):
    version = subprocess.run([compiler[0], "--version"], capture_output=True,
                             text=True).stdout.splitlines()[0]
    print(f"\n{version}; {' '.join(compiler[1:] + flags)}; {runs} runs, alternated")
    print(f"{'unit':<18} {'variant':<10} {'CPU median':>10} {'min':>7} {'max':>7} "
          f"{'wall median':>11} {'/ system':>9} {'bound':>9} {'preprocessed':>21}")
    for unit in UNITS:
        for variant in variants:
            baseline = BASELINES.get(variant, variant if variant.endswith("system") else "system")
            system = statistics.median(cpu for cpu, _ in times[(unit, baseline)])
            cpus = [cpu for cpu, _ in times[(unit, variant)]]
            walls = [wall for _, wall in times[(unit, variant)]]
            median = statistics.median(cpus)
            ratio = median / system
            bound = BOUNDS.get(variant)
            verdict = "" if bound is None else ("ok" if ratio <= bound else "OVER") + f" {bound}"
            size, lines = sizes[(unit, variant)]
            print(f"{unit:<18} {variant:<10} {median:9.3f}s {min(cpus):6.3f}s {max(cpus):6.3f}s "
                  f"{statistics.median(walls):10.3f}s {ratio:9.3f} {verdict:>9} "
                  f"{size:>9} B {lines:>7} l")


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=41)
    parser.add_argument("--cxx", default="g++")
    parser.add_argument("--cc", default="gcc")
    parser.add_argument("--base")
    parser.add_argument("--only")
    parser.add_argument("flags", nargs="*")
    args = parser.parse_args()
    flags = args.flags or DEFAULT_FLAGS
    compilers = {"c++": [args.cxx, "-std=c++17"], "c": [args.cc]}

    work = tempfile.mkdtemp(prefix="header_compile_time.")
    try:
        src = ["-I", os.path.join(ROOT, "src")]
        variants = {"system": [], "plain": src, "debug": src + ["-DGLBIND_DEBUG"], "table": src,
                    "context": src, "egl-system": [], "egl": src, "glx-system": [], "glx": src,
                    "core-system": [], "chosen": generate_chosen(work)}
        if args.base:
            variants["base"] = copy_base(args.base, work)
        if args.only:
            wanted = args.only.split(",")
            wanted += [BASELINES.get(v, "system") for v in wanted]
            variants = {k: v for k, v in variants.items() if k in wanted}
        jobs = []  # (language, unit, variant, argv): one compilation of one round
        sizes = {}
        for language, compiler in compilers.items():
            for unit in UNITS:
                for variant, extra in variants.items():
                    body = unit_body(unit, variant)
                    source = os.path.join(work, f"{unit.replace(' ', '_')}_{variant}."
                                          + ("cpp" if language == "c++" else "c"))
                    with open(source, "w") as f:
                        f.write(INCLUDES[variant] + body)
                    argv = [*compiler, *flags, *extra]
                    # The preprocessed size: what the compiler reads, whatever the machine's load.
                    text = subprocess.run(argv + ["-E", "-P", source], check=True,
                                          capture_output=True).stdout
                    sizes[(language, unit, variant)] = (len(text), text.count(b"\n"))
                    jobs.append((language, unit, variant, argv + ["-c", source, "-o", os.devnull]))
        for *_, argv in jobs:  # one unmeasured pass warms the caches
            compile_once(argv)
        times = {job[:3]: [] for job in jobs}
        for _ in range(args.runs):
            for language, unit, variant, argv in jobs:
                times[(language, unit, variant)].append(compile_once(argv))
    finally:
        shutil.rmtree(work, ignore_errors=True)

    for language, compiler in compilers.items():
        report(compiler, flags, args.runs,
               {k[1:]: v for k, v in times.items() if k[0] == language},
               {k[1:]: v for k, v in sizes.items() if k[0] == language}, variants)
    return 0


if __name__ == "__main__":
    sys.exit(main())
