#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Usage: build_readme_examples.sh CC CXX SOURCE_DIR INCLUDE_DIR...
# The README's examples of the binding (readme/*.c, each shown whole in README.md) compile with
# no warning under -Wall -Wextra -pedantic, as C11 and as C++17, plainly and with GLBIND_DEBUG:
# a program may copy any of them into either language and either mode.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=header_check_lib.sh
. "$(dirname "$0")/header_check_lib.sh" "$@"
checked=0
for file in "$(dirname "$0")"/readme/*.c; do
    for language in c c++; do
        standard=-std=c11
        compiler=$cc
        if [ "$language" = c++ ]; then
            standard=-std=c++17
            compiler=$cxx
        fi
        for mode in "" -DGLBIND_DEBUG; do
            checked=$((checked + 1))
            # shellcheck disable=SC2086 # an empty mode is no argument
            if ! output=$("$compiler" -x "$language" "$standard" -c -o /dev/null -Wall -Wextra \
                -pedantic -Werror $mode "${includes[@]}" "$file" 2>&1); then
                fail "$(basename "$file") as $language ${mode:-plainly}:"
                head -n 8 <<<"$output"
            fi
        done
    done
done
echo "built $checked examples and modes"
exit $bad
