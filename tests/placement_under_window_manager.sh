#!/bin/sh
# The window's placement on an X server: a virtual X server with one screen of the
# given size, openbox on it as the window manager (or none at all, as on a kiosk or
# a bare virtual display), and the window program started again and again. Each
# time, once its window is mapped, framed (when a window manager runs) and settled,
# the frame (the window manager's decoration included) must lie wholly on the
# screen, and at the design position wherever the whole frame fits there.
#
# Nothing here waits a fixed time for the programs: every step polls for what it
# waits for, each poll bounded, so a loaded machine only makes the test slower, and
# a program that never gets there fails the test instead of hanging it.
#
# With a scale factor (QT_SCALE_FACTOR), the window's logical pixels are that many
# of the screen's, and so is its design position.
#
#   placement_under_window_manager.sh ORVALIS WIDTHxHEIGHT LAUNCHES [openbox|none] [SCALE]
set -eu

orvalis=$1
screen=$2
launches=$3
window_manager_name=${4:-openbox}
scale=${5:-1}
design_x=$((580 * scale))
design_y=$((379 * scale))
screen_width=${screen%x*}
screen_height=${screen#*x}
# Generous bounds for a step that takes well under a second on an idle machine.
step_limit=60
# Samples at least 0.1 s apart that must agree, with every process idle, before
# the window counts as settled.
settled_samples=3

. "$(dirname "$0")/../tools/background-work.sh"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

for tool in Xvfb xdotool xprop xwininfo; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (tools/setup.sh installs it)"
done

# A private X server on the first free display, and openbox as its window manager.
# The server keeps going when its last client leaves (-noreset): without a window
# manager that happens between two launches, and a server resetting then would
# refuse the next launch.
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
x_server=$!
started="$started $x_server"
wait_until "$step_limit" test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
DISPLAY=:$(cat "$work/display")
export DISPLAY
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
export QT_SCALE_FACTOR="$scale"
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

window_manager_running() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"
}
# The processes that must be idle for the window to count as settled.
quiet="$x_server"
if [ "$window_manager_name" = openbox ]; then
    command -v openbox >/dev/null || fail "openbox is not installed (tools/setup.sh installs it)"
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    window_manager=$!
    started="$started $window_manager"
    quiet="$quiet $window_manager"
    wait_until "$step_limit" window_manager_running || fail "openbox did not start: $(cat "$work/openbox.log")"
else
    ! window_manager_running || fail "a window manager runs on the new X server"
fi

# The window of process $pid, once it has one on the screen, into $window. A
# program that has ended fails the test at once, with what it wrote.
find_window() {
    kill -0 "$pid" 2>/dev/null || fail "launch $launch: the program ended: $(cat "$work/orvalis.log")"
    window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)
    [ -n "$window" ]
}

# "x y width height" of the frame of $window in root coordinates, once it is
# viewable and framed, into $frame. Without a window manager the frame is the
# window itself.
frame_of() {
    if [ "$window_manager_name" = openbox ]; then
        extents=$(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null) || return 1
        case $extents in *" = "*) ;; *) return 1 ;; esac
        set -- $(echo "${extents#* = }" | tr -d ,)
    else
        set -- 0 0 0 0
    fi
    left=$1 right=$2 top=$3 bottom=$4
    viewable=no
    while IFS=: read -r key value; do
        case $key in
            *"Absolute upper-left X") x=${value# } ;;
            *"Absolute upper-left Y") y=${value# } ;;
            *Width) width=${value# } ;;
            *Height) height=${value# } ;;
            *"Map State") [ "${value# }" = IsViewable ] && viewable=yes ;;
        esac
    done <<EOF_INFO
$(xwininfo -id "$window" 2>/dev/null)
EOF_INFO
    [ "$viewable" = yes ] || return 1
    frame="$((x - left)) $((y - top)) $((width + left + right)) $((height + top + bottom))"
}

# Each process given waits for events (its main thread sleeps), rather than
# running or being about to run.
idle() {
    for process in "$@"; do
        read -r stat <"/proc/$process/stat" || return 1
        set -- ${stat##*") "}
        [ "$1" = S ] || return 1
    done
}

# True once the frame has been the same over $settled_samples samples in a row,
# with the program, the window manager and the X server idle at each: no move is
# then on its way.
settled() {
    frame_of || { agreeing=0; return 1; }
    if [ "$frame" = "$last_frame" ] && idle "$pid" $quiet; then
        agreeing=$((agreeing + 1))
    else
        agreeing=0
    fi
    last_frame=$frame
    [ "$agreeing" -ge "$settled_samples" ]
}

launch=1
while [ "$launch" -le "$launches" ]; do
    "$orvalis" 2>"$work/orvalis.log" &
    pid=$!
    started="$started $pid"
    agreeing=0
    last_frame=""
    wait_until "$step_limit" find_window || fail "launch $launch: no window on the screen: $(cat "$work/orvalis.log")"
    wait_until "$step_limit" settled || fail "launch $launch: no settled window (last frame: $last_frame)"
    set -- $frame
    frame_x=$1 frame_y=$2 frame_width=$3 frame_height=$4
    where="launch $launch on $screen: frame at ($frame_x, $frame_y), $frame_width x $frame_height"
    [ "$frame_x" -ge 0 ] && [ "$frame_y" -ge 0 ] \
        && [ $((frame_x + frame_width)) -le "$screen_width" ] \
        && [ $((frame_y + frame_height)) -le "$screen_height" ] \
        || fail "$where: not wholly on the screen"
    if [ $((design_x + frame_width)) -le "$screen_width" ] && [ $((design_y + frame_height)) -le "$screen_height" ]; then
        [ "$frame_x" -eq "$design_x" ] && [ "$frame_y" -eq "$design_y" ] || fail "$where: not at the design position"
    fi
    echo "$where"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    started=$(echo "$started" | sed "s/ $pid\$//")
    launch=$((launch + 1))
done
