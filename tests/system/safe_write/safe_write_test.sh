#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Usage: safe_write_test.sh CASE PROGRAM [ARGS...]
# Runs PROGRAM OUT ARGS... (a command of ours that writes the file OUT) against one hostile
# target and checks that a failed write destroys nothing:
#   dev_full      OUT is a symlink to /dev/full: the error is reported, the link and /dev/full stay
#   own_device    OUT is a device node of our own (mknod, the numbers of /dev/full; root only):
#                 the error is reported, the node stays
#   file_limit    a file-size limit (ulimit -f, SIGXFSZ ignored) stops the write midway: the old
#                 file is whole and nothing else is left in its folder
#   link_regular  OUT is a symlink to a regular file: it stays a symlink, its target is rewritten
#   readonly_dir  OUT is a writable file in a folder where no temporary file can be made: the
#                 command fails and touches nothing
#   stdout_pipe   OUT is /dev/stdout on a pipe: written in place
# Exits 0 when the checks pass, 1 when one fails, 77 when the case cannot run here.
set -euo pipefail

case_name=$1
shift
program=$1
shift

scratch=$(mktemp -d)
trap 'chmod -R u+w "$scratch"; rm -rf "$scratch"' EXIT
failures=0
as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups)

fail() {
    echo "FAIL: $case_name: $*"
    failures=$((failures + 1))
}

# Runs the command on OUT=$1, standard error into $scratch/err; sets status.
run() {
    local out=$1
    status=0
    "$program" "$out" "${args[@]}" 2>"$scratch/err" || status=$?
}
args=("$@")

# The names in the work folder, sorted, each followed by a space.
listing() {
    find "$work" -mindepth 1 -printf '%f\n' | sort | tr '\n' ' '
}

expect_error() { # STATUS MESSAGE
    [ "$status" -eq "$1" ] || fail "status $status, expected $1"
    local message
    message=$(cat "$scratch/err")
    [ "$message" = "$2" ] || fail "message '$message', expected '$2'"
}

# What a plain write to a new path gives, to compare with.
mkdir "$scratch/reference"
run "$scratch/reference/out"
[ "$status" -eq 0 ] || { echo "FAIL: the plain write gave status $status"; exit 1; }
reference=$scratch/reference/out

work=$scratch/work
mkdir "$work"
case "$case_name" in
    dev_full)
        ln -s /dev/full "$work/out"
        run "$work/out"
        expect_error 1 "$work/out: No space left on device"
        [ "$(readlink "$work/out")" = /dev/full ] || fail "the symlink is gone"
        [ -c /dev/full ] || fail "/dev/full is gone"
        ;;
    own_device)
        if [ "$(id -u)" -ne 0 ]; then
            echo "skipped: mknod needs root"
            exit 77
        fi
        mknod "$work/out" c 1 7
        run "$work/out"
        expect_error 1 "$work/out: No space left on device"
        [ -c "$work/out" ] || fail "the device node is gone"
        ;;
    file_limit)
        printf 'the old file\n' >"$work/out"
        cp "$work/out" "$scratch/old"
        status=0
        (
            trap '' XFSZ
            ulimit -f 4
            exec "$program" "$work/out" "${args[@]}"
        ) 2>"$scratch/err" || status=$?
        expect_error 1 "$work/out: File too large"
        cmp -s "$work/out" "$scratch/old" || fail "the old file was changed"
        left=$(listing)
        [ "$left" = "out " ] || fail "the folder holds: $left"
        ;;
    link_regular)
        printf 'the old file\n' >"$work/real"
        ln -s real "$work/out"
        run "$work/out"
        [ "$status" -eq 0 ] || fail "status $status: $(cat "$scratch/err")"
        [ "$(readlink "$work/out")" = real ] || fail "out is no longer a symlink to real"
        cmp -s "$work/real" "$reference" || fail "the link's target was not rewritten"
        left=$(listing)
        [ "$left" = "out real " ] || fail "the folder holds: $left"
        ;;
    readonly_dir)
        printf 'the old file\n' >"$work/out"
        cp "$work/out" "$scratch/old"
        chmod 0666 "$work/out"
        chmod 0555 "$work"
        runner=()
        if [ "$(id -u)" -eq 0 ]; then
            # Root writes into any folder: run as nobody, from a copy it may execute, with only
            # the preloads nobody can read (ld.so warns on standard error about the others).
            # The candidates always include one in a folder nobody may enter, as a checkout
            # under /root or any mktemp -d folder is: it must not reach the program.
            chmod 0755 "$scratch"
            cp "$program" "$scratch/program"
            program=$scratch/program
            mkdir -m 0700 "$scratch/private"
            : >"$scratch/private/preload.so"
            IFS=': ' read -r -a candidates <<<"${LD_PRELOAD:-}"
            candidates+=("$scratch/private/preload.so")
            preload=()
            for lib in "${candidates[@]}"; do
                if env -u LD_PRELOAD "${as_nobody[@]}" test -r "$lib"; then
                    preload+=("$lib")
                fi
            done
            runner=(env -u LD_PRELOAD "${as_nobody[@]}" env "LD_PRELOAD=${preload[*]}")
        fi
        status=0
        "${runner[@]}" "$program" "$work/out" "${args[@]}" 2>"$scratch/err" || status=$?
        expect_error 1 "$work/out: Permission denied"
        cmp -s "$work/out" "$scratch/old" || fail "the file was changed"
        left=$(listing)
        [ "$left" = "out " ] || fail "the folder holds: $left"
        ;;
    stdout_pipe)
        status=0
        "$program" /dev/stdout "${args[@]}" 2>"$scratch/err" | cat >"$work/piped" || status=$?
        [ "$status" -eq 0 ] || fail "status $status: $(cat "$scratch/err")"
        cmp -s "$work/piped" "$reference" || fail "the piped bytes differ from a plain write"
        ;;
    *)
        echo "unknown case $case_name"
        exit 2
        ;;
esac
if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "passed: $case_name"
