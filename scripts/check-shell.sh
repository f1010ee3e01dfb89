#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails when shellcheck, at its default severity and following sourced files, finds anything in
# a shell script of the repository: every tracked *.sh and every tracked file whose first line
# names a shell (such as .ci/run). Usage: scripts/check-shell.sh [shellcheck]
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
. "$(dirname "$0")/lib.sh"
tool=${1:-shellcheck}
if ! command -v "$tool" >/dev/null 2>&1; then
    echo "error: $tool not found (Debian package shellcheck)" >&2
    exit 1
fi
cd "$GLW_ROOT"
scripts=()
while IFS= read -r -d '' f; do
    if [[ $f == *.sh ]] || head -n 1 "$f" | grep -Eq '^#!.*[/ ](ba|da|k)?sh( |$)'; then
        scripts+=("$f")
    fi
done < <(git ls-files -z)
if [ ${#scripts[@]} -eq 0 ]; then
    echo "error: found no shell scripts in $GLW_ROOT" >&2
    exit 1
fi
status=0
"$tool" -x "${scripts[@]}" || status=$?
echo "checked ${#scripts[@]} scripts with shellcheck $("$tool" --version | sed -n 's/^version: //p')"
exit $status
