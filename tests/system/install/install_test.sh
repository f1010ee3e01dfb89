#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installation checks, each on a clean prefix of its own.
#   install_test.sh BUILD_DIR layout                 install to a /usr-like prefix under a DESTDIR,
#                                                    check the layout, run the program from /
#   install_test.sh BUILD_DIR consumers SOURCE_DIR   build and run the consumer projects in
#                                                    consumers/ against the installed packages,
#                                                    through pkg-config, and against the source
#                                                    tree (add_subdirectory, FetchContent)
#   install_test.sh BUILD_DIR configure SOURCE_DIR   configure the source tree with freeglut, then
#                                                    GLU, out of reach: the demo, then the texture
#                                                    loaders, stop the configure naming the
#                                                    package, the other libraries do not
# Exit status 0 pass, 1 fail, 77 skipped (no display for the program).
set -euo pipefail
build=$1
mode=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=/usr
root=$work/root
staged=$root$prefix
# shellcheck source-path=SCRIPTDIR source=../../support/system_steps.sh
. "$here/../../support/system_steps.sh"

install_staged() {
    DESTDIR=$root quietly cmake --install "$build" --prefix "$prefix"
}

check_layout() {
    local f
    for f in bin/engine-demo bin/glbind-info share/glintwork/reflect.rgb \
        include/glintwork/glbind/glbind.h include/glintwork/glbind/glbind_registry.h \
        include/glintwork/glbind/glbind_table.h include/glintwork/glbind/glbind_context.h \
        include/glintwork/glbind/glbind_context_names.h \
        include/glintwork/util/sgi_image.h include/glintwork/util/readtex.h \
        include/glintwork/util/trackball.h include/glintwork/util/export.h \
        include/glintwork/glintwork_version.h \
        lib/libglintwork-glbind.a lib/libglintwork-sgiimage.a lib/libglintwork-readtex.a \
        lib/libglintwork-trackball.a \
        lib/pkgconfig/glintwork-glbind.pc lib/pkgconfig/glintwork-sgiimage.pc \
        lib/pkgconfig/glintwork-readtex.pc lib/pkgconfig/glintwork-trackball.pc \
        lib/pkgconfig/glintwork-glbind-static.pc lib/pkgconfig/glintwork-sgiimage-static.pc \
        lib/pkgconfig/glintwork-readtex-static.pc lib/pkgconfig/glintwork-trackball-static.pc \
        lib/cmake/glintwork/glintworkConfig.cmake \
        lib/cmake/glintwork/glintworkConfigVersion.cmake \
        lib/cmake/glintwork/glintwork_binding.cmake bin/glbind-gen share/man/man1/glbind-gen.1 \
        share/glintwork/glbind/registry/egl.xml share/glintwork/glbind/src/glbind/glbind.c \
        share/man/man3/glbind.3 share/man/man3/GlBindLoad.3 share/man/man3/sgi_codec.3 \
        share/man/man3/readtex.3 share/man/man3/trackball.3 \
        share/doc/glintwork/LICENSE; do
        [ -e "$staged/$f" ] || fail "missing $prefix/$f"
    done
    # The binding's loader steps are the library's own, with no promise to consumers.
    [ ! -e "$staged/include/glintwork/glbind/glbind_internal.h" ] ||
        fail "the internal header glbind/glbind_internal.h is installed"
    # Consumers see include/glintwork only, so that the headers' include names are the only ones.
    local dirs
    dirs=$(grep -h 'INTERFACE_INCLUDE_DIRECTORIES' "$staged"/lib/cmake/glintwork/*-targets.cmake |
        sort -u)
    # shellcheck disable=SC2016 # the exported file's own ${_IMPORT_PREFIX}, unexpanded
    [ "$dirs" = '  INTERFACE_INCLUDE_DIRECTORIES "${_IMPORT_PREFIX}/include/glintwork"' ] ||
        fail "exported include directories: $dirs"
    # A tree that cannot be listed fails the check rather than passing it unseen.
    local installed outside
    installed=$(cd "$root" && find . -type f) || fail "cannot list the staged tree $root"
    outside=$(grep -v "^\.$prefix/" <<<"$installed" || true)
    [ -z "$outside" ] || fail "installed outside $prefix: $outside"
    echo "layout ok"
}

# An X server of this test's own when Xvfb is there: other tests open windows of the same title
# on the shared display, and the window is found by its title.
private_display() {
    command -v Xvfb >/dev/null 2>&1 || return 0
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
    xvfb=$!
    trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
    for _ in $(seq 1 100); do
        if [ -s "$work/display" ]; then
            DISPLAY=:$(head -n 1 "$work/display")
            export DISPLAY
            return 0
        fi
        sleep 0.1
    done
    fail "Xvfb gave no display number"
}

# The id of the program's window once it is mapped, or nothing after 20 s.
demo_window() {
    local _ id
    for _ in $(seq 1 200); do
        id=$(xdotool search --onlyvisible --name '^OpenGL Engine Demo$' 2>/dev/null | head -n 1 || true)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
}

# Runs the staged program from / (so neither the default path nor the working directory holds
# its texture: it must find the one of its own installation), checks that the engine turns,
# then ends it with Escape.
run_from_root() {
    private_display
    if [ -z "${DISPLAY:-}" ]; then
        echo "skipped: no DISPLAY (install xvfb or run through scripts/test.sh)"
        exit 77
    fi
    if [ -e /usr/local/share/glintwork/reflect.rgb ]; then
        echo "skipped: /usr/local/share/glintwork/reflect.rgb would be used instead"
        exit 77
    fi
    (cd / && exec "$staged/bin/engine-demo") >"$work/out.txt" 2>"$work/err.txt" &
    local pid=$! window
    window=$(demo_window)
    [ -n "$window" ] || {
        kill "$pid" 2>/dev/null || true
        cat "$work/out.txt" "$work/err.txt"
        fail "the installed program opened no window"
    }
    sleep 1
    xwd -silent -id "$window" >"$work/a.xwd"
    sleep 0.5
    xwd -silent -id "$window" >"$work/b.xwd"
    cmp -s "$work/a.xwd" "$work/b.xwd" && fail "two pictures half a second apart are the same"
    xdotool mousemove --window "$window" 200 200 key Escape
    local status=0
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] || {
        cat "$work/out.txt" "$work/err.txt"
        fail "Escape ended the installed program with status $status"
    }
    [ ! -s "$work/err.txt" ] || fail "the installed program wrote to stderr: $(cat "$work/err.txt")"
    echo "installed program ran from / and ended on Escape"

    # With the installed texture gone too, it stops with its one error line.
    rm "$staged/share/glintwork/reflect.rgb"
    status=0
    (cd / && timeout 20 "$staged/bin/engine-demo") >"$work/out2.txt" 2>/dev/null || status=$?
    [ "$status" -eq 1 ] || fail "without a texture the status was $status, not 1"
    [ "$(cat "$work/out2.txt")" = "Error: couldn't load texture image file /usr/local/share/glintwork/reflect.rgb" ] ||
        fail "without a texture the output was: $(cat "$work/out2.txt")"
    echo "missing texture reported"
}

# Configures and builds the consumer project $1 into $2 with the cmake options that follow.
build_consumer() {
    local src=$1 dir=$2
    shift 2
    quietly cmake -S "$src" -B "$dir" "${generator[@]}" "$@"
    quietly cmake --build "$dir"
}

no_gl_needed() {
    if readelf -d "$1" | grep -Eq 'NEEDED.*\[lib(GL|OpenGL|GLX|EGL)\.so'; then
        fail "$1 links an OpenGL library"
    fi
}

# The decoder alone must not bring GL, GLU or GLUT into a program's link.
no_gl_glu_glut_needed() {
    no_gl_needed "$1"
    if readelf -d "$1" | grep -Eq 'NEEDED.*\[lib(GLU|glut)\.so'; then
        fail "$1 links GLU or GLUT"
    fi
}

# A pkg-config folder with every module of the system's but those named.
pkgconfig_without() {
    local dir pc name
    dir=$work/pkgconfig-without-$(echo "$@" | tr ' ' '-')
    mkdir -p "$dir"
    for pc in /usr/lib/x86_64-linux-gnu/pkgconfig/*.pc /usr/lib/pkgconfig/*.pc \
        /usr/share/pkgconfig/*.pc; do
        [ -e "$pc" ] || continue
        name=$(basename "$pc" .pc)
        case " $* " in *" $name "*) continue ;; esac
        ln -sf "$pc" "$dir/"
    done
    echo "$dir"
}

consumers() {
    local source=$1 texture=$build/reflect.rgb
    install_staged
    # The matrix of the trackball example's drag: a turn about y.
    local spin_expected="0.7806 -0.6250 0.6250"

    # One component, with pkg-config and GLU out of reach: the trackball needs neither.
    build_consumer "$here/consumers/trackball" "$work/c-trackball" \
        -DCMAKE_PREFIX_PATH="$staged" -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON
    [ "$("$work/c-trackball/spin")" = "$spin_expected" ] ||
        fail "trackball consumer printed $("$work/c-trackball/spin")"
    echo "find_package COMPONENTS trackball without pkg-config: ok"

    # The decoder, likewise alone, after <GL/gl.h>.
    local peek_expected="256 x 256, 3 channels, first pixel"
    build_consumer "$here/consumers/sgiimage" "$work/c-sgiimage" \
        -DCMAKE_PREFIX_PATH="$staged" -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON
    "$work/c-sgiimage/rgbpeek" "$texture" | grep -q "^$peek_expected" ||
        fail "sgiimage consumer printed: $("$work/c-sgiimage/rgbpeek" "$texture" 2>&1)"
    no_gl_glu_glut_needed "$work/c-sgiimage/rgbpeek"
    echo "find_package COMPONENTS sgiimage without pkg-config: ok"

    # Every component.
    build_consumer "$here/consumers/readtex" "$work/c-readtex" -DCMAKE_PREFIX_PATH="$staged"
    "$work/c-readtex/rgbsize" "$texture" | grep -q '^256 x 256 RGB, first pixel' ||
        fail "readtex consumer printed: $("$work/c-readtex/rgbsize" "$texture" 2>&1)"
    no_gl_needed "$work/c-readtex/rgbsize"
    echo "find_package of every component: ok"

    # The binding on the display's context.
    build_consumer "$here/consumers/glbind" "$work/c-glbind" -DCMAKE_PREFIX_PATH="$staged"
    no_gl_needed "$work/c-glbind/glinfo"
    if [ -n "${DISPLAY:-}" ]; then
        "$work/c-glbind/glinfo" | grep -Eq '^OpenGL [1-9][0-9]*\.[0-9]+ on .+; GL_ARB_window_pos (advertised|absent)$' ||
            fail "glbind consumer printed: $("$work/c-glbind/glinfo" 2>&1)"
    fi
    echo "find_package COMPONENTS glbind: ok"

    # A binding generated for the project itself, by a project of LANGUAGES CXX; linking it
    # beside glintwork::glbind is refused at configure time, saying why.
    build_consumer "$here/consumers/binding" "$work/c-binding" -DCMAKE_PREFIX_PATH="$staged"
    [ "$("$work/c-binding/corebinding")" = "gl:core=3.3; extensions: GL_ARB_texture_storage, GL_KHR_debug" ] ||
        fail "binding consumer printed: $("$work/c-binding/corebinding" 2>&1)"
    no_gl_needed "$work/c-binding/corebinding"
    local refused
    if refused=$(cmake -S "$here/consumers/binding" -B "$work/c-binding-both" "${generator[@]}" \
        -DCMAKE_PREFIX_PATH="$staged" -DWITH_INSTALLED_BINDING=ON 2>&1); then
        fail "a generated binding beside glintwork::glbind was configured"
    fi
    # CMake wraps its messages: the words are compared with the line breaks as spaces.
    tr -s ' \n' '  ' <<<"$refused" | grep -q "one binding per program" ||
        fail "the refusal does not say why: $refused"
    # Where the generator is not installed (as in the Windows archive) the function says so.
    mv "$staged/bin/glbind-gen" "$work/glbind-gen.away"
    if refused=$(cmake -S "$here/consumers/binding" -B "$work/c-binding-none" "${generator[@]}" \
        -DCMAKE_PREFIX_PATH="$staged" 2>&1); then
        fail "glintwork_add_binding configured without the generator"
    fi
    mv "$work/glbind-gen.away" "$staged/bin/glbind-gen"
    tr -s ' \n' '  ' <<<"$refused" | grep -q "has no binding generator" ||
        fail "without the generator the function does not say so: $refused"
    echo "glintwork_add_binding from a C++ project, refused beside glintwork::glbind and" \
        "without the generator: ok"

    # One version: glintwork_version.h's numbers and string, the CMake package's and every
    # pkg-config file's.
    build_consumer "$here/consumers/version" "$work/c-version" -DCMAKE_PREFIX_PATH="$staged"
    local versions version pcfile
    read -r -a versions <<<"$("$work/c-version/version")"
    [ "${#versions[@]}" -eq 3 ] || fail "version consumer printed: ${versions[*]}"
    for pcfile in "$staged"/lib/pkgconfig/glintwork-*.pc; do
        versions+=("$(PKG_CONFIG_PATH=$staged/lib/pkgconfig pkg-config --modversion "$(basename "$pcfile" .pc)")")
    done
    for version in "${versions[@]}"; do
        [ "$version" = "${versions[0]}" ] || fail "versions differ: ${versions[*]}"
    done
    [ "${#versions[@]}" -eq 11 ] || fail "expected 8 pkg-config files: ${versions[*]}"
    echo "version ${versions[0]} in the header, the CMake package and the pkg-config files: ok"

    # pkg-config alone, with a plain compiler command; the programs find a shared build's
    # libraries, which pkg-config gives no run path, through LD_LIBRARY_PATH.
    local pc=$staged/lib/pkgconfig
    # shellcheck disable=SC2046
    c++ -std=c++17 -o "$work/pc-spin" "$here/consumers/trackball/main.cpp" \
        $(PKG_CONFIG_PATH=$pc pkg-config --cflags --libs glintwork-trackball) ||
        fail "pkg-config trackball build"
    [ "$(LD_LIBRARY_PATH=$staged/lib "$work/pc-spin")" = "$spin_expected" ] || fail "pkg-config trackball consumer"
    # shellcheck disable=SC2046
    c++ -std=c++17 -o "$work/pc-rgbsize" "$here/consumers/readtex/main.cpp" \
        $(PKG_CONFIG_PATH=$pc pkg-config --cflags --libs glintwork-readtex) ||
        fail "pkg-config readtex build"
    LD_LIBRARY_PATH=$staged/lib "$work/pc-rgbsize" "$texture" | grep -q '^256 x 256 RGB' || fail "pkg-config readtex consumer"
    no_gl_needed "$work/pc-rgbsize"
    # shellcheck disable=SC2046
    c++ -std=c++17 -o "$work/pc-rgbpeek" "$here/consumers/sgiimage/main.cpp" \
        $(PKG_CONFIG_PATH=$pc pkg-config --cflags --libs glintwork-sgiimage) ||
        fail "pkg-config sgiimage build"
    LD_LIBRARY_PATH=$staged/lib "$work/pc-rgbpeek" "$texture" | grep -q "^$peek_expected" || fail "pkg-config sgiimage consumer"
    no_gl_glu_glut_needed "$work/pc-rgbpeek"
    echo "pkg-config: ok"

    # The source tree as a subproject, with GTest and freeglut out of reach, and GLU too for the
    # subproject that leaves the texture loaders off. The copy must come out of the consumer's
    # configure and build exactly as it went in.
    local copy=$work/source
    mkdir -p "$copy"
    tar -C "$source" --exclude=./build --exclude=./.git -cf - . | tar -C "$copy" -xf -
    touch "$work/before-build"
    local hidden
    for kind in subproject fetch; do
        if [ "$kind" = subproject ]; then
            hidden=$(pkgconfig_without glut freeglut glu)
        else
            hidden=$(pkgconfig_without glut freeglut)
        fi
        PKG_CONFIG_LIBDIR=$hidden build_consumer "$here/consumers/$kind" "$work/c-$kind" \
            -DGLINTWORK_SOURCE_DIR="$copy" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
        [ "$("$work/c-$kind/spin")" = "$spin_expected" ] || fail "$kind trackball consumer"
        if [ "$kind" = fetch ]; then
            "$work/c-$kind/rgbsize" "$texture" | grep -q '^256 x 256 RGB' ||
                fail "$kind readtex consumer"
        fi
        "$work/c-$kind/rgbpeek" "$texture" | grep -q "^$peek_expected" || fail "$kind sgiimage consumer"
        no_gl_glu_glut_needed "$work/c-$kind/rgbpeek"
        [ -z "$(find "$work/c-$kind" -name 'engine-demo' -o -name '*_test' -o -name 'glbind-info')" ] ||
            fail "$kind built more than the libraries"
        local tests
        tests=$(cd "$work/c-$kind" && ctest -N | sed -n 's/^Total Tests: //p')
        [ "${tests:-0}" -eq 0 ] || fail "$kind added $tests tests to the consumer"
        echo "$kind: ok"
    done
    local written
    written=$(find "$copy" -newer "$work/before-build" | head -n 5)
    [ -z "$written" ] || fail "the consumers wrote into the source tree: $written"
}

# Without freeglut, asking for the demo fails loudly; the libraries alone configure.
configure_without_glut() {
    local source=$1 hidden log=$work/configure.log
    hidden=$(pkgconfig_without glut freeglut)
    local parts=(-DGLINTWORK_BUILD_TOOLS=OFF -DGLINTWORK_BUILD_TESTS=OFF -DGLINTWORK_BUILD_BENCH=OFF)
    if PKG_CONFIG_LIBDIR=$hidden cmake -S "$source" -B "$work/with-demo" "${generator[@]}" \
        "${parts[@]}" -DGLINTWORK_BUILD_DEMO=ON >"$log" 2>&1; then
        fail "the demo configured without freeglut"
    fi
    # CMake folds the message's lines.
    tr -s ' \n' ' ' <"$log" | grep -q "freeglut is needed by GLINTWORK_BUILD_DEMO: install the Debian package freeglut3-dev" ||
        fail "no message naming freeglut3-dev: $(cat "$log")"
    PKG_CONFIG_LIBDIR=$hidden quietly cmake -S "$source" -B "$work/libraries" "${generator[@]}" \
        "${parts[@]}" -DGLINTWORK_BUILD_DEMO=OFF
    echo "configure without freeglut: ok"

    # Without GLU, the texture loaders stop the configure naming the package; switched off, the
    # other libraries configure without pkg-config's help at all.
    hidden=$(pkgconfig_without glut freeglut glu)
    if PKG_CONFIG_LIBDIR=$hidden cmake -S "$source" -B "$work/with-readtex" "${generator[@]}" \
        "${parts[@]}" -DGLINTWORK_BUILD_DEMO=OFF >"$log" 2>&1; then
        fail "the texture loaders configured without GLU"
    fi
    tr -s ' \n' ' ' <"$log" | grep -q "texture loaders need GLU: install the Debian package libglu1-mesa-dev" ||
        fail "no message naming libglu1-mesa-dev: $(cat "$log")"
    PKG_CONFIG_LIBDIR=$hidden quietly cmake -S "$source" -B "$work/no-readtex" "${generator[@]}" \
        "${parts[@]}" -DGLINTWORK_BUILD_DEMO=OFF -DGLINTWORK_BUILD_READTEX=OFF
    grep -q "readtex loaders OFF" "$work/command.log" || fail "no word on the loaders being off"
    echo "configure without GLU: ok"
}

case $mode in
layout)
    install_staged
    check_layout
    run_from_root
    ;;
consumers)
    consumers "$3"
    ;;
configure)
    configure_without_glut "$3"
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac
