#!/usr/bin/env bash
# expect_found.sh PROGRAM SEEDS TEXT TRACE_DIR: exploration of PROGRAM must
# fail within SEEDS seeds, saying TEXT, and replay exactly.
set -u
program=$1 seeds=$2 text=$3 trace_dir=$4
root=$(cd "$(dirname "$0")/../.." && pwd)
report=$(bash "$root/scripts/explore.sh" "$program" --runs "$seeds" --trace-dir "$trace_dir")
status=$?
printf '%s\n' "$report"
if [ "$status" -ne 1 ]; then
    echo "expect_found.sh: no failing seed among $seeds" >&2
    exit 1
fi
if ! grep -qF -- "$text" <<<"$report"; then
    echo "expect_found.sh: the failing run does not say \"$text\"" >&2
    exit 1
fi
if ! grep -qF "replayed exactly" <<<"$report"; then
    echo "expect_found.sh: the failing seed did not replay exactly" >&2
    exit 1
fi
