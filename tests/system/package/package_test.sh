#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian packages, built, checked and used as a user of them would.
#   package_test.sh SOURCE_DIR
# 1. builds them from a copy of SOURCE_DIR with dpkg-buildpackage -us -uc -b (debian/rules runs
#    the tests that need no X server) and checks which packages hold what;
# 2. lintian on them: no error and no warning;
# 3. installs them on this machine (apt-get install ./*.deb), runs the installed demo and
#    glbind-info on a private virtual X server (run_installed.py), builds C and C++ consumers
#    against the installed development package through pkg-config and CMake, and then purges
#    every package that step installed.
# Step 3 changes the machine while it runs, so it runs only in CI (CI=true) or when
# GLW_PACKAGE_INSTALL=1 allows it; otherwise the test ends after step 2 with status 77. It ends
# with 77 too, after everything else, while a shared library exports none of its names yet.
# Exit status 0 pass, 1 fail, 77 skipped. GLW_PACKAGE_KEEP=DIR keeps the built packages there.
set -euo pipefail
source=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
consumers=$source/tests/system/install/consumers
work=$(mktemp -d "${TMPDIR:-/tmp}/glw-package.XXXXXX")
installed_by_us=()
# The SGI converter is packaged once the tree has it.
has_sgiconv=0
[ ! -e "$source/tools/sgi/sgiconv.cpp" ] || has_sgiconv=1

fail() {
    echo "FAIL: $*"
    exit 1
}

skip() {
    echo "skipped: $*"
    exit 77
}

# Runs "$@", keeping its output for a failure report.
quietly() {
    local log=$work/command.log
    "$@" >"$log" 2>&1 || {
        tail -n 60 "$log"
        fail "command failed: $*"
    }
}

packages_installed() {
    dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' 2>/dev/null | awk '$1 ~ /^.i/ {print $2}' |
        sort
}

