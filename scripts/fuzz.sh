#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fuzzes every libFuzzer target for a while. Usage: scripts/fuzz.sh [seconds] [targets...]
#
# seconds: how long each target runs (default 60). targets: fuzz-* names (default every
# fuzz-* binary in the build). With GLW_FUZZ_BUILD set, the binaries already built there are
# used; otherwise build/fuzz is configured and built with clang, the sanitizers and the fuzz
# targets. Each target starts from a copy of its committed corpus (tests/fuzz/NAME/corpus)
# in the build folder, plus its committed regression inputs; new inputs and crash files stay
# in the build folder. Prints the executions of every target, their rate and the coverage
# (libFuzzer's "cov", edges reached) it ended with; exits nonzero on any finding,
# with the path of the input that caused it. GLW_FUZZ_FORK=N runs N worker processes per
# target (libFuzzer's -fork), which also reach what one process's slow inputs hide.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
. "$(dirname "$0")/lib.sh"

seconds=${1:-60}
if [ $# -gt 0 ]; then
    shift
fi
case $seconds in
'' | *[!0-9]*)
    echo "usage: scripts/fuzz.sh [seconds] [targets...]" >&2
    exit 2
    ;;
esac

build=${GLW_FUZZ_BUILD:-}
if [ -z "$build" ]; then
    build=$GLW_ROOT/build/fuzz
    glw_build "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DGLINTWORK_SANITIZE=ON -DGLINTWORK_FUZZ=ON -DGLINTWORK_BUILD_BENCH=OFF
fi

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for bin in "$build"/bin/fuzz-*; do
        [ -x "$bin" ] && targets+=("$(basename "$bin")")
    done
fi
if [ ${#targets[@]} -eq 0 ]; then
    echo "error: no fuzz-* binaries in $build/bin (configure with -DGLINTWORK_FUZZ=ON and clang)" >&2
    exit 1
fi

failed=0
for target in "${targets[@]}"; do
    name=${target#fuzz-}
    bin=$build/bin/$target
    if [ ! -x "$bin" ]; then
        echo "error: $bin is not built" >&2
        failed=1
        continue
    fi
    work=$build/fuzz-work/$name
    mkdir -p "$work/corpus" "$work/artifacts"
    seeds=()
    if [ -d "$GLW_ROOT/tests/fuzz/$name/corpus" ]; then
        cp -n "$GLW_ROOT/tests/fuzz/$name/corpus/"* "$work/corpus/" 2>/dev/null || true
    fi
    # Read only: libFuzzer writes new inputs into the first folder alone.
    if [ -d "$GLW_ROOT/tests/fuzz/$name/regressions" ]; then
        seeds+=("$GLW_ROOT/tests/fuzz/$name/regressions")
    fi
    log=$work/fuzz.log
    glw_stage "fuzzing $target for $seconds s (log: $log)"
    fork=()
    if [ -n "${GLW_FUZZ_FORK:-}" ]; then
        fork=(-fork="$GLW_FUZZ_FORK" -ignore_crashes=0 -ignore_ooms=0 -ignore_timeouts=0)
    fi
    status=0
    started=$SECONDS
    ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} \
        UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1} \
        "$bin" -max_total_time="$seconds" -timeout=25 -print_final_stats=1 \
        -artifact_prefix="$work/artifacts/" "${fork[@]}" "$work/corpus" "${seeds[@]}" \
        >"$log" 2>&1 || status=$?
    # The rate is over the time the run took, which may differ from the time asked for.
    took=$((SECONDS - started))
    if [ ${#fork[@]} -eq 0 ]; then
        runs=$(sed -n 's/^Done \([0-9]*\) runs in .*/\1/p' "$log" | tail -1)
        done_in=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
        took=${done_in:-$took}
    else
        # Forked runs report progress lines "#RUNS: cov: ..." and end with "INFO: exiting: 0".
        runs=$(sed -n 's/^#\([0-9]*\): cov: .*/\1/p' "$log" | tail -1)
        if [ $status -eq 0 ] && ! grep -q "^INFO: exiting: 0 " "$log"; then
            status=1
        fi
    fi
    corpus=$(find "$work/corpus" -type f | wc -l)
    if [ $status -ne 0 ] || [ -z "$runs" ]; then
        failed=1
        echo "$target: FINDING (status $status)"
        grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error)' "$log" | head -5 || true
        grep -E 'Test unit written to|artifact_prefix' "$log" | tail -2 || true
    else
        rate=$((runs / (took > 0 ? took : 1)))
        cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
        echo "$target: $runs executions in $took s ($rate/s), no findings, coverage ${cov:-?}," \
            "corpus $corpus inputs"
    fi
done
exit $failed
