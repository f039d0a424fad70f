#!/usr/bin/env bash
# Installs the build into a temporary prefix, then checks that the host RTOS's
# public header folder holds only the names a FreeRTOS kernel's include/
# folder has (plus portmacro.h and host_rtos.h, and the host_rtos/ folder for
# the rest), and builds app/, whose own TaskNotify.h and task_info.h must not
# hide any declaration of the RTOS headers.
# Arguments: a configured and built Nimbra build directory, the C compiler.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$1"
compiler="${2:-cc}"
work="$(mktemp -d "${TMPDIR:-/tmp}/nimbra-headers.XXXXXX")"
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null

freertos_names=" FreeRTOS.h StackMacros.h atomic.h croutine.h deprecated_definitions.h event_groups.h list.h
    message_buffer.h mpu_prototypes.h mpu_syscall_numbers.h mpu_wrappers.h newlib-freertos.h picolibc-freertos.h
    portable.h projdefs.h queue.h semphr.h stack_macros.h stream_buffer.h task.h timers.h portmacro.h host_rtos.h "
status=0
for entry in "$work/prefix/include/nimbra-host-rtos"/*; do
    name="$(basename "$entry")"
    if [ -d "$entry" ]; then
        [ "$name" = host_rtos ] && continue
    elif [[ "$freertos_names" == *" $name "* ]]; then
        continue
    fi
    echo "installed-headers: include/nimbra-host-rtos/$name is not a FreeRTOS header name; move it to host_rtos/" >&2
    status=1
done

if ! output="$(cmake -S "$here/app" -B "$work/app" -DCMAKE_C_COMPILER="$compiler" \
        -DCMAKE_PREFIX_PATH="$work/prefix" 2>&1 && cmake --build "$work/app" 2>&1)"; then
    printf '%s\n' "$output"
    echo "installed-headers: the application with its own TaskNotify.h and task_info.h did not build" >&2
    status=1
fi
[ "$status" -eq 0 ] && echo "installed-headers: header names and the application's own headers are fine"
exit "$status"
