#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Usage: check_c_link.sh CC ARCHIVE SOURCE_DIR KHR_INCLUDE_DIR WORK_DIR [FLAG...]
# Builds c_program.c twice with the C compiler CC and runs it: plainly, and with GLBIND_DEBUG.
# Each links the binding's static archive with nothing but the C library's -ldl and -pthread,
# and nothing of C++ (no libstdc++, no g++ driver). FLAGs go to every compile and link (the
# build's sanitizers, say).
set -euo pipefail
cc=$1 archive=$2 source=$3 khr=$4 work=$5
shift 5
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work"
for mode in plain debug; do
    defines=()
    if [ "$mode" = debug ]; then
        defines=(-DGLBIND_DEBUG)
    fi
    program=$work/c_program_$mode
    "$cc" -std=c11 -Wall -Wextra -Werror "$@" "${defines[@]}" -I"$source/src" -I"$khr" \
        "$here/c_program.c" "$archive" -ldl -pthread -o "$program"
    if readelf -d "$program" | grep -q 'NEEDED.*libstdc++'; then
        echo "FAIL: $mode: the program needs libstdc++"
        exit 1
    fi
    if ! output=$("$program"); then
        echo "FAIL: $mode: $output"
        exit 1
    fi
    echo "$mode: $output"
done
