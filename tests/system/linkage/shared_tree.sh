#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# How the libraries link into programs, plugins and C projects, on a tree of their own: the
# source built with shared libraries and static archives both, and installed under a DESTDIR.
#   shared_tree.sh TREE SOURCE_DIR build      configure, build and install TREE/root/usr (the
#                                             fixture of the other modes)
#   shared_tree.sh TREE SOURCE_DIR exports    each shared library exports its public names and
#                                             nothing else
#   shared_tree.sh TREE SOURCE_DIR c          C programs link the binding with gcc alone, shared
#                                             (a PIE calling through the table) and static,
#                                             through pkg-config and from a LANGUAGES C project
#   shared_tree.sh TREE SOURCE_DIR plugin     a plugin links the static archive and keeps its
#                                             own table beside a host linked to the shared one
#   shared_tree.sh TREE SOURCE_DIR kinds      what each way of asking for a library links
# Exit status 0 pass, 1 fail.
set -euo pipefail
tree=$1
source=$2
mode=$3
here=$(cd "$(dirname "$0")" && pwd)
staged=$tree/root/usr
lib=$staged/lib
pc=$lib/pkgconfig
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source-path=SCRIPTDIR source=../../support/system_steps.sh
. "$here/../../support/system_steps.sh"

build() {
    quietly cmake -S "$source" -B "$tree/build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
        -DGLINTWORK_SHARED=ON -DGLINTWORK_BUILD_READTEX=ON -DGLINTWORK_INSTALL=ON \
        -DGLINTWORK_BUILD_DEMO=OFF -DGLINTWORK_BUILD_TOOLS=OFF -DGLINTWORK_BUILD_TESTS=OFF \
        -DGLINTWORK_BUILD_BENCH=OFF
    quietly cmake --build "$tree/build"
    rm -rf "$tree/root"
    DESTDIR=$tree/root quietly cmake --install "$tree/build" --prefix /usr
    local name
    for name in glbind sgiimage readtex trackball; do
        [ -f "$lib/libglintwork-$name.a" ] || fail "no libglintwork-$name.a"
        [ "$(readlink "$lib/libglintwork-$name.so")" = "libglintwork-$name.so.1" ] ||
            fail "libglintwork-$name.so is not the link to libglintwork-$name.so.1"
        readelf -d "$lib/libglintwork-$name.so.1" | grep -q "SONAME.*\[libglintwork-$name.so.1\]" ||
            fail "libglintwork-$name.so.1 has not its SONAME"
    done
    echo "shared and static libraries installed under $staged"
}

# The names the shared library $1 defines, demangled.
exported() {
    nm -D --defined-only -C "$lib/libglintwork-$1.so.1" | sed 's/^[0-9a-f]* [A-Za-z] //'
}

