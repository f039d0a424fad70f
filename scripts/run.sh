#!/usr/bin/env bash
# Sets up, builds and runs service-module-checks; arguments go to the program.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
cd "$root"
cmake --preset default >/dev/null
cmake --build --preset default --target service-module-checks -j "$(nproc)" >/dev/null
exec "$root/build/default/Tests/service-module/service-module-checks" "$@"
