#!/usr/bin/env bash
# Usage: install_test.sh BUILD_DIR layout
#        install_test.sh BUILD_DIR consumer CONSUMER_SOURCE_DIR
# Installs BUILD_DIR with the default prefix into a temporary DESTDIR, then
# either checks the installed layout and runs the installed program, or
# builds and runs a consumer project against the installed package config.
set -euo pipefail
build=$1
mode=$2
prefix=/usr/local
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
DESTDIR=$root cmake --install "$build" --prefix "$prefix" >"$work/install.log"
installed=$root$prefix

fail() {
    echo "FAIL: $*"
    exit 1
}

check_layout() {
    local f
    for f in bin/engine-demo share/glintwork/reflect.rgb \
        include/glintwork/glbind/glbind.h include/glintwork/glbind/glbind_registry.h \
        include/glintwork/util/readtex.h \
        include/glintwork/util/trackball.h \
        lib/libglbind.a lib/libreadtex.a lib/libtrackball.a \
        lib/cmake/glintwork/glintworkConfig.cmake \
        lib/cmake/glintwork/glintworkConfigVersion.cmake \
        lib/cmake/glintwork/glintworkTargets.cmake; do
        [ -e "$installed/$f" ] || fail "missing $prefix/$f"
    done
    # Nothing installed outside the prefix.
    local outside
    outside=$(cd "$root" && find . -type f | grep -v "^.$prefix/" || true)
    [ -z "$outside" ] || fail "installed outside $prefix: $outside"
    echo "layout ok"
}

# Runs the installed program for a few seconds from a folder that holds only a
# copy of the installed reflect.rgb (the working-directory fallback), and
# checks that it kept running and printed frame-rate lines.
run_installed() {
    if [ -z "${DISPLAY:-}" ]; then
        echo "no DISPLAY: install the xvfb package or run through scripts/test.sh"
        exit 77
    fi
    local here=$work/run
    mkdir -p "$here"
    cp "$installed/share/glintwork/reflect.rgb" "$here/"
    local status=0
    (cd "$here" && timeout -s TERM 7 "$installed/bin/engine-demo") >"$work/out.txt" 2>"$work/err.txt" ||
        status=$?
    [ "$status" -eq 124 ] || {
        cat "$work/out.txt" "$work/err.txt"
        fail "installed program ended early with status $status"
    }
    grep -Eq '^[0-9]+ frames in +[0-9]+\.[0-9]{3} seconds = +[0-9]+\.[0-9]{3} FPS$' "$work/out.txt" ||
        fail "no frame-rate line in: $(cat "$work/out.txt")"
    if grep -Evq '^[0-9]+ frames in +[0-9]+\.[0-9]{3} seconds = +[0-9]+\.[0-9]{3} FPS$' "$work/out.txt"; then
        fail "unexpected output: $(cat "$work/out.txt")"
    fi
    echo "installed program ran: $(head -n 1 "$work/out.txt")"

    # Without the texture in either place it stops with its one error line.
    if [ ! -e /usr/local/share/glintwork/reflect.rgb ]; then
        mkdir -p "$work/empty"
        status=0
        (cd "$work/empty" && timeout 20 "$installed/bin/engine-demo") >"$work/out2.txt" 2>/dev/null ||
            status=$?
        [ "$status" -eq 1 ] || fail "without a texture the status was $status, not 1"
        [ "$(cat "$work/out2.txt")" = "Error: couldn't load texture image file /usr/local/share/glintwork/reflect.rgb" ] ||
            fail "without a texture the output was: $(cat "$work/out2.txt")"
        echo "missing texture reported"
    fi
}

build_consumer() {
    local src=$1
    local generator=()
    command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
    cmake -S "$src" -B "$work/consumer" "${generator[@]}" -DCMAKE_PREFIX_PATH="$installed" \
        >"$work/consumer.log" 2>&1 || {
        cat "$work/consumer.log"
        fail "consumer project did not configure"
    }
    cmake --build "$work/consumer" >>"$work/consumer.log" 2>&1 || {
        cat "$work/consumer.log"
        fail "consumer project did not build"
    }
    # The consumer, like our own programs, must not link an OpenGL library.
    if readelf -d "$work/consumer/consumer" | grep -Eq 'NEEDED.*\[lib(GL|OpenGL|GLX|EGL)\.so'; then
        fail "consumer links an OpenGL library"
    fi
    "$work/consumer/consumer" || fail "consumer program failed"
}

case $mode in
    layout)
        check_layout
        run_installed
        ;;
    consumer)
        build_consumer "$3"
        ;;
    *)
        fail "unknown mode $mode"
        ;;
esac