# check_exports NAME PATTERN HEADERS NAMES...: every defined dynamic symbol of the shared library
# NAME (demangled) carries its prefix PATTERN and is declared in an installed header, HEADERS (a
# glob under include/glintwork: the binding's folder, or the C++ libraries' util/): a function or
# datum by its name, a member by its class's. So no internal name is exported, whatever its
# prefix: internal headers are not installed. The public NAMES that follow must be among the
# symbols.
check_exports() {
    local name=$1 pattern=$2 glob=$3 headers symbols stray symbol word wanted missing=() undeclared=()
    # shellcheck disable=SC2206 # the glob names the library's installed headers
    headers=($staged/include/glintwork/$glob)
    shift 3
    [ -f "${headers[0]}" ] || fail "no installed header ${headers[0]}"
    symbols=$(exported "$name")
    [ -n "$symbols" ] || fail "libglintwork-$name.so.1 exports nothing"
    stray=$(grep -Ev "$pattern" <<<"$symbols" || true)
    [ -z "$stray" ] || fail "libglintwork-$name.so.1 exports names outside $pattern: $(head -n 20 <<<"$stray")"
    while IFS= read -r symbol; do
        word=${symbol%%(*}
        word=${word#glintwork::}
        word=${word%%::*}
        word=${word%%<*}
        grep -qw -- "$word" "${headers[@]}" || undeclared+=("$symbol")
    done <<<"$symbols"
    [ ${#undeclared[@]} -eq 0 ] ||
        fail "libglintwork-$name.so.1 exports names its installed headers do not declare: ${undeclared[*]}"
    for wanted in "$@"; do
        grep -Fqx "$wanted" <<<"$symbols" || missing+=("$wanted")
    done
    [ ${#missing[@]} -eq 0 ] || fail "libglintwork-$name.so.1 does not export ${missing[*]}"
    echo "libglintwork-$name.so.1: $(wc -l <<<"$symbols") names, each $pattern and declared in $glob"
}

exports() {
    check_exports glbind '^(GlBind|GLBIND_)' 'glbind/*.h' GlBindLoad GlBindLoadWith \
        GlBindEntryPoints GlBindVersion
    check_exports trackball '^glintwork::' 'util/*.h' 'glintwork::ComposeCount' \
        'glintwork::TrackballSpin(glintwork::Quaternion&, float, float, float, float)'
    check_exports sgiimage '^glintwork::' 'util/*.h' 'glintwork::RawImageReadAll(char const*)'
    check_exports readtex '^glintwork::' 'util/*.h' 'glintwork::LoadRGBMipmaps2D(char const*, int)'
}

# Runs program $1 and checks it says the line that follows.
runs() {
    local out
    out=$(LD_LIBRARY_PATH=$lib "$1") || fail "$1 failed: $out"
    [ "$out" = "$2" ] || fail "$1 printed: $out"
}

# The NEEDED entries of $1, one a line.
needs() {
    readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'
}

not_needed() {
    if needs "$1" | grep -q '^libglintwork-'; then
        fail "$1 needs a shared glintwork library: $(needs "$1" | tr '\n' ' ')"
    fi
}

needed() {
    needs "$1" | grep -qx "$2" || fail "$1 does not need $2: $(needs "$1" | tr '\n' ' ')"
}

c_programs() {
    local called="called through the table"
    # shellcheck disable=SC2046
    quietly gcc -pie -fPIE -o "$work/calls-dynamic" "$here/c/calls.c" -I"$here/c" \
        $(PKG_CONFIG_PATH=$pc pkg-config --cflags --libs glintwork-glbind)
    needed "$work/calls-dynamic" libglintwork-glbind.so.1
    runs "$work/calls-dynamic" "$called"
    # shellcheck disable=SC2046
    quietly gcc -o "$work/calls-static" "$here/c/calls.c" -I"$here/c" \
        $(PKG_CONFIG_PATH=$pc pkg-config --cflags --libs glintwork-glbind-static)
    not_needed "$work/calls-static"
    runs "$work/calls-static" "$called"
    echo "gcc alone: shared (PIE) and static: ok"

    quietly cmake -S "$here/c_project" -B "$work/c_project" "${generator[@]}" \
        -DCMAKE_PREFIX_PATH="$staged"
    quietly cmake --build "$work/c_project"
    needed "$work/c_project/calls-shared" libglintwork-glbind.so.1
    runs "$work/c_project/calls-shared" "$called"
    not_needed "$work/c_project/calls-static"
    runs "$work/c_project/calls-static" "$called"
    echo "LANGUAGES C project, glintwork::glbind and glintwork::glbind-static: ok"
}

plugin() {
    # shellcheck disable=SC2046
    quietly gcc -shared -fPIC -o "$work/plugin.so" "$here/c/plugin.c" -I"$here/c" \
        $(PKG_CONFIG_PATH=$pc pkg-config --cflags --libs glintwork-glbind-static)
    local exported
    exported=$(nm -D --defined-only "$work/plugin.so" | sed 's/^[0-9a-f]* [A-Za-z] //' |
        grep -v '^PluginClears$' || true)
    [ -z "$exported" ] || fail "the plugin exports the archive's names: $(head -n 5 <<<"$exported")"
    # shellcheck disable=SC2046
    quietly gcc -o "$work/host" "$here/c/host.c" -I"$here/c" \
        $(PKG_CONFIG_PATH=$pc pkg-config --cflags --libs glintwork-glbind) -ldl
    local out
    out=$(LD_LIBRARY_PATH=$lib "$work/host" "$work/plugin.so") || fail "host: $out"
    [ "$out" = "plugin and host each called through their own table" ] || fail "host printed: $out"
    echo "plugin with the static archive beside the shared library: ok"
}

# The trackball consumer of the install tests, built each way a consumer can ask.
kinds() {
    local consumer=$source/tests/system/install/consumers/trackball expected="0.7806 -0.6250 0.6250"
    quietly cmake -S "$consumer" -B "$work/cmake-default" "${generator[@]}" \
        -DCMAKE_PREFIX_PATH="$staged"
    quietly cmake --build "$work/cmake-default"
    needed "$work/cmake-default/spin" libglintwork-trackball.so.1
    runs "$work/cmake-default/spin" "$expected"
    # The same project, asking for the archive.
    sed 's/glintwork::trackball)/glintwork::trackball-static)/' "$consumer/CMakeLists.txt" \
        >"$work/CMakeLists.txt"
    cp "$consumer/main.cpp" "$work/"
    quietly cmake -S "$work" -B "$work/cmake-static" "${generator[@]}" -DCMAKE_PREFIX_PATH="$staged"
    quietly cmake --build "$work/cmake-static"
    not_needed "$work/cmake-static/spin"
    runs "$work/cmake-static/spin" "$expected"
    echo "CMake: glintwork::trackball shared, glintwork::trackball-static static: ok"

    local flags
    for flags in "" --static; do
        # shellcheck disable=SC2046,SC2086
        quietly c++ -std=c++17 -o "$work/pc-spin" "$consumer/main.cpp" \
            $(PKG_CONFIG_PATH=$pc pkg-config $flags --cflags --libs glintwork-trackball)
        needed "$work/pc-spin" libglintwork-trackball.so.1
        runs "$work/pc-spin" "$expected"
    done
    # shellcheck disable=SC2046
    quietly c++ -std=c++17 -o "$work/pc-spin-static" "$consumer/main.cpp" \
        $(PKG_CONFIG_PATH=$pc pkg-config --cflags --libs glintwork-trackball-static)
    not_needed "$work/pc-spin-static"
    runs "$work/pc-spin-static" "$expected"
    # shellcheck disable=SC2046
    quietly c++ -std=c++17 -o "$work/pc-rgbsize" "$source/tests/system/install/consumers/readtex/main.cpp" \
        $(PKG_CONFIG_PATH=$pc pkg-config --cflags --libs glintwork-readtex-static)
    not_needed "$work/pc-rgbsize"
    echo "pkg-config: glintwork-trackball shared even with --static, -static static: ok"
}

case $mode in
build) build ;;
exports) exports ;;
c) c_programs ;;
plugin) plugin ;;
kinds) kinds ;;
*) fail "unknown mode $mode" ;;
esac
