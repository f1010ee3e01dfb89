#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails when clang-tidy, with the repository's .clang-tidy, finds anything in a hand-written C or
# C++ source that the build BUILD_DIR compiles, or in a hand-written header that such a source
# includes; prints the findings. Files that say they are generated are left out, as sources and
# as headers. The sources are checked in parallel, with the compile commands the build exports
# (compile_commands.json). Usage: scripts/check-tidy.sh BUILD_DIR [clang-tidy]
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
. "$(dirname "$0")/lib.sh"
build=$(cd "$1" && pwd)
tool=${2:-clang-tidy}
if ! command -v "$tool" >/dev/null 2>&1; then
    echo "error: $tool not found (Debian package clang-tidy)" >&2
    exit 1
fi
if [ ! -f "$build/compile_commands.json" ]; then
    echo "error: no $build/compile_commands.json (configure with CMAKE_EXPORT_COMPILE_COMMANDS=ON)" >&2
    exit 1
fi

# The sources of the build that git tracks as hand-written, and a filter that lets clang-tidy
# report in those headers only.
mapfile -t compiled < <(python3 -c '
import json, sys
for entry in json.load(open(sys.argv[1])):
    print(entry["file"])' "$build/compile_commands.json" | sort -u)
mapfile -t handwritten < <(glw_handwritten_files '*.c' '*.cpp' | sed "s|^|$GLW_ROOT/|")
mapfile -t sources < <(comm -12 <(printf '%s\n' "${compiled[@]}") <(printf '%s\n' "${handwritten[@]}" | sort))
if [ ${#sources[@]} -eq 0 ]; then
    echo "error: $build compiles none of the repository's hand-written sources" >&2
    exit 1
fi
headers=$(glw_handwritten_files '*.h' | sed 's/[][\.^$*+?(){}|]/\\&/g' | paste -sd '|')
filter="^$(printf '%s' "$GLW_ROOT" | sed 's/[][\.^$*+?(){}|]/\\&/g')/($headers)\$"

# One clang-tidy per source, each writing its own log; one that finds anything (or cannot
# compile its source) leaves a .failed mark beside its log.
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
# shellcheck disable=SC2016 # the inner shell expands its own arguments
for i in "${!sources[@]}"; do
    printf '%s\0%s\0' "$i" "${sources[$i]}"
done | xargs -0 -n 2 -P "$(nproc)" sh -c '
    "$0" -p "$1" --quiet --header-filter="$2" "$5" >"$3/$4.log" 2>&1 || : >"$3/$4.failed"
' "$tool" "$build" "$filter" "$logs"

failed=0
for i in "${!sources[@]}"; do
    if [ -e "$logs/$i.failed" ]; then
        failed=$((failed + 1))
        echo "findings in ${sources[$i]#"$GLW_ROOT"/} or its headers:"
        grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' "$logs/$i.log" || true
    fi
done
echo "checked ${#sources[@]} sources with $("$tool" --version | grep -i version | head -n 1)"
if [ $failed -ne 0 ]; then
    echo "FAIL: clang-tidy findings in $failed of them"
    exit 1
fi
