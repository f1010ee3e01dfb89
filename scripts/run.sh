#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up, builds and runs the demo. Usage: scripts/run.sh [GLUT options...]
# (-display, -geometry, -iconic, -direct, -indirect, -gldebug, -sync), passed
# whole to the program.
#
# On a desktop the demo opens on the user's display and runs until it is
# closed. With no display set, it runs for a few seconds on a virtual X server
# of its own, large enough to hold the whole window wherever -geometry puts
# it, saves a screenshot of the window (PNG, at the window's size), prints its
# path and the frame-rate lines, and stops everything it started. With no
# window manager to keep it on the screen, a window placed partly off the
# screen (freeglut's default position is -1,-1) is moved onto it first.
#
# Environment:
#   GLW_RUN_SECONDS      how long the headless run lasts (default 8: the first
#                        frame-rate line comes after five seconds)
#   GLW_RUN_PROGRAM      an engine-demo built already: run it, build nothing
#                        (default: build build/release and run its program)
#   GLW_RUN_TEXTURE_DIR  the folder holding reflect.rgb, where the program runs
#                        (default: the build folder above the program's bin/)
#   GLW_RUN_SHOT         where the headless screenshot goes (default
#                        build/release/screenshot.png); the program's output
#                        is kept beside it in run-output.txt
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
. "$(dirname "$0")/lib.sh"

build=$GLW_ROOT/build/release
headless=0
if [ -z "${DISPLAY:-}" ]; then
    headless=1
fi

packages=()
if [ -z "${GLW_RUN_PROGRAM:-}" ]; then
    packages+=("${GLW_BUILD_PACKAGES[@]}")
fi
if [ $headless -eq 1 ]; then
    packages+=("${GLW_RUN_PACKAGES[@]}")
fi
glw_ensure_packages "${packages[@]}"

if [ -n "${GLW_RUN_PROGRAM:-}" ]; then
    program=$(realpath "$GLW_RUN_PROGRAM")
    [ -x "$program" ] || {
        echo "error: GLW_RUN_PROGRAM=$GLW_RUN_PROGRAM is not a program" >&2
        exit 1
    }
    build=$(dirname "$(dirname "$program")")
else
    glw_build "$build" -DCMAKE_BUILD_TYPE=Release -DGLINTWORK_BUILD_TESTS=OFF \
        -DGLINTWORK_BUILD_BENCH=OFF
    program=$build/bin/engine-demo
fi
shot=$(realpath -m "${GLW_RUN_SHOT:-$build/screenshot.png}")

# The program finds reflect.rgb in its working directory when it is not
# installed, so it runs from the folder that holds it.
cd "${GLW_RUN_TEXTURE_DIR:-$build}"
if [ $headless -eq 0 ]; then
    glw_stage "running the demo on $DISPLAY"
    exec "$program" "$@"
fi

# Prints the screen size that holds the whole window: the default screen, or
# more when the last -geometry (the one GLUT keeps) asks for a larger window or
# an offset from an edge. GLUT takes the size only when both width and height
# are given; an offset ("-X" counts from the right edge) adds its distance.
screen_for() {
    local geometry='' width=800 height=500 dx=0 dy=0
    while [ $# -gt 0 ]; do
        if [ "$1" = -geometry ] && [ $# -gt 1 ]; then
            geometry=$2
            shift
        fi
        shift
    done
    local re='^=?(([0-9]+)[xX]([0-9]+))?([+-]([+-]?[0-9]+)[+-]([+-]?[0-9]+))?$'
    if [[ $geometry =~ $re ]]; then
        if [ -n "${BASH_REMATCH[1]}" ]; then
            width=$((10#${BASH_REMATCH[2]}))
            height=$((10#${BASH_REMATCH[3]}))
        fi
        if [ -n "${BASH_REMATCH[4]}" ]; then
            dx=${BASH_REMATCH[5]#[+-]}
            dy=${BASH_REMATCH[6]#[+-]}
            dx=$((10#$dx))
            dy=$((10#$dy))
        fi
    fi
    local w=$((width + dx)) h=$((height + dy))
    echo "$((w > 1280 ? w : 1280))x$((h > 1024 ? h : 1024))"
}

now_ms() {
    echo $(($(date +%s%N) / 1000000))
}

# Window geometry as the shell variables X, Y, WIDTH, HEIGHT.
window_geometry() {
    eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(X|Y|WIDTH|HEIGHT)=-?[0-9]+$')"
}

screen=$(screen_for "$@")
glw_stage "no display: starting a virtual X server ($screen)"
trap glw_stop_xvfb EXIT
glw_start_xvfb_sized "$screen"
seconds=${GLW_RUN_SECONDS:-8}
glw_stage "running the demo on $DISPLAY for $seconds seconds"
mkdir -p "$(dirname "$shot")"
log=$(dirname "$shot")/run-output.txt
start=$(now_ms)
"$program" "$@" >"$log" 2>&1 &
demo=$!
stop_demo() {
    kill "$demo" 2>/dev/null || true
    wait "$demo" 2>/dev/null || true
}
trap 'stop_demo; glw_stop_xvfb' EXIT
ended_early() {
    local status=0
    wait "$demo" || status=$?
    cat "$log"
    echo "error: the demo ended by itself with status $status" >&2
    exit 1
}

# Wait until the window is mapped (a minute at most: a loaded machine or a
# tool around the program can make the start slow).
window=
for _ in $(seq 1 600); do
    kill -0 "$demo" 2>/dev/null || ended_early
    window=$(xdotool search --onlyvisible --name '^OpenGL Engine Demo$' 2>/dev/null | head -n 1) || true
    [ -n "$window" ] && break
    sleep 0.1
done
if [ -z "$window" ]; then
    cat "$log"
    echo "error: the demo's window did not appear on $DISPLAY" >&2
    exit 1
fi
window_geometry "$window"
screen_w=${screen%x*}
screen_h=${screen#*x}
# shellcheck disable=SC2153 # X, Y, WIDTH and HEIGHT come from window_geometry's eval
x=$((X < 0 ? 0 : (X + WIDTH > screen_w ? screen_w - WIDTH : X)))
# shellcheck disable=SC2153 # as above
y=$((Y < 0 ? 0 : (Y + HEIGHT > screen_h ? screen_h - HEIGHT : Y)))
if [ "$x" -ne "$X" ] || [ "$y" -ne "$Y" ]; then
    xdotool windowmove "$window" "$x" "$y"
fi

# The program draws continuously while it animates: a second after the window
# is mapped and in place, its picture is a drawn frame.
mapped=$(now_ms)
wake=$((start + seconds * 1000))
if [ $wake -lt $((mapped + 1000)) ]; then
    wake=$((mapped + 1000))
fi
sleep "$(printf '%d.%03d' $(((wake - mapped) / 1000)) $(((wake - mapped) % 1000)))"
kill -0 "$demo" 2>/dev/null || ended_early

window_geometry "$window"
if [ "$X" -lt 0 ] || [ "$Y" -lt 0 ] || [ $((X + WIDTH)) -gt "$screen_w" ] ||
    [ $((Y + HEIGHT)) -gt "$screen_h" ]; then
    echo "error: the window ${WIDTH}x${HEIGHT}+$X+$Y is not wholly on the screen $screen" >&2
    exit 1
fi
xwd -id "$window" -silent | /usr/bin/convert xwd:- "$shot"
stop_demo
glw_stage "screenshot saved: $shot"
cat "$log"
