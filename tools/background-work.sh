# Sourced by the scripts that start programs in the background (a virtual X server,
# a window manager, the window) and wait for them: tools/screenshot.sh and the
# placement test. It makes the scripts' scratch folder, ends every program they
# started (its process id added to $started) when they exit, whatever the reason,
# and gives them wait_until, which polls, so that a loaded machine only makes a
# step slower and a program that never gets there fails the step instead of
# hanging it.

work=$(mktemp -d)
started=""
cleanup() {
    for pid in $started; do kill "$pid" 2>/dev/null || true; done
    for pid in $started; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# wait_until SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds, or
# fails once SECONDS have passed on the clock.
wait_until() {
    deadline=$(($(date +%s) + $1))
    shift
    until "$@"; do
        [ "$(date +%s)" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}
