#!/usr/bin/env bash
# The real program in a temporary program folder under its own X server, driven with
# xdotool as a user would: first-run placement, adding an anniversary (Hangul typed),
# closing with "X", the placement restored by the next start, and one program per folder.
# Usage: panel_e2e.sh <wendaly binary> <lunartosolar.txt>
set -euo pipefail
source "$(dirname "$0")/lib.sh"

require_tools Xvfb xdotool import convert
e2e_begin "$1" "$2"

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

# First run: the panel appears at its first-run place.
start_program
first=$started
find_panel "$first"
expect_geometry "300,50,300x340"

xdotool mousemove 20 20
empty_colours=$(first_row_colours)

# A new anniversary, typed as a user would.
type_record "엄마 생신" "가족"

plan="$prog/wendal.xml"
wait_until 10 grep -q 'title="엄마 생신"' "$plan" 2>/dev/null || fail "wendal.xml has no new record"
for attribute in 'year="1960"' 'month="5"' 'day="8"' 'type="가족"' 'LUNAR="0"'; do
    grep -q "$attribute" "$plan" || fail "wendal.xml lacks $attribute: $(cat "$plan")"
done

# The list shows the row where the empty slot was.
wait_editor_closed 5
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
close_program "$first"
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

close_program "$second"
grep -c '<item' "$plan" | grep -qx 1 || fail "the record is not kept once: $(cat "$plan")"
echo "PASS"
