#!/usr/bin/env bash
# Sets up, builds and runs every test through CTest.
# Optional argument: the preset, "default" (the normal build), "asan" or "tsan".
set -euo pipefail
preset="${1:-default}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
cd "$root"
cmake --preset "$preset"
cmake --build --preset "$preset" -j "$(nproc)"
ctest --preset "$preset" -j "$(nproc)"
