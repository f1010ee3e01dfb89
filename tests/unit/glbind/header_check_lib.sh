# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the header checks beside it, with their arguments: . header_check_lib.sh CC CXX
# SOURCE_DIR INCLUDE_DIR... Both checks compile snippets against the binding's sources and the
# system's headers the same way, so the compiler's choice, its flags and the failure record live
# here once. Leaves bad at 0 until fail is called.
cc=$1 cxx=$2 source=$3
shift 3
includes=(-I"$source/src")
for dir in "$@"; do
    includes+=(-I"$dir")
done
bad=0
# shellcheck disable=SC2034 # bad is read by the checks that source this
fail() {
    echo "FAIL: $*"
    bad=1
}
# compile LANGUAGE TEXT: the compiler's messages; its status is the compiler's.
compile() {
    local compiler=$cc
    if [ "$1" = c++ ]; then
        compiler=$cxx
    fi
    printf '%b' "$2" | "$compiler" -x "$1" -fsyntax-only -Wall -Wextra -Werror "${includes[@]}" - \
        2>&1
}
