#!/usr/bin/env bash
# Sets up, builds and runs every test through CTest.
# Optional argument: the preset, "default" (the normal build), "release",
# "asan", "tsan", "clang" or "clang-release" (CMakePresets.json).
set -euo pipefail
preset="${1:-default}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
case "$preset" in
    clang*) "$root/scripts/setup.sh" clang ;;
    *) "$root/scripts/setup.sh" ;;
esac
cd "$root"
cmake --preset "$preset"
cmake --build --preset "$preset" -j "$(nproc)"
ctest --preset "$preset" -j "$(nproc)"
