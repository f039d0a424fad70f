#!/usr/bin/env bash
# Runs a test program under many schedule seeds of the host RTOS's virtual
# clock and stops at the first failing run: prints its seed and the command
# that replays it, replays it twice with the scheduler trace on, checks that
# both replays give the same result and the same trace, and keeps the trace.
#
#   scripts/explore.sh TEST [--runs N] [--seconds S] [--first SEED]
#                      [--timeout S] [--trace-dir DIR] [-- ARGS...]
#
# TEST is a test program (a path, or the name of an executable under
# build/default). --runs: at most N seeds (default 1000); --seconds: stop
# after S seconds (default: no limit); --first: the first seed (default 1;
# seeds follow one by one); --timeout: a run lasting longer counts as a
# failure (default 120 s); --trace-dir: where the trace of the failing seed
# goes (default the current folder). ARGS go to the program.
# Exit status: 1 when a failing seed was found, 0 when none was, 2 on bad usage.
set -u

usage() {
    sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
}

[ $# -ge 1 ] || usage
test_program=$1
shift
runs=1000
seconds=0
first=1
run_timeout=120
trace_dir=.
program_args=()
while [ $# -gt 0 ]; do
    case $1 in
        --runs) runs=${2:?}; shift 2 ;;
        --seconds) seconds=${2:?}; shift 2 ;;
        --first) first=${2:?}; shift 2 ;;
        --timeout) run_timeout=${2:?}; shift 2 ;;
        --trace-dir) trace_dir=${2:?}; shift 2 ;;
        --) shift; program_args=("$@"); break ;;
        *) echo "explore.sh: unknown option $1" >&2; usage ;;
    esac
done
for number in "$runs" "$seconds" "$first" "$run_timeout"; do
    case $number in
        ''|*[!0-9]*) echo "explore.sh: $number is not a whole number" >&2; exit 2 ;;
    esac
done

if [ ! -x "$test_program" ]; then
    root=$(cd "$(dirname "$0")/.." && pwd)
    found=$(find "$root/build/default" -type f -name "$test_program" -perm -u+x 2>/dev/null | head -n 1)
    if [ -z "$found" ]; then
        echo "explore.sh: no test program $test_program (a path, or an executable under build/default)" >&2
        exit 2
    fi
    test_program=$found
fi
test_program=$(cd "$(dirname "$test_program")" && pwd)/$(basename "$test_program")
name=$(basename "$test_program")
mkdir -p "$trace_dir" || exit 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One run under a seed; its exit status (124: timed out).
# (In a subshell whose own stderr is dropped: the shell's "Aborted" notice.)
run_seed() {
    local seed=$1 trace=${2:-}
    if [ -n "$trace" ]; then
        (HOST_RTOS_SCHEDULE_SEED=$seed HOST_RTOS_TRACE=$trace timeout "$run_timeout" \
            "$test_program" "${program_args[@]}" >"$work/out" 2>"$work/err" </dev/null; exit $?) 2>/dev/null
    else
        (HOST_RTOS_SCHEDULE_SEED=$seed timeout "$run_timeout" \
            "$test_program" "${program_args[@]}" >"$work/out" 2>"$work/err" </dev/null; exit $?) 2>/dev/null
    fi
}

replay_command() {
    printf 'HOST_RTOS_SCHEDULE_SEED=%s %q' "$1" "$test_program"
    [ ${#program_args[@]} -eq 0 ] || printf ' %q' "${program_args[@]}"
    printf '\n'
}

started=$(date +%s%N)
count=0
seed=$first
while [ "$count" -lt "$runs" ]; do
    if [ "$seconds" -gt 0 ] && [ $(( ($(date +%s%N) - started) / 1000000000 )) -ge "$seconds" ]; then break; fi
    run_seed "$seed"
    status=$?
    count=$((count + 1))
    if [ "$status" -ne 0 ]; then
        elapsed_ms=$(( ($(date +%s%N) - started) / 1000000 ))
        echo "explore.sh: $name failed under seed $seed (exit status $status) after $count runs, ${elapsed_ms} ms"
        [ "$status" -eq 124 ] && echo "explore.sh: the run lasted more than ${run_timeout} s"
        echo "--- its output (last lines) ---"
        tail -n 30 "$work/out"
        echo "--- its standard error (last lines) ---"
        tail -n 30 "$work/err"
        echo "---"
        trace="$trace_dir/explore-$name-$seed.json"
        run_seed "$seed" "$trace"
        first_status=$?
        run_seed "$seed" "$work/again.json"
        second_status=$?
        if [ "$first_status" -eq "$status" ] && [ "$second_status" -eq "$status" ] && cmp -s "$trace" "$work/again.json"; then
            echo "explore.sh: replayed exactly twice (same exit status, same trace)"
        else
            echo "explore.sh: the replay differs (exit status $first_status and $second_status, traces $(cmp -s "$trace" "$work/again.json" && echo equal || echo different))"
        fi
        echo "explore.sh: trace of the failing run: $trace"
        echo "explore.sh: replay with:"
        echo "    $(replay_command "$seed")"
        exit 1
    fi
    seed=$((seed + 1))
done
elapsed_ms=$(( ($(date +%s%N) - started) / 1000000 ))
[ "$elapsed_ms" -gt 0 ] || elapsed_ms=1
echo "explore.sh: $name passed $count schedules (seeds $first to $((seed - 1))) in ${elapsed_ms} ms, $(( count * 1000 / elapsed_ms )).$(( count * 10000 / elapsed_ms % 10 )) schedules/s"
exit 0
