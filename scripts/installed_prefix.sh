# shellcheck shell=bash
# Sourced by the checks that build an example against an installed Nimbra.
# install_into_temp_prefix NAME [BUILD_DIR]: installs the Nimbra build in
# BUILD_DIR (without it the default preset is set up and built first) into
# "$work/prefix", where $work is a new temporary folder removed on exit.
# Expects $root, the repository's top folder.
install_into_temp_prefix() {
    local name="$1"
    local build="${2:-}"
    if [ -z "$build" ]; then
        "${root:?}/scripts/setup.sh"
        cd "$root" || exit
        cmake --preset default >/dev/null
        cmake --build --preset default -j "$(nproc)" >/dev/null
        build="$root/build/default"
    fi

    work="$(mktemp -d "${TMPDIR:-/tmp}/nimbra-$name.XXXXXX")"
    trap 'rm -rf "$work"' EXIT

    cmake --install "$build" --prefix "$work/prefix" >/dev/null
}