cleanup() {
    local status=$?
    if [ ${#installed_by_us[@]} -gt 0 ]; then
        echo "purging ${installed_by_us[*]}"
        DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq -o DPkg::Lock::Timeout=300 \
            "${installed_by_us[@]}" >"$work/purge.log" 2>&1 || {
            cat "$work/purge.log"
            echo "FAIL: could not purge ${installed_by_us[*]}"
            status=1
        }
        local left
        left=$(packages_installed | grep -Fx -f <(printf '%s\n' "${installed_by_us[@]}") || true)
        if [ -n "$left" ] || [ -e /usr/include/glintwork ]; then
            echo "FAIL: still installed after the purge: $left"
            status=1
        fi
    fi
    rm -rf "$work"
    exit $status
}
trap cleanup EXIT
trap 'exit 1' INT TERM

need_tools() {
    local absent=() tool
    for tool in dpkg-buildpackage dh lintian apt-get; do
        command -v "$tool" >/dev/null 2>&1 || absent+=("$tool")
    done
    [ ${#absent[@]} -eq 0 ] && return 0
    local why="missing ${absent[*]} (Debian packages dpkg-dev, debhelper, lintian)"
    [ "${CI:-}" = true ] && fail "$why"
    skip "$why"
}

# ---- 1. build ---------------------------------------------------------------------------------

expected_version() {
    sed -n 's/^project(glintwork VERSION \([0-9.]*\) .*/\1/p' "$source/CMakeLists.txt"
}

build_packages() {
    local tree=$work/glintwork
    mkdir -p "$tree"
    # The files a clone has, with the work tree's changes; no build folders.
    if git -C "$source" rev-parse --git-dir >/dev/null 2>&1; then
        (cd "$source" && git ls-files -co --exclude-standard -z | grep -zv '^build/' |
            xargs -0 tar -cf - --no-recursion) | tar -C "$tree" -xf -
    else
        tar -C "$source" --exclude=./build --exclude=./.git -cf - . | tar -C "$tree" -xf -
    fi
    local version changelog
    version=$(expected_version)
    changelog=$(cd "$tree" && dpkg-parsechangelog -S Version)
    [ "$changelog" = "$version" ] ||
        fail "debian/changelog says $changelog, the project's version is $version"

    local start=$SECONDS
    (cd "$tree" && quietly env DEB_BUILD_OPTIONS="parallel=$(nproc) noautodbgsym" \
        dpkg-buildpackage -us -uc -b)
    grep -E '^[0-9]+% tests passed' "$work/command.log" || fail "the package build ran no tests"
    echo "dpkg-buildpackage: $((SECONDS - start)) s"
    changes=$work/glintwork_${version}_$(dpkg --print-architecture).changes
    [ -f "$changes" ] || fail "no $changes"

    local built want
    built=$(find "$work" -maxdepth 1 -name '*.deb' -printf '%f\n' | sed 's|_.*||' | sort |
        tr '\n' ' ')
    want="glintwork-demo libglintwork-dev libglintwork-glbind1 libglintwork-readtex1 libglintwork-sgiimage1 libglintwork-trackball1 "
    [ "$built" = "$want" ] || fail "built packages: $built; wanted: $want"
    if [ -n "${GLW_PACKAGE_KEEP:-}" ]; then
        mkdir -p "$GLW_PACKAGE_KEEP"
        cp "$work"/*.deb "$changes" "$GLW_PACKAGE_KEEP"/
    fi
}

# holds PACKAGE PATTERN...: every pattern (an extended regular expression over the package's
# paths, anchored at both ends) matches one of its files.
holds() {
    local package=$1 listing pattern
    shift
    listing=$(dpkg-deb -c "$work/${package}"_*.deb | awk '{print $6}' |
        sed 's|^\./|/|')
    for pattern in "$@"; do
        grep -Eqx "$pattern" <<<"$listing" || fail "$package holds no $pattern"
    done
}

check_contents() {
    local lib name
    lib=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
    for name in glbind sgiimage readtex trackball; do
        holds "libglintwork-${name}1" "$lib/libglintwork-$name\.so\.1" \
            "$lib/libglintwork-$name\.so\.1\.[0-9]+\.[0-9]+"
        # The shared library is the one its SONAME names.
        dpkg-deb -x "$work/libglintwork-${name}1"_*.deb "$work/x-$name"
        readelf -d "$work/x-$name$lib"/libglintwork-$name.so.1.* |
            grep -q "SONAME.*\[libglintwork-$name\.so\.1\]" ||
            fail "libglintwork-$name has no SONAME libglintwork-$name.so.1"
        holds libglintwork-dev "$lib/libglintwork-$name\.so" "$lib/libglintwork-$name\.a" \
            "$lib/pkgconfig/glintwork-$name\.pc"
    done
    holds libglintwork-dev "$lib/cmake/glintwork/glintworkConfig\.cmake" \
        '/usr/include/glintwork/glbind/glbind\.h' '/usr/include/glintwork/util/trackball\.h'
    holds glintwork-demo /usr/bin/engine-demo /usr/bin/glbind-info \
        '/usr/share/man/man6/engine-demo\.6\.gz' '/usr/share/man/man1/glbind-info\.1\.gz' \
        /usr/share/glintwork/reflect.rgb /usr/share/applications/engine-demo.desktop \
        '/usr/share/icons/hicolor/(64x64|128x128)/apps/engine-demo\.png'
    if [ "$has_sgiconv" -eq 1 ]; then
        holds glintwork-demo /usr/bin/sgiconv '/usr/share/man/man1/sgiconv\.1\.gz'
    fi
    echo "package contents: ok"
}

# ---- 2. lintian -------------------------------------------------------------------------------

run_lintian() {
    local log=$work/lintian.log status=0
    lintian --fail-on error,warning --display-level '>=warning' "$changes" >"$log" 2>&1 ||
        status=$?
    cat "$log"
    [ "$status" -eq 0 ] || fail "lintian found errors or warnings (status $status)"
    echo "lintian: no error, no warning"
}

# ---- 3. installed -----------------------------------------------------------------------------

install_packages() {
    if [ "${CI:-}" != true ] && [ "${GLW_PACKAGE_INSTALL:-}" != 1 ]; then
        skip "packages built and checked; installing them needs CI=true or GLW_PACKAGE_INSTALL=1"
    fi
    [ "$(id -u)" -eq 0 ] || skip "installing the packages needs root"
    local ours
    ours=$(packages_installed | grep -E '^(glintwork-demo|libglintwork-)' || true)
    [ -z "$ours" ] || skip "glintwork packages are installed already; left alone: $ours"
    packages_installed >"$work/before.txt"
    local status=0
    (cd "$work" && DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
        -o DPkg::Lock::Timeout=300 ./*.deb) >"$work/install.log" 2>&1 || status=$?
    # Whatever came in, ours and their dependencies, goes again at the end, even after a failure.
    packages_installed >"$work/after.txt"
    mapfile -t installed_by_us < <(comm -13 "$work/before.txt" "$work/after.txt")
    [ "$status" -eq 0 ] || {
        cat "$work/install.log"
        fail "apt-get install ./*.deb: status $status"
    }
    echo "installed: ${installed_by_us[*]}"
}

# Builds the CMake project $1 in $2 against the system's packages only.
build_consumer() {
    quietly cmake -S "$1" -B "$2" -G Ninja
    quietly cmake --build "$2"
}

# NEEDED of $1 names the shared library of each glintwork library that follows.
links_shared() {
    local program=$1 name
    shift
    for name in "$@"; do
        readelf -d "$program" | grep -q "NEEDED.*\[libglintwork-$name\.so\.1\]" ||
            fail "$program does not link libglintwork-$name.so.1"
    done
}

# Libraries whose shared build exports none of its names yet (no export marks in its headers):
# no consumer can link them, so their consumers wait and the test ends as skipped, saying why.
pending=()
ready() {
    local name lib ok=0
    for name in "$@"; do
        lib=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/libglintwork-$name.so.1
        if [ -z "$(nm -D --defined-only "$lib")" ]; then
            case " ${pending[*]} " in *" $name "*) ;; *) pending+=("$name") ;; esac
            ok=1
        fi
    done
    return $ok
}

check_installed() {
    local texture=/usr/share/glintwork/reflect.rgb built=$work/consumers windows=()
    mkdir -p "$built"
    # The manual pages as man finds them.
    local page err pages=(engine-demo glbind-info)
    [ "$has_sgiconv" -eq 0 ] || pages+=(sgiconv)
    for page in "${pages[@]}"; do
        err=$(MANWIDTH=80 man --warnings "$page" 2>&1 >/dev/null) ||
            fail "man $page: $err"
        [ -z "$err" ] || fail "man $page warns: $err"
    done

    # The converter turns the packaged texture into a PPM of its size.
    if [ "$has_sgiconv" -eq 1 ]; then
        sgiconv "$texture" "$built/reflect.ppm" || fail "sgiconv $texture: status $?"
        [ "$(head -c 15 "$built/reflect.ppm" | tr '\n' ' ')" = "P6 256 256 255 " ] ||
            fail "sgiconv wrote no 256 x 256 PPM: $(head -c 15 "$built/reflect.ppm" | od -c | head -2)"
        echo "sgiconv: ok"
    fi

    # C++ through CMake (every component, and the binding alone) and through pkg-config.
    if ready readtex sgiimage glbind; then
        build_consumer "$consumers/readtex" "$built/readtex"
        "$built/readtex/rgbsize" "$texture" | grep -q '^256 x 256 RGB, first pixel' ||
            fail "CMake C++ consumer printed: $("$built/readtex/rgbsize" "$texture" 2>&1)"
        links_shared "$built/readtex/rgbsize" readtex
        echo "C++ consumer of every library (CMake): ok"
    fi
    if ready glbind; then
        build_consumer "$consumers/glbind" "$built/glbind"
        links_shared "$built/glbind/glinfo" glbind
        windows+=("$built/glbind/glinfo")
    fi
    if ready trackball; then
        # shellcheck disable=SC2046
        c++ -std=c++17 -o "$built/spin" "$consumers/trackball/main.cpp" \
            $(pkg-config --cflags --libs glintwork-trackball) || fail "pkg-config C++ build"
        [ "$("$built/spin")" = "0.7806 -0.6250 0.6250" ] ||
            fail "pkg-config C++ consumer printed: $("$built/spin" 2>&1)"
        links_shared "$built/spin" trackball
        echo "C++ consumer of the trackball (pkg-config): ok"
    fi

    # C through CMake (a project of LANGUAGES C) and through pkg-config with cc alone.
    if ready glbind; then
        build_consumer "$here/consumers/glinfo-c" "$built/glinfo-c"
        links_shared "$built/glinfo-c/glinfo-c" glbind
        # shellcheck disable=SC2046
        cc -std=c99 -Wall -Werror -o "$built/glinfo-c-pc" "$here/consumers/glinfo-c/main.c" \
            $(pkg-config --cflags --libs glintwork-glbind glut) || fail "pkg-config C build"
        links_shared "$built/glinfo-c-pc" glbind
        windows+=("$built/glinfo-c/glinfo-c" "$built/glinfo-c-pc")
        echo "C consumers of the binding (CMake, pkg-config): built"
    fi

    # The programs, and the consumers that open a window, on a private X server.
    # Debian's own Python: the pictures need its Pillow (python3-pil).
    local status=0
    /usr/bin/python3 "$here/run_installed.py" /usr/bin /usr/share "${windows[@]}" || status=$?
    [ "$status" -ne 77 ] || skip "the installed programs were not run"
    [ "$status" -eq 0 ] || fail "the installed programs"

    if [ ${#pending[@]} -gt 0 ]; then
        local name
        for name in "${pending[@]}"; do
            echo "pending: libglintwork-$name.so.1 exports none of its names yet; its consumers were not built"
        done
        skip "consumers of ${pending[*]} wait for their export marks"
    fi
}

need_tools
build_packages
check_contents
run_lintian
install_packages
check_installed
echo "packages: built, lintian-clean, installed, run and purged"
