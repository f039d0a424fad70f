#!/usr/bin/env bash
# Footprint of Nimbra on the mps2-an385 board (Cortex-M3, FreeRTOS ARM_CM3
# port, heap_4, -Os, newlib-nano): text, data and bss of each program, the
# RTOS heap in use after boot and each task's least free stack (measured under
# QEMU), and the kernel's cost above the floor.
#
#   (a) floor    FreeRTOS alone with the same port, configuration and
#                platform, one task
#   (b) kernel   the kernel booting the minimal board (root, UART, GPIO
#                controller, one LED)
#   (c) service  (b) with the service module and one service
#   (d) checks   service-module-checks (its heap figure is the peak of the run)
#
# RAM counts data and bss without the RTOS heap's array (configTOTAL_HEAP_SIZE,
# the same in all four), plus the heap in use after boot. Needs the FreeRTOS
# kernel tree in NIMBRA_FREERTOS_KERNEL_PATH; exit status 77 without it.
# With "--by-library" it also prints where each program's bytes come from.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
by_library=0
[ "${1:-}" = "--by-library" ] && by_library=1

if [ -z "${NIMBRA_FREERTOS_KERNEL_PATH:-}" ] || [ ! -f "${NIMBRA_FREERTOS_KERNEL_PATH}/tasks.c" ]; then
    echo "footprint.sh: no FreeRTOS kernel tree: set NIMBRA_FREERTOS_KERNEL_PATH to one" >&2
    exit 77
fi
build="${NIMBRA_MCU_BUILD_DIR:-$root/build/mps2-an385}"
NIMBRA_MCU_BUILD_DIR="$build" "$root/scripts/qemu.sh" --build-only >/dev/null

declare -A elf=(
    [floor]="$build/bench/footprint/footprint-floor.elf"
    [kernel]="$build/bench/footprint/footprint-kernel.elf"
    [service]="$build/bench/footprint/footprint-service.elf"
    [checks]="$build/Tests/service-module/service-module-checks.elf"
)
# The program that reports the figures: the same code, with the report at exit for (d).
declare -A probe=(
    [floor]="${elf[floor]}" [kernel]="${elf[kernel]}" [service]="${elf[service]}"
    [checks]="$build/bench/footprint/footprint-checks.elf"
)
declare -A label=([floor]="(a) floor: FreeRTOS alone" [kernel]="(b) kernel, minimal board"
    [service]="(c) + service module, one service" [checks]="(d) service-module-checks")
programs=(floor kernel service checks)
declare -A text data bss heap flash ram reports

for program in "${programs[@]}"; do
    read -r t d b _ < <(arm-none-eabi-size "${elf[$program]}" | tail -1)
    heap_array=$((16#$(arm-none-eabi-nm -S "${elf[$program]}" | awk '$4 == "ucHeap" { print $2 }')))
    reports[$program]="$(timeout 300 qemu-system-arm -machine mps2-an385 -cpu cortex-m3 -nographic \
        -semihosting-config enable=on,target=native -kernel "${probe[$program]}" </dev/null | tr -d '\r' \
        | grep -a "^footprint $program " || true)"
    if [ "$program" = checks ]; then
        used="$(awk '$3 == "heap_peak" { print $4 }' <<<"${reports[$program]}")"
    else
        used="$(awk '$3 == "heap_used" { print $4 }' <<<"${reports[$program]}")"
    fi
    text[$program]=$t data[$program]=$d bss[$program]=$((b - heap_array)) heap[$program]=${used:-0}
    flash[$program]=$((t + d))
    ram[$program]=$((d + b - heap_array + ${used:-0}))
done

kb() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1024 }'; }
printf '%-36s %8s %6s %6s %10s %9s %9s\n' program text data bss heap flash_KB ram_KB
for program in "${programs[@]}"; do
    printf '%-36s %8d %6d %6d %10d %9s %9s\n' "${label[$program]}" "${text[$program]}" "${data[$program]}" \
        "${bss[$program]}" "${heap[$program]}" "$(kb "${flash[$program]}")" "$(kb "${ram[$program]}")"
done
flash_cost=$((flash[kernel] - flash[floor]))
ram_cost=$((ram[kernel] - ram[floor]))
echo
printf 'kernel above the floor, (b) - (a): flash %s KB (goal 64 KB, ratio %s), RAM %s KB (goal 16 KB, ratio %s)\n' \
    "$(kb $flash_cost)" "$(awk -v a=$flash_cost 'BEGIN { printf "%.2f", a / 65536 }')" \
    "$(kb $ram_cost)" "$(awk -v a=$ram_cost 'BEGIN { printf "%.2f", a / 16384 }')"
printf 'service module and one service, (c) - (b): flash %s KB, RAM %s KB\n' \
    "$(kb $((flash[service] - flash[kernel])))" "$(kb $((ram[service] - ram[kernel])))"
echo
# The same figures as the other benchmarks print them: each beside its floor.
for program in kernel service checks; do
    for figure in flash ram; do
        value=$([ $figure = flash ] && echo "${flash[$program]}" || echo "${ram[$program]}")
        floor=$([ $figure = flash ] && echo "${flash[floor]}" || echo "${ram[floor]}")
        printf '%s_%s %d B floor %d ratio %s\n' "$program" "$figure" "$value" "$floor" \
            "$(awk -v v="$value" -v f="$floor" 'BEGIN { printf "%.2f", v / f }')"
    done
done
echo
echo "least free stack per task, bytes:"
for program in "${programs[@]}"; do
    awk -v p="${label[$program]}" '$3 == "stack" {
            line = line sprintf(" %s %s", $4 ($5 ~ /^[0-9]+$/ ? "" : " " $5), $NF) }
        END { printf "  %-36s%s\n", p, line }' <<<"${reports[$program]}"
done
if [ "$by_library" -eq 1 ]; then
    for program in "${programs[@]}"; do
        echo
        echo "${label[$program]}:"
        /usr/bin/python3 "$root/scripts/footprint_by_library.py" "${elf[$program]}.map" 12
    done
fi
