#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Usage: check_needed.sh BUILD_DIR
# Fails when any ELF executable or shared library in BUILD_DIR lists libGL,
# libOpenGL, libGLX or libEGL among its own NEEDED entries.
set -euo pipefail
build=$1
checked=0
bad=0
while IFS= read -r -d '' f; do
    if ! head -c 4 "$f" | grep -q $'\x7fELF'; then
        continue
    fi
    needed=$(readelf -d "$f" 2>/dev/null | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    checked=$((checked + 1))
    for lib in $needed; do
        case "$lib" in
            libGL.so* | libOpenGL.so* | libGLX.so* | libEGL.so*)
                echo "FAIL: ${f#"$build"/} needs $lib"
                bad=1
                ;;
        esac
    done
done < <(find "$build" -type f \( -perm -u+x -o -name '*.so*' \) -not -path '*/CMakeFiles/*' -print0)
if [ "$checked" -eq 0 ]; then
    echo "FAIL: no binaries found under $build"
    exit 1
fi
echo "checked $checked binaries"
exit $bad
