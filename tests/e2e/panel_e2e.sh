#!/usr/bin/env bash
# The real program in a temporary program folder under its own X server, driven with
# xdotool as a user would: first-run placement, adding an anniversary (Hangul typed),
# closing with "X", the placement restored by the next start, and one program per folder.
# Usage: panel_e2e.sh <wendaly binary> <lunartosolar.txt>
set -euo pipefail

program=$1
table=$2
SKIP=77

for tool in Xvfb xdotool import convert; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit "$SKIP"; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/wendaly-e2e.XXXXXX")
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    for log in "$work"/*.log; do
        [ -s "$log" ] && { echo "--- $log" >&2; cat "$log" >&2; }
    done
    exit 1
}

# Runs the command until it succeeds or the seconds run out.
wait_until() {
    local seconds=$1
    shift
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# The X server picks a free display itself and tells us which.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_until 10 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"

mkdir -p "$work/prog" "$work/home" "$work/config" "$work/data" "$work/cache" "$work/tmp"
mkdir -m 700 "$work/run"
cp "$program" "$work/prog/wendaly"
cp "$table" "$work/prog/lunartosolar.txt"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
export XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp"
export QT_QPA_PLATFORM=xcb
unset SESSION_MANAGER
prog="$work/prog"

# Starts the program from its folder; sets $started to its process id.
start_program() {
    (cd "$prog" && exec ./wendaly) >>"$work/wendaly.log" 2>&1 &
    started=$!
    pids+=("$started")
}

visible_window() {
    window=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -n1) && [ -n "$window" ]
}

# Sets $window to the program's panel.
find_panel() {
    wait_until 15 visible_window "$1" || fail "no visible panel for process $1"
}

geometry_is() {
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$window")"
    [ "$X,$Y,${WIDTH}x$HEIGHT" = "$1" ]
}

expect_geometry() {
    wait_until 5 geometry_is "$1" || {
        xdotool getwindowgeometry "$window" >&2
        fail "panel is not at $1"
    }
}

# The colour of one pixel of the panel, as #RRGGBB.
pixel_is() {
    local colour
    colour=$(import -window "$window" -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null |
             grep -o '#[0-9A-Fa-f]\{6\}' | head -n1)
    [ "${colour^^}" = "${3^^}" ]
}

# How many different colours the first row of the list has: one for an empty slot.
first_row_colours() {
    import -window "$window" "$work/shot.png"
    convert "$work/shot.png" -crop 260x38+12+26 +repage -format %k info:
}

exited() {
    ! kill -0 "$1" 2>/dev/null
}

# Panel-relative centres of the caption buttons of a 300-pixel-wide panel.
click_button() {
    xdotool mousemove --window "$window" "$1" 11 click 1
}
CLOSE_X=285
NEW_X=185

# First run: the panel appears at its first-run place.
start_program
first=$started
find_panel "$first"
expect_geometry "300,50,300x340"

xdotool mousemove 20 20
empty_colours=$(first_row_colours)

# A new anniversary, typed as a user would.
click_button "$NEW_X"
wait_until 5 pixel_is 15 100 "#FCE384" || fail "the editor did not open"
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool type --delay 40 "엄마 생신"
xdotool key Return
xdotool type --delay 40 "1960"
xdotool type --delay 40 "5"
xdotool key Return
xdotool type --delay 40 "8"
xdotool key Return Return Return
xdotool type --delay 40 "가족"
xdotool key Return

plan="$prog/wendal.xml"
wait_until 10 grep -q 'title="엄마 생신"' "$plan" 2>/dev/null || fail "wendal.xml has no new record"
for attribute in 'year="1960"' 'month="5"' 'day="8"' 'type="가족"' 'LUNAR="0"'; do
    grep -q "$attribute" "$plan" || fail "wendal.xml lacks $attribute: $(cat "$plan")"
done

# The list shows the row where the empty slot was.
xdotool mousemove 20 20
wait_until 5 pixel_is 15 100 "#4C96C5" || fail "the editor did not close"
row_colours=$(first_row_colours)
[ "$row_colours" -gt $((empty_colours + 4)) ] ||
    fail "the first row shows nothing ($row_colours colours, empty slot $empty_colours)"

# Dragged by its caption to a new place.
xdotool mousemove --window "$window" 60 10 mousedown 1
xdotool mousemove_relative 50 40
xdotool mousemove_relative 50 40
xdotool mouseup 1
expect_geometry "400,130,300x340"

# "X" ends the program and leaves the placement in wendal.ini.
click_button "$CLOSE_X"
wait_until 10 exited "$first" || fail "the program did not end after X"
ini="$prog/wendal.ini"
[ -f "$ini" ] || fail "no wendal.ini"
for line in '[wendal]' 'left=400' 'top=130' 'width=300' 'height=340' 'IsTop=1' 'IsMini=0'; do
    grep -qxF "$line" "$ini" || fail "wendal.ini lacks $line: $(cat "$ini")"
done

# The next start comes back where it was left, with the record.
start_program
second=$started
find_panel "$second"
expect_geometry "400,130,300x340"

# A second program on the same folder gives way to the running one.
start_program
third=$started
wait_until 15 exited "$third" || fail "a second program on the same folder kept running"
kill -0 "$second" 2>/dev/null || fail "the running program ended when a second one started"
visible_window "$second" || fail "the running panel is gone"
[ "$(xdotool search --onlyvisible --pid "$third" 2>/dev/null | wc -l)" -eq 0 ] ||
    fail "the second program showed a panel"

click_button "$CLOSE_X"
wait_until 10 exited "$second" || fail "the program did not end after X"
grep -c '<item' "$plan" | grep -qx 1 || fail "the record is not kept once: $(cat "$plan")"
echo "PASS"
