#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Usage: check_es_headers.sh CC CXX SOURCE_DIR INCLUDE_DIR...
# Each OpenGL ES header of the system, as C and as C++: included after glbind/glbind.h it adds
# nothing (its guard is claimed) and the binding's names still compile; included before it,
# the build stops with the binding's message.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=header_check_lib.sh
. "$(dirname "$0")/header_check_lib.sh" "$@"
# An extension header needs its API's main header before it: "HEADER:MAIN:GUARD" names that
# header and the guard that the check undefines again, so that only the extension header's own
# guard can stop the build.
headers=(GLES/gl.h GLES/glext.h:GLES/gl.h:__gles1_gl_h_ GLES2/gl2.h
    GLES2/gl2ext.h:GLES2/gl2.h:__gles2_gl2_h_ GLES3/gl3.h GLES3/gl31.h GLES3/gl32.h)
message='glbind/glbind.h must be included before any OpenGL ES header'
for entry in "${headers[@]}"; do
    IFS=: read -r header main guard <<<"$entry"
    first=
    if [ -n "$main" ]; then
        first='#include <'$main'>\n'
    fi
    for language in c c++; do
        after='#include "glbind/glbind.h"\n#include <'$header'>\n'
        after+='void Draw(void) { glClear(GL_COLOR_BUFFER_BIT); glBindVertexArray(0); }\n'
        if ! output=$(compile "$language" "$after"); then
            fail "$header after the binding ($language): $(grep -c error <<<"$output" || true) errors:"
            head -n 5 <<<"$output"
        fi
        before=$first'#include <'$header'>\n'
        if [ -n "$guard" ]; then
            before+='#undef '$guard'\n'
        fi
        before+='#include "glbind/glbind.h"\n'
        if output=$(compile "$language" "$before"); then
            fail "$header before the binding ($language) compiled"
        elif ! grep -qF "$message" <<<"$output"; then
            fail "$header before the binding ($language) stopped without the message:"
            head -n 5 <<<"$output"
        fi
    done
    [ $bad -eq 0 ] && echo "ok: $header"
done
exit $bad
