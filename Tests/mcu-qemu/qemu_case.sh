#!/usr/bin/env bash
# One case of the device tests under QEMU: builds (case "build") or runs a
# program of the mps2-an385 build and checks its exit status and output.
# Exit 77 (skipped, with the reason) without a FreeRTOS kernel tree in
# NIMBRA_FREERTOS_KERNEL_PATH or without the cross toolchain and QEMU.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
case_name="$1"
export NIMBRA_MCU_BUILD_DIR="$2"

if [ -z "${NIMBRA_FREERTOS_KERNEL_PATH:-}" ] || [ ! -f "${NIMBRA_FREERTOS_KERNEL_PATH}/tasks.c" ]; then
    echo "skipped: no FreeRTOS kernel tree (set NIMBRA_FREERTOS_KERNEL_PATH to run the device tests)"
    exit 77
fi
for tool in arm-none-eabi-g++ qemu-system-arm; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is missing (scripts/setup.sh mcu installs it)"
        exit 77
    fi
done

output="$(mktemp)"
trap 'rm -f "$output"' EXIT

# Runs a program through qemu.sh with $input on its console (none by
# default); sets $status, keeps its output in $output.
# QEMU holds back input that arrives before the program has enabled the
# UART's receiver until more input comes: after the input, an empty line a
# second follows until the program ends (an empty line is no command).
input=""
send_input() {
    [ -n "$input" ] || return 0
    sleep 1
    printf '%b' "$input"
    for _ in $(seq 60); do
        sleep 1
        printf '\n' || return 0
    done
}
run() {
    # The program's status, not the input's (which ends by a broken pipe).
    send_input 2>/dev/null | NIMBRA_QEMU_TIMEOUT=120 "$root/scripts/qemu.sh" "$@" >"$output" 2>&1
    status=${PIPESTATUS[1]}
    cat "$output"
}

expect() {
    local wanted_status="$1" text="$2"
    if [ "$status" -ne "$wanted_status" ]; then
        echo "FAILED: exit status $status, expected $wanted_status"
        exit 1
    fi
    if ! grep -qF -- "$text" "$output"; then
        echo "FAILED: no line with: $text"
        exit 1
    fi
    echo "passed: exit status $status and \"$text\""
}

case "$case_name" in
    build)
        "$root/scripts/qemu.sh" --build-only
        ;;
    checks)
        run service-module-checks
        expect 0 "test cases: 13 | 13 passed | 0 failed | 0 skipped"
        ;;
    checks-plain-qemu)
        # The command the README gives, on the ELF the build made.
        status=0
        timeout 120 qemu-system-arm -machine mps2-an385 -cpu cortex-m3 -nographic \
            -semihosting-config enable=on,target=native \
            -kernel "$NIMBRA_MCU_BUILD_DIR/Tests/service-module/service-module-checks.elf" >"$output" 2>&1 || status=$?
        cat "$output"
        expect 0 "Status: SUCCESS!"
        ;;
    checks-filter)
        # The arguments reach the program: a filter runs one case.
        run service-module-checks "-tc=*lifecycle*"
        expect 0 "test cases:  1 |  1 passed | 0 failed | 12 skipped"
        ;;
    platform-checks)
        run platform-checks
        expect 0 "Status: SUCCESS!"
        ;;
    hard-fault)
        run fault-probe hard-fault
        expect 5 "FATAL hard fault"
        grep -qF "task: probe" "$output" || { echo "FAILED: the report names no task"; exit 1; }
        ;;
    stack-overflow)
        run fault-probe stack-overflow
        expect 4 "FATAL stack overflow in task probe"
        ;;
    assert)
        run fault-probe assert
        expect 3 "FATAL RTOS assertion failed at"
        grep -qF "fault_probe.cpp:" "$output" || { echo "FAILED: the report names no position"; exit 1; }
        ;;
    check)
        run fault-probe check
        expect 1 "Check failed: fault_name == nullptr"
        ;;
    board-devices)
        run board --list-devices
        expect 0 "booted in"
        expect 0 "power-led    gpio-hog               gpio_hog           started gpio0"
        ;;
    board-blink)
        run board --seconds 2
        expect 0 "blink led0 on"
        expect 0 "blink led0 off"
        expect 0 "board stopped after"
        ;;
    board-console)
        # The answers come from the board's UART device, the commands from QEMU's serial port.
        input='ping\nbuttons\nexit\n'
        run board
        expect 0 "pong"
        expect 0 "button0 released"
        expect 0 "bye"
        ;;
    board-bad-arguments)
        run board --seconds
        expect 2 "usage: nimbra-mps2-board"
        ;;
    *)
        echo "unknown case $case_name"
        exit 2
        ;;
esac
