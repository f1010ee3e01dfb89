#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A Windows program outside the tree on the installed libraries: the Windows build is installed
# into a prefix of the test's own, tests/system/install/consumers/windows is cross-built with
# find_package(glintwork COMPONENTS glbind sgiimage trackball) on the DLLs and on the static
# libraries, and its main.cpp again by a plain compiler command from the pkg-config modules
# (PKG_CONFIG_LIBDIR at the installed .pc files). Each program runs under Wine and prints the
# same lines; those on the DLLs import them and those on the static libraries import none.
# Usage: consumer_test.sh BUILD_DIR SOURCE_DIR TOOLCHAIN CXX OBJDUMP WINE_RUN WINE_PREFIX [PREFIX]
# With PREFIX, the programs are built on that tree as it is (an unpacked archive, say) and
# BUILD_DIR is not installed.
# Exit status 0 pass, 1 fail, 77 skipped (no X server for the program's window).
set -euo pipefail
build=$1
source=$2
toolchain=$3
cxx=$4
objdump=$5
wine_run=$6
wine_prefix=$7
given_prefix=${8:-}
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY: the program makes a window"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=${given_prefix:-$work/prefix}
consumer=$source/tests/system/install/consumers/windows
fail() {
    echo "FAIL: $*"
    exit 1
}

if [ -z "$given_prefix" ]; then
    cmake --install "$build" --prefix "$prefix" >"$work/install.log" ||
        fail "install: $(cat "$work/install.log")"
fi
# The toolchain file searches the mingw-w64 tree alone; the package is named by its folder.
cmake -S "$consumer" -B "$work/c" --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -Dglintwork_DIR="$prefix/lib/cmake/glintwork" >"$work/configure.log" 2>&1 ||
    fail "configure: $(cat "$work/configure.log")"
cmake --build "$work/c" >"$work/build.log" 2>&1 || fail "build: $(cat "$work/build.log")"
echo "find_package(glintwork COMPONENTS glbind sgiimage trackball), DLLs and static: built"

modules=(glintwork-glbind glintwork-sgiimage glintwork-readtex glintwork-trackball)
# pkg-config's flags, one a line: it quotes them for a shell, so a prefix outside ASCII (an
# unpacked archive's folder) comes back escaped until a shell reads them.
pc() {
    local out
    out=$(PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig pkg-config "$@") || return 1
    eval "set -- $out"
    printf '%s\n' "$@"
}
statics=("${modules[@]/%/-static}")
mapfile -t dll_cflags < <(pc --cflags "${modules[@]}")
mapfile -t dll_libs < <(pc --libs "${modules[@]}")
mapfile -t static_flags < <(pc --cflags --libs "${statics[@]}")
# The compiler's run-time linked in (-static) on both; -static would make -lglintwork-NAME find
# the static archive, which the DLL modules' Cflags (dllimport) do not fit, so their libraries
# are looked up as DLLs (-Bdynamic) and the rest statically again.
"$cxx" -std=c++17 -O2 "$consumer/main.cpp" -o "$work/c/tour-pc-dll.exe" \
    "${dll_cflags[@]}" -static -Wl,-Bdynamic "${dll_libs[@]}" \
    -Wl,-Bstatic -lopengl32 -lgdi32 -luser32 2>"$work/pc.log" ||
    fail "pkg-config build on the DLLs: $(cat "$work/pc.log")"
"$cxx" -std=c++17 -O2 "$consumer/main.cpp" -o "$work/c/tour-pc-static.exe" \
    "${static_flags[@]}" -lopengl32 -lgdi32 -luser32 -static 2>"$work/pc.log" ||
    fail "pkg-config build on the static libraries: $(cat "$work/pc.log")"
echo "pkg-config ${modules[*]} and their -static modules: built"

# The DLLs beside the programs, where Windows looks first.
cp "$prefix"/bin/libglintwork-*.dll "$work/c/"
expected="trackball 0.7806 -0.6250 0.6250
sgi 2 x 1, 3 channels, second pixel 40 50 60
readtex 2 x 1, GL_RGB, first pixel 10 20 30"
for program in tour-dll tour-static tour-pc-dll tour-pc-static; do
    out=$("$wine_run" "$wine_prefix" "$work/c/$program.exe" 2>&1) || fail "$program: $out"
    out=${out//$'\r'/}
    [ "$(head -n 3 <<<"$out")" = "$expected" ] || fail "$program printed: $out"
    grep -Eq '^OpenGL [1-9][0-9]*\.[0-9]+, GL_ARB_window_pos (advertised|absent), cleared to 0 255 0$' \
        <<<"$(tail -n 1 <<<"$out")" || fail "$program printed: $out"
    ours=$("$objdump" -p "$work/c/$program.exe" | grep -c 'DLL Name: libglintwork-' || true)
    case $program in
    *-dll) [ "$ours" -eq 4 ] || fail "$program imports $ours of the four DLLs" ;;
    *) [ "$ours" -eq 0 ] || fail "$program, on the static libraries, imports $ours DLLs of ours" ;;
    esac
    echo "$program under Wine: ok"
done
