#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows stage of scripts/test.sh, which also runs alone: cross-builds the tree with
# mingw-w64 (cmake/toolchains/x86_64-w64-mingw32.cmake) into build/windows and runs its CTest
# tests under Wine, on a virtual X server of its own. Usage: scripts/test-windows.sh [ctest options...]
#
# GoogleTest is cross-built once from Debian's sources (/usr/src/googletest) into
# build/windows/googletest, and again only when those sources or the toolchain file change. The
# tests run through tests/support/wine_run.sh with a Wine prefix of the build tree's own,
# build/windows/wine, made on first use (6 to 9 seconds). The tests of the Linux build that do not
# run on Windows are CTest tests that report themselves skipped; their reasons are listed at the
# end. Installs nothing: scripts/test.sh installs GLW_WINDOWS_PACKAGES first.
#
# freeglut comes from Debian's source package, as its own packages are built from it: a deb-src
# entry for the archive the machine already uses, in a file of its own under
# /etc/apt/sources.list.d, then `apt-get source freeglut` into build/windows/freeglut, where the
# static library alone is cross-built and installed with its CMake package. Again only when the
# package's version or the toolchain file change.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
. "$(dirname "$0")/lib.sh"

build=$GLW_ROOT/build/windows
toolchain=$GLW_ROOT/cmake/toolchains/x86_64-w64-mingw32.cmake
googletest=$build/googletest
start=$SECONDS

# The GoogleTest sources' package version and the toolchain file decide whether the cross-built
# copy is still good.
stamp="$(dpkg-query -W -f='${Version}' googletest) $(sha256sum <"$toolchain")"
if [ "$(cat "$googletest/stamp" 2>/dev/null)" != "$stamp" ]; then
    glw_stage "cross-building GoogleTest from /usr/src/googletest into $googletest"
    rm -rf "$googletest"
    cmake -S /usr/src/googletest -B "$googletest/build" -G Ninja --toolchain "$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$googletest/install" >/dev/null
    cmake --build "$googletest/build" --parallel "$(nproc)" >/dev/null
    cmake --install "$googletest/build" >/dev/null
    echo "$stamp" >"$googletest/stamp"
fi

glw_cross_build_freeglut "$build/freeglut" "$toolchain"

glw_build "$build" --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=Release -DGLINTWORK_SHARED=ON \
    -DGLINTWORK_BUILD_TOOLS=ON \
    -DGTest_DIR="$googletest/install/lib/cmake/GTest" \
    -DFreeGLUT_DIR="$build/freeglut/install/lib/cmake/FreeGLUT" \
    -DGLINTWORK_NATIVE_FIXED_FRAME="$GLW_ROOT/build/test/bin/fixed_frame"
built=$SECONDS

glw_stage "starting a virtual X server for Wine"
# The prefix's wineserver lingers a few seconds after its last program: ended with the stage.
trap 'WINEPREFIX=$build/wine wineserver -k 2>/dev/null || true; glw_stop_xvfb' EXIT
glw_start_xvfb_sized 1280x1024
# One wineserver for the whole run, started before the tests and kept until the end: programs
# that start at once would otherwise each start one, or reach one that is shutting down after
# its last program (it lingers 3 s). It belongs to the prefix's folder, which must exist first.
# The first program to reach it also starts Wine's own services, which keep that program's output
# open: started here with their output discarded (and the prefix made, on the first run), they
# are up before CTest reads a test program's output.
mkdir -p "$build/wine"
WINEPREFIX=$build/wine wineserver -p
bash "$GLW_ROOT/tests/support/wine_run.sh" "$build/wine" wineboot </dev/null >/dev/null 2>&1
glw_stage "running the Windows tests under Wine on $DISPLAY"
status=0
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" "$@" || status=$?
glw_stage "tests of the Linux build not run on Windows, and why"
cat "$build/skipped-tests.txt"
glw_stage "Windows stage: $((SECONDS - start)) s ($((built - start)) s building, \
$((SECONDS - built)) s testing)"
exit $status
