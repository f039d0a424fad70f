#!/usr/bin/env bash
# Sets up, builds and runs nimbra-posix-board, the simulated POSIX board;
# arguments go to the program (--seconds N, --list-devices, --help).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
cd "$root"
cmake --preset default >/dev/null
cmake --build --preset default --target nimbra-posix-board -j "$(nproc)" >/dev/null
exec "$root/build/default/Boards/posix-sim/nimbra-posix-board" "$@"
