#!/bin/bash
# SPDX-License-Identifier: MIT
# check_needed.sh PROGRAM [ARGS...]: fails when PROGRAM lists an EGL or GL library as NEEDED,
# then runs it (its exit status, 77 for skipped included, is the test's).
set -euo pipefail
program=$1
needed=$(readelf -d "$program" | grep '(NEEDED)' || true)
if grep -E '\[lib(EGL|GL|GLX|OpenGL|GLESv[12]_CM|GLESv2)\.so' <<<"$needed"; then
    echo "FAIL: $program links an EGL or GL library (above)" >&2
    exit 1
fi
exec "$@"
