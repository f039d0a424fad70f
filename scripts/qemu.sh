#!/usr/bin/env bash
# Builds a program of the mps2-an385 board and runs it under QEMU; the exit
# status is the program's (through semihosting). Arguments after the program
# go to it (semihosting's command line: arg= of -semihosting-config).
#
#   scripts/qemu.sh service-module-checks [args...]
#   scripts/qemu.sh board [args...]
#   scripts/qemu.sh <target> [args...]      any other program of the device build
#   scripts/qemu.sh --build-only             configure and build every program
#
# The FreeRTOS kernel tree comes from NIMBRA_FREERTOS_KERNEL_PATH. Exit status
# 77 (and a line saying why) when the tree or the toolchain is missing.
# NIMBRA_QEMU_TIMEOUT (seconds, default 600) stops a program that never ends.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ $# -lt 1 ]; then
    echo "usage: scripts/qemu.sh <service-module-checks|board|target> [args...]" >&2
    exit 2
fi
program="$1"
shift
case "$program" in
    board) target=nimbra-mps2-board ;;
    *) target="$program" ;;
esac

if [ -z "${NIMBRA_FREERTOS_KERNEL_PATH:-}" ] || [ ! -f "${NIMBRA_FREERTOS_KERNEL_PATH}/tasks.c" ]; then
    echo "qemu.sh: no FreeRTOS kernel tree: set NIMBRA_FREERTOS_KERNEL_PATH to one (the directory holding tasks.c)" >&2
    exit 77
fi
"$root/scripts/setup.sh" mcu
for tool in arm-none-eabi-g++ qemu-system-arm; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "qemu.sh: $tool is missing: run scripts/setup.sh mcu as root" >&2
        exit 77
    fi
done

build="${NIMBRA_MCU_BUILD_DIR:-$root/build/mps2-an385}"
cmake -S "$root" -B "$build" --toolchain "$root/cmake/arm-none-eabi-cortex-m3.cmake" \
    -DCMAKE_BUILD_TYPE="${NIMBRA_MCU_BUILD_TYPE:-MinSizeRel}" \
    -DNIMBRA_FREERTOS_KERNEL_PATH="$NIMBRA_FREERTOS_KERNEL_PATH" >/dev/null
if [ "$program" = "--build-only" ]; then
    exec cmake --build "$build" -j 6
fi
cmake --build "$build" --target "$target" -j 6 >/dev/null

elf="$(find "$build" -name "$target.elf" -print -quit)"
# The program's name, then each argument; QEMU's option syntax doubles commas.
semihosting="enable=on,target=native,arg=$target"
for argument in "$@"; do
    semihosting+=",arg=${argument//,/,,}"
done
status=0
timeout "${NIMBRA_QEMU_TIMEOUT:-600}" qemu-system-arm -machine mps2-an385 -cpu cortex-m3 -nographic \
    -semihosting-config "$semihosting" -kernel "$elf" || status=$?
exit "$status"
