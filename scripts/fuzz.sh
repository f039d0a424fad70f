#!/usr/bin/env bash
# Builds the fuzz targets (preset "fuzz": clang, libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs them one after the other.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# SECONDS (default 30) is the time of each target; TARGET is a file name of
# fuzz/ without .cpp (log_format, uart_read_until, ...), every target when
# none is named. Each run starts from the seeds and regressions in
# fuzz/corpus/<target>/ and keeps what it learns in build/fuzz/work/<target>/.
# Prints one line per target: executions, executions per second, inputs in
# the corpus and coverage. A finding (crash, broken property, leak, hang)
# makes the script exit non-zero; its input is copied into
# fuzz/corpus/<target>/ as a regression, so that every later run replays it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds=30
if [ $# -gt 0 ] && [[ $1 =~ ^[0-9]+$ ]]; then
    seconds=$1
    shift
fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for source in "$root"/fuzz/*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

"$root/scripts/setup.sh" fuzz
cd "$root"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j 6 >/dev/null

status=0
for target in "${targets[@]}"; do
    binary="build/fuzz/fuzz/fuzz_$target"
    if [ ! -x "$binary" ]; then
        echo "$target: no such fuzz target" >&2
        status=1
        continue
    fi
    work="build/fuzz/work/$target"
    findings="build/fuzz/findings/$target"
    log="build/fuzz/logs/$target.log"
    mkdir -p "$work" "$findings" "$(dirname "$log")" "fuzz/corpus/$target"
    rm -f "$findings"/*
    outcome=ok
    # New inputs go to the work folder; the corpus in the tree is only read.
    if ! "$binary" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$findings/" \
        "$work" "fuzz/corpus/$target" >"$log" 2>&1; then
        outcome=FINDING
        status=1
        for finding in "$findings"/*; do
            [ -f "$finding" ] || continue
            cp "$finding" "fuzz/corpus/$target/regression-$(basename "$finding")"
        done
    fi
    executions="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
    rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")"
    last="$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)"
    inputs="$(sed -n 's/.* corp: \([0-9]*\)\/.*/\1/p' <<<"$last")"
    coverage="$(sed -n 's/.* cov: \([0-9]*\) .*/\1/p' <<<"$last")"
    printf '%-20s %-7s %11s executions %8s/s %6s inputs %6s coverage\n' \
        "$target" "$outcome" "${executions:-?}" "${rate:-?}" "${inputs:-?}" "${coverage:-?}"
    if [ "$outcome" != ok ]; then
        grep -E 'property failed|ERROR:|runtime error|SUMMARY' "$log" | head -n 5 | sed 's/^/    /' >&2 || true
        echo "    log: $log; input copied to fuzz/corpus/$target/" >&2
    fi
done
exit $status
