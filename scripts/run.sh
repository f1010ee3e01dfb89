#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up, builds and runs the demo. Usage: scripts/run.sh [GLUT options...]
# (-display, -geometry, -iconic, -direct, -indirect, -gldebug, -sync), passed
# whole to the program.
#
# On a desktop the demo opens on the user's display and runs until it is
# closed. With no display set, it runs for a few seconds on a virtual X server
# of its own, saves a screenshot (PNG), prints its path and the frame-rate
# lines, and stops everything it started. GLW_RUN_SECONDS sets how long
# (default 8: the first frame-rate line comes after five seconds).
set -euo pipefail
. "$(dirname "$0")/lib.sh"

build=$GLW_ROOT/build/release
headless=0
if [ -z "${DISPLAY:-}" ]; then
    headless=1
fi

packages=("${GLW_BUILD_PACKAGES[@]}")
if [ $headless -eq 1 ]; then
    packages+=(xvfb xauth x11-apps imagemagick)
fi
glw_ensure_packages "${packages[@]}"
glw_build "$build" -DCMAKE_BUILD_TYPE=Release -DGLINTWORK_BUILD_TESTS=OFF -DGLINTWORK_BUILD_BENCH=OFF

# The program finds reflect.rgb in its working directory when it is not
# installed, so it runs from the build folder.
cd "$build"
if [ $headless -eq 0 ]; then
    glw_stage "running the demo on $DISPLAY"
    exec "$build/bin/engine-demo" "$@"
fi

glw_stage "no display: starting a virtual X server"
glw_start_xvfb
seconds=${GLW_RUN_SECONDS:-8}
glw_stage "running the demo on $DISPLAY for $seconds seconds"
log=$build/run-output.txt
"$build/bin/engine-demo" "$@" >"$log" 2>&1 &
demo=$!
stop_demo() {
    kill "$demo" 2>/dev/null || true
    wait "$demo" 2>/dev/null || true
}
trap 'stop_demo; glw_stop_xvfb' EXIT
sleep "$seconds"
if ! kill -0 "$demo" 2>/dev/null; then
    status=0
    wait "$demo" || status=$?
    cat "$log"
    echo "error: the demo ended by itself with status $status" >&2
    exit 1
fi
shot=$build/screenshot.png
xwd -root -silent | /usr/bin/convert xwd:- -crop 800x500+0+0 +repage "$shot"
stop_demo
glw_stage "screenshot saved: $shot"
cat "$log"
