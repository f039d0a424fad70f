#!/usr/bin/env bash
# Installs what the build needs (cmake, g++, doctest-dev; for the boards'
# devicetree: device-tree-compiler, python3-libfdt and python3-yaml for
# /usr/bin/python3) when it is missing.
# With the argument "fuzz" also clang and the libFuzzer runtime of that clang
# (Debian ships it in libclang-rt-<major>-dev). With "mcu" the Cortex-M3
# toolchain (gcc-arm-none-eabi, newlib and its libstdc++), QEMU and gdb-multiarch.
# Safe to run again: it does nothing when everything is there.
set -euo pipefail

missing=()
command -v cmake >/dev/null 2>&1 || missing+=(cmake)
command -v g++ >/dev/null 2>&1 || missing+=(g++)
[ -f /usr/lib/cmake/doctest/doctestConfig.cmake ] || [ -f /usr/share/doctest/cmake/doctestConfig.cmake ] \
    || [ -f /usr/include/doctest/doctest.h ] || missing+=(doctest-dev)
command -v dtc >/dev/null 2>&1 || missing+=(device-tree-compiler)
/usr/bin/python3 -c "import libfdt" >/dev/null 2>&1 || missing+=(python3-libfdt)
/usr/bin/python3 -c "import yaml" >/dev/null 2>&1 || missing+=(python3-yaml)

if [ "${1:-}" = "fuzz" ]; then
    if ! command -v clang++ >/dev/null 2>&1; then
        missing+=(clang)
    else
        major="$(clang++ -dumpversion | cut -d. -f1)"
        runtime_dir="$(clang++ --print-runtime-dir 2>/dev/null || true)"
        [ -f "$runtime_dir/libclang_rt.fuzzer-$(uname -m).a" ] || missing+=("libclang-rt-$major-dev")
    fi
fi

if [ "${1:-}" = "mcu" ]; then
    command -v arm-none-eabi-gcc >/dev/null 2>&1 || missing+=(gcc-arm-none-eabi)
    [ -f /usr/lib/arm-none-eabi/newlib/thumb/v7-m/nofp/libc_nano.a ] || missing+=(libnewlib-arm-none-eabi)
    [ -f /usr/lib/arm-none-eabi/newlib/thumb/v7-m/nofp/libstdc++_nano.a ] || missing+=(libstdc++-arm-none-eabi-newlib)
    command -v qemu-system-arm >/dev/null 2>&1 || missing+=(qemu-system-arm)
    command -v gdb-multiarch >/dev/null 2>&1 || missing+=(gdb-multiarch)
fi

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    sudo=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    sudo=(sudo)
else
    echo "Missing: ${missing[*]}. Install them with:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
    exit 1
fi

echo "Installing ${missing[*]}" >&2
"${sudo[@]}" apt-get update -qq >&2
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >&2
if [ "${1:-}" = "fuzz" ] && [[ " ${missing[*]} " == *" clang "* ]]; then
    exec bash "$0" fuzz
fi
