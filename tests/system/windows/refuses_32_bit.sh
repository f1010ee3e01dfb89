#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A 32-bit Windows configuration stops at configure time and says why. No 32-bit mingw-w64 is
# installed here, so the 64-bit compilers of TOOLCHAIN make 32-bit code (-m32), and configure's
# checks only compile (a 32-bit link would need the 32-bit run-time).
# Usage: refuses_32_bit.sh SOURCE_DIR TOOLCHAIN WORK_DIR. Exit status 0 pass, 1 fail.
set -euo pipefail
source=$1
toolchain=$2
work=$3
rm -rf "$work"
status=0
out=$(cmake -S "$source" -B "$work" --toolchain "$toolchain" -DCMAKE_C_FLAGS=-m32 \
    -DCMAKE_CXX_FLAGS=-m32 -DCMAKE_TRY_COMPILE_TARGET_TYPE=STATIC_LIBRARY 2>&1) || status=$?
rm -rf "$work"
if [ $status -eq 0 ]; then
    echo "FAIL: a 32-bit configuration went through"
    exit 1
fi
if ! grep -q "glintwork builds for 64-bit Windows only (this compiler makes 4-byte" <<<"$out"; then
    echo "FAIL: the 32-bit configuration stopped without saying why:"
    echo "$out" | tail -n 20
    exit 1
fi
echo "a 32-bit configuration stops: $(grep -m1 -o 'glintwork builds for 64-bit Windows only' <<<"$out")"
