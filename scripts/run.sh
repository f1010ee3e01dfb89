#!/usr/bin/env bash
# Sets up, builds and runs the demo from its build folder.
set -euo pipefail
. "$(dirname "$0")/lib.sh"

glw_ensure_packages "${GLW_BUILD_PACKAGES[@]}"
glw_build "$GLW_ROOT/build/release" -DCMAKE_BUILD_TYPE=Release -DGLINTWORK_TESTS=OFF -DGLINTWORK_BENCH=OFF
glw_stage "the demo is not built yet; the libraries are"
