#!/bin/sh
# Installs what is missing on a Debian 12 machine, builds Orvalis, then either
# starts it (run) or runs the whole test suite (test).
#   tools/setup.sh run     build and start the window, or orvalis-console where
#                          there is no display
#   tools/setup.sh test    build and run every test with CTest
set -eu

cd "$(dirname "$0")/.."
action=${1:-run}
build_dir=build
packages="g++ make cmake pkg-config qt6-base-dev qt6-translations-l10n libflint-dev libgmp-dev libmpfr-dev fonts-dejavu-core fonts-liberation"

install_missing_packages() {
    missing=""
    for package in $packages; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
            || missing="$missing $package"
    done
    [ -z "$missing" ] && return 0
    echo "Installing:$missing"
    if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q $missing
}

build() {
    cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build "$build_dir" --parallel "$(nproc)"
}

install_missing_packages
build
case "$action" in
    run)
        if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
            exec "$build_dir/orvalis"
        fi
        echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): running orvalis-console" \
             "instead, from n = 3 with one worker; Ctrl-C stops it." >&2
        exec "$build_dir/orvalis-console"
        ;;
    test)
        cd "$build_dir"
        exec ctest --output-on-failure --timeout 900
        ;;
    *)
        echo "usage: tools/setup.sh run|test" >&2
        exit 2
        ;;
esac
