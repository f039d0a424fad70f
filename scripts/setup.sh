#!/usr/bin/env bash
# Installs what the build needs (cmake, g++, doctest-dev; for the boards'
# devicetree: device-tree-compiler, python3-libfdt and python3-yaml for
# /usr/bin/python3; pkgconf, libcivetweb-dev, nlohmann-json3-dev and
# libedit-dev for the board view) when it is missing.
# With the argument "fuzz" also clang and the libFuzzer runtime of that clang
# (Debian ships it in libclang-rt-<major>-dev); with "clang" (the clang
# presets) clang; with "coverage" gcovr. With "mcu" the Cortex-M3
# toolchain (gcc-arm-none-eabi, newlib and its libstdc++), QEMU and gdb-multiarch.
# With "web" what the board view's page tests need: Chromium, Node.js and npm,
# and the test driver's node modules (npm ci from its lock file).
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
command -v pkg-config >/dev/null 2>&1 || missing+=(pkgconf)
[ -f /usr/include/civetweb.h ] || missing+=(libcivetweb-dev)
[ -f /usr/include/nlohmann/json.hpp ] || missing+=(nlohmann-json3-dev)
[ -f /usr/include/editline/readline.h ] || missing+=(libedit-dev)

web_modules="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/Tests/posix-board/web"
if [ "${1:-}" = "web" ]; then
    command -v chromium >/dev/null 2>&1 || missing+=(chromium)
    command -v node >/dev/null 2>&1 || missing+=(nodejs)
    command -v npm >/dev/null 2>&1 || missing+=(npm)
fi
# The page tests' driver, exactly as the lock file pins it.
install_web_modules() {
    [ "${1:-}" = "web" ] || return 0
    [ "$web_modules/node_modules/.package-lock.json" -nt "$web_modules/package-lock.json" ] && return 0
    echo "Installing the page tests' node modules (npm ci)" >&2
    npm ci --prefix "$web_modules" --no-audit --no-fund >&2
}

case "${1:-}" in
    clang) command -v clang++ >/dev/null 2>&1 || missing+=(clang) ;;
    coverage) command -v gcovr >/dev/null 2>&1 || missing+=(gcovr) ;;
esac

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

[ ${#missing[@]} -eq 0 ] && { install_web_modules "${1:-}"; exit 0; }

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
install_web_modules "${1:-}"
