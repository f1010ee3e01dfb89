#!/usr/bin/env bash
# Sets up, builds and runs every test: installs what is missing, builds out of
# tree in build/test, and runs CTest on a virtual X server of its own when no
# display is set.
set -euo pipefail
. "$(dirname "$0")/lib.sh"

glw_ensure_packages "${GLW_BUILD_PACKAGES[@]}" "${GLW_TEST_PACKAGES[@]}"
glw_build "$GLW_ROOT/build/test" -DCMAKE_BUILD_TYPE=Release

if [ -z "${DISPLAY:-}" ]; then
    glw_stage "starting a virtual X server"
    glw_start_xvfb
fi
glw_stage "running the tests on $DISPLAY"
ctest --test-dir "$GLW_ROOT/build/test" --output-on-failure --parallel "$(nproc)" "$@"
