#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# sgiconv.exe under Wine: round trips through files, standard input and output (bytes 0a and 0d
# unchanged), a UTF-8 name, NUL as the output, and a failed replacement of a read-only target
# that leaves the old file whole and nothing beside it.
# Usage: sgiconv_windows_test.sh WINE_RUN PREFIX SGICONV.EXE WORKDIR
set -euo pipefail
wine_run=$1
prefix=$2
sgiconv=$3
work=$4

failed=0
check() { # check DESCRIPTION COMMAND...: one line per case
    if "${@:2}"; then
        echo "ok: $1"
    else
        echo "FAIL: $1"
        failed=1
    fi
}
# A conversion whose failure shows as the cases that check its output.
run() {
    "$wine_run" "$prefix" "$sgiconv" "$@" || echo "sgiconv $* ended with status $?"
}

rm -rf "$work"
mkdir -p "$work"
cd "$work"
# A 4 x 2 PPM whose samples are line feeds, carriage returns, 0x1a (a text stream's end) and
# the rest, which text-mode streams would change.
{
    printf 'P6\n4 2\n255\n'
    printf '\n\r\n\0\377\032\n\n\r\032\r\n\001\002\n\n\r\r\n\032\377\0\n\n'
} >in.ppm

run in.ppm plain.sgi
run --rle in.ppm packed.sgi
run plain.sgi back.ppm
run packed.sgi back-rle.ppm
check "PPM to SGI and back, verbatim" cmp -s in.ppm back.ppm
check "PPM to SGI and back, RLE" cmp -s in.ppm back-rle.ppm

run packed.sgi - --to ppm >stdout.ppm
check "SGI to PPM on standard output" cmp -s in.ppm stdout.ppm
run - - --to sgi <in.ppm >stdout.sgi
check "PPM on standard input to SGI on standard output" cmp -s plain.sgi stdout.sgi

run in.ppm café.rgb
run café.rgb café.ppm
check "a UTF-8 name written and read" cmp -s in.ppm café.ppm

before=$(ls)
check "NUL as the output" "$wine_run" "$prefix" "$sgiconv" --to sgi in.ppm NUL
check "NUL made nothing" test "$(ls)" = "$before"

mkdir old
cp plain.sgi old/image.sgi
chmod a-w old/image.sgi # Wine's read-only attribute
status=0
message=$("$wine_run" "$prefix" "$sgiconv" --rle in.ppm old/image.sgi 2>&1) || status=$?
echo "read-only target: status $status: $message"
check "a read-only target: status 1" test $status -eq 1
check "a read-only target: the message names it" grep -q 'image.sgi: .* while renaming' <<<"$message"
check "a read-only target: the old file is whole" cmp -s plain.sgi old/image.sgi
check "a read-only target: nothing beside it" test "$(ls -A old)" = image.sgi

exit $failed
