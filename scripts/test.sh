#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up, builds and runs every test. Usage: scripts/test.sh [--quick] [ctest options...]
#
# Installs what is missing, then, on a virtual X server of its own when no
# display is set:
#   1. builds build/test and runs every CTest test there (unit, GL, end-to-end,
#      install, memcheck and a one-minute soak);
#   2. builds build/sanitize with clang, AddressSanitizer, UndefinedBehaviorSanitizer
#      and the libFuzzer targets, runs the tests there but the slow ones and the
#      checks of the sources (label lint, run in step 1), then fuzzes every
#      target for GLW_FUZZ_SECONDS (default 60) each;
#   3. meanwhile, in the background, tests/system/package: builds the Debian
#      packages, runs lintian on them and, in CI (or with GLW_PACKAGE_INSTALL=1),
#      installs them, runs the installed programs, builds consumers and purges them.
#   4. meanwhile, in the background too, scripts/test-windows.sh: cross-builds
#      build/windows with mingw-w64 and runs its tests under Wine.
# --quick runs step 1 only.
# Between the sanitizer tests and the fuzzing, the ThreadSanitizer stage builds
# only the thread tests (label threads) in build/tsan with clang and
# -DGLINTWORK_SANITIZE=thread, and runs them.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
. "$(dirname "$0")/lib.sh"

quick=0
if [ "${1:-}" = "--quick" ]; then
    quick=1
    shift
fi

glw_ensure_packages "${GLW_BUILD_PACKAGES[@]}" "${GLW_TEST_PACKAGES[@]}"
glw_build "$GLW_ROOT/build/test" -DCMAKE_BUILD_TYPE=Release

if [ -z "${DISPLAY:-}" ]; then
    glw_stage "starting a virtual X server"
    trap glw_stop_xvfb EXIT
    glw_start_xvfb
fi
glw_stage "running the tests on $DISPLAY"
ctest --test-dir "$GLW_ROOT/build/test" --output-on-failure --parallel "$(nproc)" "$@"

if [ $quick -eq 1 ]; then
    exit 0
fi

# ---- Background stages ---------------------------------------------------------------------------
# glw_background NAME SECONDS KILL_AFTER COMMAND...: runs COMMAND in the background under timeout,
# its output kept in a log of its own. glw_background_result NAME waits for it, shows the log and
# returns its exit status; glw_background_reap, for the EXIT trap, waits for every stage still
# running, so that each ends (and cleans up after itself) even when a later stage fails.
declare -A background_pid=() background_log=()
glw_background() {
    local name=$1 seconds=$2 kill_after=$3
    shift 3
    background_log[$name]=$(mktemp)
    timeout --kill-after="$kill_after" "$seconds" "$@" >"${background_log[$name]}" 2>&1 &
    background_pid[$name]=$!
}
glw_background_result() {
    local name=$1 status=0
    wait "${background_pid[$name]}" || status=$?
    unset "background_pid[$name]"
    cat "${background_log[$name]}"
    rm -f "${background_log[$name]}"
    return $status
}
glw_background_reap() {
    local name
    for name in "${!background_pid[@]}"; do
        wait "${background_pid[$name]}" 2>/dev/null || true
        rm -f "${background_log[$name]}"
    done
}
trap 'glw_background_reap; glw_stop_xvfb' EXIT

# ---- Debian packages ---------------------------------------------------------------------------
# tests/system/package builds the packages (a full build of their own), lints them, installs and
# uses them, and purges them again: in the background, while the sanitizer stage runs, with its
# output shown once that stage is done.
glw_ensure_packages "${GLW_PACKAGE_PACKAGES[@]}"
# Wine is about 700 MB: its installation is timed apart from the stage.
windows_install_start=$SECONDS
glw_ensure_packages "${GLW_WINDOWS_PACKAGES[@]}"
glw_stage "the Windows stage's packages: $((SECONDS - windows_install_start)) s"
glw_stage "building, checking and installing the Debian packages in the background"
# At most 15 minutes (it takes about two); stopped, it still purges what it installed.
glw_background package 900 60 bash "$GLW_ROOT/tests/system/package/package_test.sh" "$GLW_ROOT"
# ---- end of the Debian packages' start --------------------------------------------------------

