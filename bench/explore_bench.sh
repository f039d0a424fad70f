#!/usr/bin/env bash
# Benchmark of schedule exploration on the planted-fault programs
# (Tests/schedule-exploration), for a build folder (default build/default):
#   schedules_per_s  explored runs (one seed each) per second, beside the
#                    floor: ordinary runs of the same program per second;
#   seeds_to_find    seeds explore.sh needs to find the fault, median (and
#                    the largest) over 20 explorations starting at different
#                    seeds, beside the ideal of 1.
#   explore_bench.sh [BUILD_DIR] [RUNS]   (RUNS: runs per rate, default 200)
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/default}
runs=${2:-200}
programs=(lost_update interrupt_race mutex_order missed_notification)
explorations=20
seed_cap=1000

now_ns() { date +%s%N; }

# Runs per second of a program, each run under the seed the callback gives.
rate() {
    local program=$1 seeded=$2 start elapsed i
    start=$(now_ns)
    for ((i = 1; i <= runs; i++)); do
        if [ "$seeded" = yes ]; then
            (HOST_RTOS_SCHEDULE_SEED=$i "$program" >/dev/null 2>&1) 2>/dev/null
        else
            (env -u HOST_RTOS_SCHEDULE_SEED "$program" >/dev/null 2>&1) 2>/dev/null
        fi
    done
    elapsed=$(($(now_ns) - start))
    echo $((runs * 1000000000 / elapsed))
}

# Seeds until the first failure, starting at a given seed (seed_cap + 1: none found).
seeds_to_find() {
    local program=$1 first=$2 seed
    for ((seed = first; seed < first + seed_cap; seed++)); do
        (HOST_RTOS_SCHEDULE_SEED=$seed "$program" >/dev/null 2>&1) 2>/dev/null || { echo $((seed - first + 1)); return; }
    done
    echo $((seed_cap + 1))
}

echo "explore_bench: $build, $runs runs per rate, $explorations explorations per fault"
printf '  %-22s %-18s %10s %-9s %10s %7s\n' program figure value unit floor ratio
for name in "${programs[@]}"; do
    program=$build/Tests/schedule-exploration/$name
    [ -x "$program" ] || { echo "explore_bench: $program is not built" >&2; exit 2; }
    ordinary=$(rate "$program" no)
    explored=$(rate "$program" yes)
    printf '  %-22s %-18s %10d %-9s %10d %7.2f\n' "$name" schedules_per_s "$explored" 1/s "$ordinary" \
        "$(awk -v a="$ordinary" -v b="$explored" 'BEGIN { print a / b }')"
    counts=()
    for ((k = 0; k < explorations; k++)); do counts+=("$(seeds_to_find "$program" $((k * 1000003 + 1)))"); done
    sorted=($(printf '%s\n' "${counts[@]}" | sort -n))
    median=$(( (sorted[explorations / 2 - 1] + sorted[explorations / 2]) / 2 ))
    printf '  %-22s %-18s %10d %-9s %10d %7d   (largest %d; all: %s)\n' "$name" seeds_to_find "$median" seeds 1 \
        "$median" "${sorted[explorations - 1]}" "${counts[*]}"
done
