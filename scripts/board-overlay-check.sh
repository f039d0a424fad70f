#!/usr/bin/env bash
# Installs Nimbra into a temporary prefix, then configures, builds and runs
# the board overlay example (examples/board-overlay): a board from the
# installed package, changed by an application's overlay, with the
# application's own binding and driver.
# Optional argument: a configured and built Nimbra build directory; without
# it the default preset is set up and built first.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/installed_prefix.sh"
install_into_temp_prefix board-overlay "${1:-}"
cmake -S "$root/examples/board-overlay" -B "$work/build" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/build" >/dev/null
if ! output="$("$work/build/nimbra-board-overlay" 2>&1)"; then
    printf '%s\n' "$output"
    echo "board-overlay-check: the board overlay example failed" >&2
    exit 1
fi
printf '%s\n' "$output" | tail -n 1
echo "board-overlay-check: the overlay example built on the installed posix-sim board and ran"
