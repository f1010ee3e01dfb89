#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Usage: check_system_headers.sh CC CXX SOURCE_DIR INCLUDE_DIR...
# The system's EGL and GLX headers, as C and as C++: included after glbind/glbind_egl.h or
# glbind/glbind_glx.h they add nothing (their guards are claimed) and the binding's names still
# compile; included before it, the build stops with the binding's message.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=header_check_lib.sh
. "$(dirname "$0")/header_check_lib.sh" "$@"
# "BINDING:HEADER:FIRST:GUARD": the binding's header, the system header, a header that must come
# before the system one, and the guard of that one undefined again, so that only HEADER's own
# guard can stop the build.
headers=(egl:EGL/egl.h egl:EGL/eglext.h:EGL/egl.h:__egl_h_ glx:GL/glx.h
    glx:GL/glxext.h:GL/glx.h:GLX_H)
declare -A calls=(
    [egl]='int Use(void) { return eglGetDisplay(EGL_DEFAULT_DISPLAY) != EGL_NO_DISPLAY && GLBIND_EGL_KHR_create_context; }\n'
    [glx]='int Use(Display* d) { glClear(GL_COLOR_BUFFER_BIT); return glXQueryVersion(d, 0, 0) && GLBIND_GLX_ARB_create_context; }\n'
)
for entry in "${headers[@]}"; do
    IFS=: read -r api header main guard <<<"$entry"
    ours="glbind/glbind_$api.h"
    message="$ours must be included before"
    for language in c c++; do
        after='#include "'$ours'"\n#include <'$header'>\n'${calls[$api]}
        if ! output=$(compile "$language" "$after"); then
            fail "$header after $ours ($language): $(grep -c error <<<"$output" || true) errors:"
            head -n 5 <<<"$output"
        fi
        before=
        if [ -n "$main" ]; then
            before='#include <'$main'>\n#include <'$header'>\n#undef '$guard'\n'
        else
            before='#include <'$header'>\n'
        fi
        before+='#include "'$ours'"\n'
        if output=$(compile "$language" "$before"); then
            fail "$header before $ours ($language) compiled"
        elif ! grep -qF "$message" <<<"$output"; then
            fail "$header before $ours ($language) stopped without the message:"
            head -n 5 <<<"$output"
        fi
    done
    [ $bad -eq 0 ] && echo "ok: $header"
done
exit $bad