# ---- Windows ------------------------------------------------------------------------------------
# scripts/test-windows.sh cross-builds build/windows and runs its tests under Wine, on an X server
# of its own: in the background too, with its output shown at the end. Its packages are installed
# before the packages' test starts, which installs packages too.
glw_stage "cross-building for Windows and testing under Wine in the background"
glw_background windows 900 30 bash "$GLW_ROOT/scripts/test-windows.sh"
# ---- end of the Windows stage's start -----------------------------------------------------------

glw_build "$GLW_ROOT/build/sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DGLINTWORK_SANITIZE=ON -DGLINTWORK_FUZZ=ON -DGLINTWORK_BUILD_BENCH=OFF
glw_stage "running the unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
# Leaks inside the system's GL libraries are theirs and suppressed by name;
# ours are not (see tests/support/lsan.supp and keep_loaded.c).
LD_PRELOAD=$GLW_ROOT/build/sanitize/lib/libkeep-loaded.so \
    ASAN_OPTIONS=detect_leaks=1 \
    LSAN_OPTIONS=suppressions=$GLW_ROOT/tests/support/lsan.supp:print_suppressions=0 \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir "$GLW_ROOT/build/sanitize" --output-on-failure --parallel "$(nproc)" \
    --label-exclude 'slow|lint' "$@"

# ---- ThreadSanitizer ----------------------------------------------------------------------------
# The binding's thread tests (CTest label threads), and only the programs they run, built with
# clang's ThreadSanitizer: any data race ends its test.
tsan_build=$GLW_ROOT/build/tsan
glw_stage "configuring $tsan_build"
cmake -S "$GLW_ROOT" -B "$tsan_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DGLINTWORK_SANITIZE=thread \
    -DGLINTWORK_BUILD_DEMO=OFF -DGLINTWORK_BUILD_TOOLS=OFF -DGLINTWORK_BUILD_BENCH=OFF \
    -DGLINTWORK_INSTALL=OFF >/dev/null
glw_stage "building the thread tests in $tsan_build"
cmake --build "$tsan_build" --parallel "$(nproc)" \
    --target glbind_threads_test glbind_egl_threads glbind_query_threads glbind_context_threads
glw_stage "running the thread tests under ThreadSanitizer"
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir "$tsan_build" --output-on-failure \
    --parallel "$(nproc)" --label-regex '^threads$'
# ---- end of the ThreadSanitizer stage -----------------------------------------------------------

glw_stage "fuzzing every target for ${GLW_FUZZ_SECONDS:-60} seconds"
GLW_FUZZ_BUILD=$GLW_ROOT/build/sanitize bash "$GLW_ROOT/scripts/fuzz.sh" "${GLW_FUZZ_SECONDS:-60}"

# ---- Windows: the outcome -----------------------------------------------------------------------
glw_stage "the Windows stage (scripts/test-windows.sh)"
windows_status=0
glw_background_result windows || windows_status=$?

# ---- Debian packages: the outcome -------------------------------------------------------------
glw_stage "the Debian packages (tests/system/package)"
package_status=0
glw_background_result package || package_status=$?
case $package_status in
0) ;;
77) echo "the Debian packages' test skipped its installation (see above)" ;;
*)
    echo "error: the Debian packages' test failed with status $package_status" >&2
    package_status=1
    ;;
esac
# Both outcomes are shown before either fails the run.
if [ $windows_status -ne 0 ]; then
    echo "error: the Windows stage failed with status $windows_status" >&2
fi
if [ $windows_status -ne 0 ] || [ $package_status -eq 1 ]; then
    exit 1
fi
