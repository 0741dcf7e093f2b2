#!/bin/sh
# Installs what is missing on a Debian 12 machine, builds Orvalis, then either
# starts it (run) or runs the tests.
#   tools/setup.sh run         build the two programs only, and start the window, or
#                              orvalis-console where there is no display
#   tools/setup.sh test        the whole test command, as CI runs it: every test in
#                              the plain build (build/), again under AddressSanitizer
#                              and UndefinedBehaviorSanitizer (build-asan/), and the
#                              suites whose synchronisation ThreadSanitizer can see
#                              under it (build-tsan/)
#   tools/setup.sh test-plain  every test in the plain build only: the quick check
set -eu

cd "$(dirname "$0")/.."
action=${1:-run}
packages="g++ make cmake pkg-config qt6-base-dev libxcb1-dev qt6-translations-l10n libflint-dev libpari-dev libgmp-dev libmpfr-dev fonts-dejavu-core fonts-liberation"
# The tests' tools: a virtual X server, a window manager and X clients to place the
# window under, and lintian and appstreamcli to check the Debian package.
packages="$packages xvfb openbox xdotool x11-utils lintian appstream"
# tools/screenshot.sh cuts the window's picture from the virtual X server's frame
# buffer and writes it as PNG with netpbm (xwdtopnm, pamcut, pnmtopng).
packages="$packages netpbm"
# Qt's CMake package looks for xkbcommon on every configure, for its private
# keyboard target, which Orvalis does not link; without the headers it prints
# "Could NOT find XKB", harmless but alarming.
packages="$packages libxkbcommon-dev"
# The test of a search spread over jobs runs GNU parallel locally.
packages="$packages parallel"
# ThreadSanitizer sees the locks of the C++ library, on which our Synchronize
# stands, not those inside Debian's uninstrumented Qt (tools/sanitizers/tsan.supp
# says which of Qt's hand-overs it misses). It runs the suites whose threads meet
# through what it sees: the workers, Synchronize, the window's passes and storm,
# the pieces a pass's workers share (the recording's passes), the factorisation
# cache's threads, and the console storm (each console started is built with it
# too). The scan's and the listing's suites are single-threaded, and the console's
# other tests run the same console as its storm; both run under the other two builds. race_in_a_slot checks that a
# race of ours in a slot is still reported under the suppressions.
tsan_suites="tst_thread|tst_engine|tst_scanpass|tst_recording|tst_factorisationcache|tst_window|storm_window|storm_console|race_in_a_slot"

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

# build FOLDER [CMAKE OPTION...]: configures and builds one build folder, every
# target, or only those in $targets; ccache is used where it is installed.
targets=""
build() {
    folder=$1
    shift
    launcher=""
    command -v ccache >/dev/null 2>&1 && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
    cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo $launcher "$@"
    cmake --build "$folder" --parallel "$(nproc)" ${targets:+--target $targets}
}

# run_tests FOLDER [CTEST OPTION...]
run_tests() {
    folder=$1
    shift
    echo "== tests in $folder"
    ctest --test-dir "$folder" --output-on-failure --timeout 900 "$@"
}

started=$(date +%s)
install_missing_packages
case "$action" in
    run)
        targets="orvalis orvalis-console"
        build build
        if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
            exec build/orvalis
        fi
        echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): running orvalis-console" \
             "instead, from n = 3 on every processor; Ctrl-C stops it." >&2
        exec build/orvalis-console
        ;;
    test-plain)
        build build
        run_tests build
        ;;
    test)
        build build
        run_tests build
        build build-asan "-DORVALIS_SANITIZE=address;undefined"
        run_tests build-asan
        build build-tsan -DORVALIS_SANITIZE=thread
        run_tests build-tsan -R "^($tsan_suites)\$"
        echo "== the whole test command took $(( $(date +%s) - started )) s"
        ;;
    *)
        echo "usage: tools/setup.sh run|test|test-plain" >&2
        exit 2
        ;;
esac
