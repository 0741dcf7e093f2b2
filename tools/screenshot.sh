#!/bin/sh
# Makes the picture of the window that the README and the AppStream component show
# (packaging/screenshot.png): the real program on a virtual X server under openbox,
# a search started from n = 130 with two workers, and the window, frame included,
# taken while the pass of n = 180 runs, the one that takes long enough to be seen
# in the middle: its factorisation is in the cache once n = 181, the next pass, is
# fetched ahead, and a few seconds later its gauge and estimate have moved. Each
# run factors afresh, in a cache folder of its own, so the picture does not depend
# on the user's cache. Run it again after a change of the window.
#   tools/screenshot.sh [ORVALIS [PNG]]     (defaults: build/orvalis, packaging/screenshot.png)
# Needs Xvfb, openbox, xdotool and xprop/xwininfo (tools/setup.sh installs them) and
# netpbm to cut the picture from the server's frame buffer and write it as PNG.
set -eu

cd "$(dirname "$0")/.."
orvalis=${1:-build/orvalis}
picture=${2:-packaging/screenshot.png}
step_limit=600 # seconds for any one step: factoring up to 2^181 - 1 on a loaded machine
shown_pass_runs=5 # seconds of the pass of 180 before the picture is taken

fail() {
    echo "screenshot: $*" >&2
    exit 1
}
for tool in Xvfb openbox xdotool xprop xwininfo xwdtopnm pamcut pnmtopng; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (tools/setup.sh installs it)"
done
[ -x "$orvalis" ] || fail "$orvalis is not built: run tools/setup.sh run first"

. tools/background-work.sh

# The server keeps its screen in a file (-fbdir), in the X window dump format.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -fbdir "$work" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
started="$started $!"
wait_until 60 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
DISPLAY=:$(cat "$work/display")
export DISPLAY
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

openbox --sm-disable >"$work/openbox.log" 2>&1 &
started="$started $!"
window_manager_running() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"
}
wait_until 60 window_manager_running || fail "openbox did not start: $(cat "$work/openbox.log")"

"$orvalis" 2>"$work/orvalis.log" &
pid=$!
started="$started $pid"
find_window() {
    kill -0 "$pid" 2>/dev/null || fail "the program ended: $(cat "$work/orvalis.log")"
    window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)
    [ -n "$window" ]
}
wait_until 60 find_window || fail "no window on the screen"
framed() {
    xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | grep -q " = "
}
wait_until 60 framed || fail "openbox did not frame the window"
sleep 1 # the window drawn

# choose CONTROL_X CONTROL_Y KEYS...: opens the list at the control's place in the
# window and picks an item with the keys.
choose() {
    xdotool mousemove --window "$window" "$1" "$2" click 1
    shift
    sleep 0.5
    xdotool key "$@"
    sleep 0.5
}
choose 262 254 Home Down Return # Cores_CB: two workers
choose 262 278 End Return       # Start_Pow_CB: n = 130, the last of the list
xdotool mousemove --window "$window" 376 304 click 1 # «Старт!»
xdotool mousemove 0 0 # no pointer and no tooltip over the window

wait_until "$step_limit" test -e "$XDG_CACHE_HOME/orvalis/mersenne-181.txt" \
    || fail "the search did not reach n = 180: $(cat "$work/orvalis.log")"
sleep "$shown_pass_runs"
kill -0 "$pid" 2>/dev/null || fail "the program ended: $(cat "$work/orvalis.log")"

# The frame in root coordinates: the window's place and size, and openbox's borders.
set -- $(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.* = //' | tr -d ,)
left=$1 right=$2 top=$3 bottom=$4
geometry=$(xwininfo -id "$window")
value() {
    echo "$geometry" | sed -n "s/^ *$1: *//p"
}
x=$(($(value "Absolute upper-left X") - left))
y=$(($(value "Absolute upper-left Y") - top))
width=$(($(value Width) + left + right))
height=$(($(value Height) + top + bottom))
xwdtopnm "$work/Xvfb_screen0" 2>/dev/null | pamcut -left "$x" -top "$y" -width "$width" -height "$height" \
    | pnmtopng -compression 9 >"$work/screenshot.png"
mv "$work/screenshot.png" "$picture"
echo "$picture: the window, ${width}x$height, during the pass of n = 180"
