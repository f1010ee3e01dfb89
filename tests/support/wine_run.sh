#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a Windows program of a cross-built tree under Wine: the tree's CMAKE_CROSSCOMPILING_EMULATOR,
# so CTest runs every test program (and GoogleTest's listing of its tests) through it.
# Usage: [GLW_WINE_DLL_OVERRIDES=...] wine_run.sh PREFIX PROGRAM.exe [ARGUMENTS...]
# PREFIX is a Wine prefix of the build tree's own, made on first use (6 to 9 seconds) under a lock,
# since CTest starts several programs at once. Wine's own messages are off, and so are its
# .NET and HTML installers, which a fresh prefix would otherwise offer. DISPLAY is the caller's:
# the tests that make windows need an X server.
set -euo pipefail
prefix=$1
shift
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The mark is written once wineboot is done; the programs that waited for it then share the
# prefix's running wineserver.
ready=$prefix/.made-by-wine_run
if [ ! -f "$ready" ]; then
    mkdir -p "$prefix"
    (
        flock 9
        if [ ! -f "$ready" ]; then
            wineboot --init >/dev/null 2>&1
            touch "$ready"
        fi
    ) 9>"$prefix.lock"
fi
# A test's own load orders (opengl32=d and the like) come after these.
if [ -n "${GLW_WINE_DLL_OVERRIDES:-}" ]; then
    WINEDLLOVERRIDES="$WINEDLLOVERRIDES;$GLW_WINE_DLL_OVERRIDES"
fi
status=0
wine "$@" || status=$?
# Wine ends a program whose DLL it cannot find with this status and no message.
if [ $status -eq 53 ]; then
    echo "wine_run.sh: $1 ended with status 53: a DLL it imports was not found" >&2
fi
exit $status
