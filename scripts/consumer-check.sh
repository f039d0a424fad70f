#!/usr/bin/env bash
# Installs Nimbra into a temporary prefix, then configures, builds and runs
# the consumer examples against the installed package, so that a broken
# install or export fails: examples/consumer (C++) and examples/consumer-c
# (a project in C only, which must link with no flags of its own).
# Optional argument: a configured and built Nimbra build directory; without
# it the default preset is set up and built first.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/installed_prefix.sh"
install_into_temp_prefix consumer "${1:-}"
for example in consumer consumer-c; do
    cmake -S "$root/examples/$example" -B "$work/$example" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
    cmake --build "$work/$example" >/dev/null
    if ! output="$("$work/$example/nimbra-$example" 2>&1)"; then
        printf '%s\n' "$output"
        echo "consumer-check: the example $example failed" >&2
        exit 1
    fi
    echo "consumer-check: examples/$example built and ran against the installed package"
done
