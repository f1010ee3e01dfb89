#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Soaks the demo: scripts/soak.sh [seconds (default 600)] [seed (default 1)]
# Builds build/test if needed and drives the program on a private virtual X
# server with a seeded random stream of keys, drags, menu choices and resizes.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
. "$(dirname "$0")/lib.sh"
glw_ensure_packages "${GLW_BUILD_PACKAGES[@]}" xvfb xauth xdotool x11-apps imagemagick python3
glw_build "$GLW_ROOT/build/test" -DCMAKE_BUILD_TYPE=Release
glw_stage "soaking the demo for ${1:-600} seconds"
/usr/bin/python3 "$GLW_ROOT/tests/system/soak/soak.py" "$GLW_ROOT/build/test/bin/engine-demo" \
    --heap-stats "$GLW_ROOT/build/test/lib/libheap-stats.so" \
    --seconds "${1:-600}" --seed "${2:-1}" --workdir "$GLW_ROOT/build/test" \
    --report "$GLW_ROOT/build/test/soak-report.txt"
