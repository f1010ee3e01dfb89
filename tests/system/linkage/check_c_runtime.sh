#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Usage: check_c_runtime.sh LIBRARY...
# Fails when a library (a static archive or a shared object) leaves a symbol of the C++
# run-time undefined: std::, the ABI's __cxa_ and __gxx_ functions, operator new and delete,
# type information, or anything versioned by libstdc++; a shared object fails too when it
# needs libstdc++ or libgcc_s. A C library must link without them. The C library's own __cxa_
# functions (every shared object refers to __cxa_finalize) are no part of the C++ run-time.
set -euo pipefail
pattern='^(_ZN?K?St|_Znw|_Zna|_Zdl|_Zda|_ZTI|_ZTVN10__cxxabiv|__cxa_|__gxx_)|@(GLIBCXX|CXXABI)_'
libc='^__cxa_(finalize|atexit|thread_atexit_impl)(@GLIBC_[0-9.]+)?$'
bad=0
for library in "$@"; do
    options=(--undefined-only --format=posix)
    case "$library" in
        *.so | *.so.*) options+=(--dynamic) ;;
    esac
    # --format=posix: "name type [value size]", the name first, with its version when dynamic.
    found=$(
        nm "${options[@]}" "$library" | awk '{print $1}' | grep -E "$pattern" | grep -Ev "$libc"
        if [ "${#options[@]}" -eq 3 ]; then
            readelf -d "$library" | sed -n 's/.*(NEEDED).*\[\(libstdc++.*\|libgcc_s.*\)\]/\1/p'
        fi
    ) || true
    found=$(sort -u <<<"$found" | sed '/^$/d')
    if [ -n "$found" ]; then
        echo "FAIL: $library needs the C++ run-time:"
        while IFS= read -r name; do
            echo "  $name ($(echo "$name" | c++filt))"
        done <<<"$found"
        bad=1
    else
        echo "ok: $library needs nothing of the C++ run-time"
    fi
done
exit $bad
