#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails when a hand-written C or C++ file of the repository differs from what clang-format makes
# of it with the repository's .clang-format; lists the files and the first differences. Files
# that say they are generated are left out. Usage: scripts/check-format.sh [clang-format]
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
. "$(dirname "$0")/lib.sh"
tool=${1:-clang-format}
if ! command -v "$tool" >/dev/null 2>&1; then
    echo "error: $tool not found (Debian package clang-format)" >&2
    exit 1
fi
cd "$GLW_ROOT"
diffs=$(mktemp)
trap 'rm -f "$diffs"' EXIT
bad=0
checked=0
while IFS= read -r f; do
    checked=$((checked + 1))
    if ! "$tool" --style=file "$f" | diff -u "$f" - >"$diffs" 2>&1; then
        echo "not formatted: $f"
        head -n 20 "$diffs"
        bad=1
    fi
done < <(glw_handwritten_files '*.c' '*.cpp' '*.h')
echo "checked $checked files with $("$tool" --version)"
exit $bad
