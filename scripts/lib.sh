# SPDX-License-Identifier: MIT
# Shared shell helpers of the run and test commands: stage lines, Debian
# package installation, out-of-tree builds and a private virtual X server.
# Source it; it defines functions only.

GLW_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

glw_stage() {
    printf '==> %s\n' "$*"
}

# Installs the Debian packages among "$@" that are not installed yet, with
# sudo only when we are not root.
glw_ensure_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    glw_stage "installing ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null
}

# glw_build DIR [cmake options...]: configures (once) and builds DIR.
glw_build() {
    local dir=$1
    shift
    local generator=()
    if command -v ninja >/dev/null 2>&1; then
        generator=(-G Ninja)
    fi
    glw_stage "configuring $dir"
    if [ -f "$dir/CMakeCache.txt" ]; then
        cmake -S "$GLW_ROOT" -B "$dir" "$@" >/dev/null
    else
        cmake -S "$GLW_ROOT" -B "$dir" "${generator[@]}" "$@" >/dev/null
    fi
    glw_stage "building $dir"
    cmake --build "$dir" --parallel "$(nproc)"
}

# Starts a virtual X server of our own on the first free display number,
# exports DISPLAY and stops the server when the calling shell exits.
glw_start_xvfb() {
    local n=99
    while [ -e "/tmp/.X${n}-lock" ] || [ -e "/tmp/.X11-unix/X${n}" ]; do
        n=$((n + 1))
    done
    # -noreset: the server would otherwise reset whenever its last client
    # leaves, refusing the connections that arrive meanwhile.
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    GLW_XVFB_PID=$!
    local i
    for i in $(seq 1 100); do
        if [ -e "/tmp/.X11-unix/X${n}" ]; then
            break
        fi
        if ! kill -0 "$GLW_XVFB_PID" 2>/dev/null; then
            echo "error: Xvfb :$n did not start" >&2
            return 1
        fi
        sleep 0.1
    done
    export DISPLAY=":$n"
    trap glw_stop_xvfb EXIT
}

glw_stop_xvfb() {
    if [ -n "${GLW_XVFB_PID:-}" ]; then
        kill "$GLW_XVFB_PID" 2>/dev/null || true
        wait "$GLW_XVFB_PID" 2>/dev/null || true
        GLW_XVFB_PID=
    fi
}

# glw_start_xvfb_sized WIDTHxHEIGHT: starts a virtual X server of our own with
# a screen of that size, exports DISPLAY and stops the server when the calling
# shell exits. Servers that other sessions start at the same moment may pick
# the same free number: the server's own lock file decides which one holds
# it, and the other tries the next. Returns once the server takes connections.
glw_start_xvfb_sized() {
    local size=$1 n=$((100 + $$ % 800)) try i
    for try in $(seq 1 20); do
        while [ -e "/tmp/.X${n}-lock" ] || [ -e "/tmp/.X11-unix/X${n}" ]; do
            n=$((n + 1))
        done
        # -noreset: see glw_start_xvfb.
        Xvfb ":$n" -screen 0 "${size}x24" -nolisten tcp -noreset >/dev/null 2>&1 &
        GLW_XVFB_PID=$!
        for i in $(seq 1 200); do
            if glw_xvfb_holds "$n" || ! kill -0 "$GLW_XVFB_PID" 2>/dev/null; then
                break
            fi
            sleep 0.05
        done
        if glw_xvfb_holds "$n"; then
            export DISPLAY=":$n"
            trap glw_stop_xvfb EXIT
            # The socket exists a moment before the server takes connections.
            for i in $(seq 1 200); do
                if xdotool getdisplaygeometry >/dev/null 2>&1; then
                    return 0
                fi
                sleep 0.05
            done
            echo "error: Xvfb :$n takes no connections" >&2
            return 1
        fi
        glw_stop_xvfb
        n=$((n + 1))
    done
    echo "error: Xvfb found no free display number" >&2
    return 1
}

# True when our server GLW_XVFB_PID holds display $1: its lock file names it
# and its socket exists.
glw_xvfb_holds() {
    local holder=
    read -r holder 2>/dev/null <"/tmp/.X${1}-lock" || return 1
    [ "$holder" = "$GLW_XVFB_PID" ] && [ -e "/tmp/.X11-unix/X${1}" ]
}

# Packages that building the program needs.
GLW_BUILD_PACKAGES=(g++ cmake ninja-build pkg-config freeglut3-dev libglu1-mesa-dev libgl1-mesa-dri
    libegl-dev libegl1-mesa-dev libegl-mesa0 libx11-dev)
# Packages that running the program without a display needs: a virtual X
# server, xdotool to find the window, xwd and ImageMagick for its picture.
GLW_RUN_PACKAGES=(xvfb xauth xdotool x11-apps imagemagick)
# Packages that only the tests, benchmarks and checks need.
GLW_TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev khronos-api libgles-dev python3
    python3-pil xvfb xauth xdotool x11-apps imagemagick binutils clang clang-format libclang-rt-14-dev valgrind
    man-db groff-base desktop-file-utils)
