#!/usr/bin/env bash
# Builds the "coverage" preset (Debug with gcov counters), runs every suite,
# writes an HTML report to build/coverage/coverage/index.html and prints the
# line and branch coverage of each library. No threshold: it only reports.
# Tests, benchmarks, fuzz targets and examples are left out of the figures.
# Branches that only throw (the C++ runtime's) are not counted. A failing
# test still gives the report, and the script's status is the tests'.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/coverage"
"$root/scripts/setup.sh" coverage
cd "$root"
cmake --preset coverage >/dev/null
cmake --build --preset coverage -j "$(nproc)" >/dev/null
# Counters of an earlier run would add to this one.
find "$build" -name '*.gcda' -delete
status=0
ctest --preset coverage -j "$(nproc)" >"$build/ctest.log" 2>&1 || status=$?

report="$build/coverage"
mkdir -p "$report"
gcovr --root "$root" --object-directory "$build" \
    --filter "$root/NimbraKernel/" --filter "$root/HostRtos/" --filter "$root/Modules/" \
    --filter "$root/Platforms/" --filter "$root/Boards/" \
    --exclude-directories '.*/CMakeFiles/[0-9.]+' --exclude-throw-branches --exclude-unreachable-branches \
    --gcov-ignore-parse-errors \
    --html-details "$report/index.html" --json-summary "$report/summary.json" -j "$(nproc)" >/dev/null

# Per library: the files of each source folder, summed.
/usr/bin/python3 - "$report/summary.json" <<'PYTHON'
import json
import sys

LIBRARIES = [
    ("nimbra_kernel, nimbra_log", "NimbraKernel/"),
    ("host_rtos", "HostRtos/"),
    ("service_module", "Modules/service-module/"),
    ("platform_posix, platform_posix_rtos", "Platforms/platform-posix/"),
    ("posix_sim_board", "Boards/posix-sim/"),
]

def percent(covered, total):
    return f"{100.0 * covered / total:5.1f}%" if total else "    -"

files = json.load(open(sys.argv[1]))["files"]
print(f"{'library':38} {'lines':>20} {'branches':>20}")
totals = [0, 0, 0, 0]
for name, folder in LIBRARIES:
    sums = [0, 0, 0, 0]
    for entry in files:
        if entry["filename"].startswith(folder):
            for i, key in enumerate(("line_covered", "line_total", "branch_covered", "branch_total")):
                sums[i] += entry[key]
    totals = [t + s for t, s in zip(totals, sums)]
    print(f"{name:38} {percent(sums[0], sums[1])} {sums[0]:6}/{sums[1]:<6} "
          f"{percent(sums[2], sums[3])} {sums[2]:6}/{sums[3]:<6}")
print(f"{'all':38} {percent(totals[0], totals[1])} {totals[0]:6}/{totals[1]:<6} "
      f"{percent(totals[2], totals[3])} {totals[2]:6}/{totals[3]:<6}")
PYTHON
echo "coverage: report in $report/index.html"
if [ "$status" -ne 0 ]; then
    echo "coverage: some tests failed (build/coverage/ctest.log); the figures cover what ran" >&2
fi
exit "$status"
