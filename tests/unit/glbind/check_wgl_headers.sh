#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Usage: check_wgl_headers.sh SOURCE_DIR
# The WGL part, compiled with mingw-w64 on any host (a Linux build leaves it out): the generated
# table and the load entry compile warning-free as the DLL's and the static library's sources;
# glbind/glbind_wgl.h after <windows.h> compiles as C and as C++ for a user of the DLL, with
# <GL/wglext.h> after it (whose guard it claims), and leaves WGL 1.0 to <windows.h>; the README's
# WGL examples (readme/windows/*.c) compile with -pedantic; without <windows.h> first, or after
# <GL/wglext.h>, the build stops with the binding's message. Exits 77 (skipped) when the mingw-w64
# compilers are missing.
set -euo pipefail
cc=x86_64-w64-mingw32-gcc-posix
cxx=x86_64-w64-mingw32-g++-posix
for compiler in "$cc" "$cxx"; do
    if ! command -v "$compiler" >/dev/null; then
        echo "skipped: $compiler is missing (install gcc-mingw-w64-x86-64 and g++-mingw-w64-x86-64)"
        exit 77
    fi
done
# shellcheck source-path=SCRIPTDIR source=header_check_lib.sh
. "$(dirname "$0")/header_check_lib.sh" "$cc" "$cxx" "$1"

# expect_ok WHAT LANGUAGE TEXT, expect_stop WHAT LANGUAGE TEXT MESSAGE and expect_example FILE
# COMPILER LANGUAGE STANDARD, called through run.
# shellcheck disable=SC2317
expect_ok() {
    local output
    if ! output=$(compile "$2" "$3"); then
        fail "$1 ($2): $(grep -c error <<<"$output" || true) errors:"
        head -n 5 <<<"$output"
    fi
}
# shellcheck disable=SC2317
expect_stop() {
    local output
    if output=$(compile "$2" "$3"); then
        fail "$1 ($2) compiled"
    elif ! grep -qF "$4" <<<"$output"; then
        fail "$1 ($2) stopped without the message:"
        head -n 5 <<<"$output"
    fi
}
# shellcheck disable=SC2317
expect_example() {
    local output
    if ! output=$("$2" -x "$3" "$4" -fsyntax-only -Wall -Wextra -pedantic -Werror "${includes[@]}" \
        "$1" 2>&1); then
        fail "$(basename "$1") as $3:"
        head -n 5 <<<"$output"
    fi
}

# Each case compiles <windows.h>, about a second: they run at once, each reporting into a file
# of its own, read in order at the end.
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
cases=0
run() {
    "$@" >"$results/$cases" &
    cases=$((cases + 1))
}

# As the DLL and as the static library compile them.
for file in glbind_wgl_generated.c glbind_wgl.c; do
    for build in GLBIND_SHARED_BUILD GLBIND_STATIC; do
        run expect_ok "$file with $build" c '#define '$build' 1\n#include "glbind/'$file'"\n'
    done
done

ours='#include "glbind/glbind_wgl.h"\n'
# Extension commands and flags are the binding's; WGL 1.0 commands and enumerants are the system's
# own (a function, not a table entry, and wingdi.h's values, not defined again).
use='int Use(HDC dc, HGLRC share) {\n'
use+='    static const int attributes[] = {WGL_CONTEXT_MAJOR_VERSION_ARB, 4, 0};\n'
use+='    HGLRC (WINAPI *create)(HDC) = &wglCreateContext;\n'
use+='    return GlBindLoadWGL(dc) && GLBIND_WGL_ARB_create_context && GLBIND_WGL_VERSION_1_0 &&\n'
use+='           wglCreateContextAttribsARB(dc, share, attributes) != NULL && create != NULL &&\n'
use+='           wglSwapIntervalEXT(1) && WGL_FONT_LINES == 0 && WGL_SWAP_MAIN_PLANE == 1;\n}\n'
for language in c c++; do
    run expect_ok "after <windows.h>, before <GL/wglext.h>" "$language" \
        '#include <windows.h>\n'"$ours"'#include <GL/wglext.h>\n'"$use"
    run expect_stop "without <windows.h>" "$language" "$ours" \
        "<windows.h> must be included before glbind/glbind_wgl.h"
    run expect_stop "after <GL/wglext.h>" "$language" \
        '#include <windows.h>\n#include <GL/wglext.h>\n'"$ours" \
        "glbind/glbind_wgl.h must be included before <GL/wglext.h>"
done
# The README's WGL examples, as C11 and as C++17, -pedantic.
for file in "$(dirname "$0")"/readme/windows/*.c; do
    run expect_example "$file" "$cc" c -std=c11
    run expect_example "$file" "$cxx" c++ -std=c++17
done
wait
for ((i = 0; i < cases; ++i)); do
    cat "$results/$i"
    if grep -q '^FAIL: ' "$results/$i"; then
        bad=1
    fi
done
[ "$bad" -eq 0 ] && echo "ok: the WGL part compiles with $cc and $cxx"
exit "$bad"
