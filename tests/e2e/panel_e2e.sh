#!/usr/bin/env bash
# The real program in a temporary program folder under its own X server, driven with
# xdotool as a user would: first-run placement (also what "X" saves when the panel was never
# moved), a first drag that starts where the panel is, the editor grown to show its buttons
# whole and a message box over the panel, adding an anniversary (Hangul typed), closing with
# "X", the placement restored by the next start, and one program per folder. Run it with
# WENDALY_E2E_WM=openbox to have a window manager place and frame the panel.
# Usage: panel_e2e.sh <wendaly binary> <lunartosolar.txt>
set -euo pipefail
source "$(dirname "$0")/lib.sh"

require_tools Xvfb xdotool import convert
e2e_begin "$1" "$2"

geometry_is() {
    [ "$(window_geometry)" = "$1" ]
}

expect_geometry() {
    wait_until 5 geometry_is "$1" || {
        xdotool getwindowgeometry "$window" >&2
        fail "${2:-panel} is not at $1"
    }
}

ini="$prog/wendal.ini"
expect_ini() {
    local line
    [ -f "$ini" ] || fail "no wendal.ini"
    for line in "$@"; do
        grep -qxF "$line" "$ini" || fail "wendal.ini lacks $line: $(cat "$ini")"
    done
}

# Drags the panel by its caption, from a point 60 px in, by two steps of (dx, dy), at a
# hand's pace: a window manager takes the drag over after the first step.
drag_caption() {
    xdotool mousemove --window "$window" 60 10 mousedown 1
    xdotool mousemove_relative -- "$1" "$2"
    sleep 0.2
    xdotool mousemove_relative -- "$1" "$2"
    sleep 0.2
    xdotool mouseup 1
}

# First run: the panel appears at its first-run place, and "X" without a move leaves that
# place in wendal.ini (the program's own idea of where it is, not only the X server's).
start_program
first=$started
find_panel "$first"
expect_geometry "300,50,300x340"
sleep 0.5
close_program "$first"
expect_ini '[wendal]' 'left=300' 'top=50' 'width=300' 'height=340'
rm -f "$ini"

# Again from the first-run place: the first drag moves the panel from where it is.
start_program
first=$started
find_panel "$first"
expect_geometry "300,50,300x340"
sleep 0.5
drag_caption 50 40
expect_geometry "400,130,300x340" "after the first drag, the panel"
# The end of a drag writes the place at once.
wait_until 5 grep -qxF 'left=400' "$ini" 2>/dev/null || fail "the drag's end wrote no place"

xdotool mousemove 20 20
empty_colours=$(first_row_colours)

# The editor at the first-run size: the panel grows so that "추가" and "취소" are whole, and
# "추가" on an empty form brings a message box over the panel.
click_button "$NEW_X"
wait_until 5 pixel_is 15 100 "$EDITOR_COLOUR" || fail "the editor did not open"
panel_grown() {
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$window")"
    [ "$X,$Y" = "400,130" ] && [ "$HEIGHT" -ge 365 ]
}
wait_until 5 panel_grown || fail "the panel did not grow for the editor: $(window_geometry)"
# "추가" (form 20,308 60x25) and "취소" (90,308) in the list at (5, 22); the form's colour
# around them shows they are drawn whole.
pixel_is 15 357 "$EDITOR_COLOUR" || fail "the form does not reach below its buttons"
xdotool mousemove --window "$window" 55 342 click 1
wait_until 10 has_other_window "$first" || fail "no message box for an empty form"
box=$(other_windows "$first" | head -n1)
box_near_panel() {
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$box")"
    local cx=$((X + WIDTH / 2)) cy=$((Y + HEIGHT / 2))
    [ "$cx" -ge 400 ] && [ "$cx" -le 700 ] && [ "$cy" -ge 130 ] && [ "$cy" -le 495 ]
}
wait_until 5 box_near_panel ||
    fail "the message box is at $(window_geometry "$box"), not over the panel at $(window_geometry)"
xdotool windowfocus --sync "$box" 2>/dev/null || true
xdotool key Return
wait_until 10 bash -c "! xdotool search --onlyvisible --pid $first 2>/dev/null | grep -qx $box" ||
    fail "the message box did not close"
xdotool mousemove --window "$window" 125 342 click 1
wait_editor_closed 5
expect_geometry "400,130,300x340" "after the editor closed, the panel"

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
expect_geometry "400,130,300x340" "after the edit, the panel"

# "X" ends the program and leaves the placement in wendal.ini (never the grown size).
close_program "$first"
expect_ini '[wendal]' 'left=400' 'top=130' 'width=300' 'height=340' 'IsTop=1' 'IsMini=0'

# The next start comes back where it was left, with the record.
start_program
second=$started
find_panel "$second"
expect_geometry "400,130,300x340"

# Folded by a double-click on the caption, ended by SIGTERM: the next start shows the strip
# and unfolds it to the size the user gave, not the strip's.
fold() {
    xdotool mousemove --window "$window" 60 10 click --repeat 2 --delay 80 1
}
fold
expect_geometry "400,130,200x22" "folded, the panel"
kill -TERM "$second"
wait_until 10 exited "$second" || fail "SIGTERM did not end the program"
expect_ini 'IsMini=1' 'UnfoldedWidth=300' 'UnfoldedHeight=340'
start_program
second=$started
find_panel "$second"
expect_geometry "400,130,200x22" "started folded, the panel"
sleep 0.5
fold
expect_geometry "400,130,300x340" "unfolded, the panel"
# S on the strip unfolds it for the settings page; folded and unfolded again, the page is
# still what shows (never an empty panel), and X on it brings the list back.
fold
expect_geometry "400,130,200x22" "folded again, the panel"
click_button 110
expect_geometry "400,130,300x340" "unfolded by S, the panel"
# The page has the editor's colour where the list has its own.
wait_until 5 pixel_is 15 100 "$EDITOR_COLOUR" || fail "S on the strip did not show the settings page"
fold
expect_geometry "400,130,200x22" "folded on the settings page, the panel"
fold
expect_geometry "400,130,300x340" "unfolded on the settings page, the panel"
wait_until 5 pixel_is 15 100 "$EDITOR_COLOUR" || fail "unfolded, the settings page is gone"
click_button "$CLOSE_X"
wait_until 5 pixel_is 15 100 "$LIST_COLOUR" || fail "X on the settings page did not bring back the list"
kill -0 "$second" 2>/dev/null || fail "X on the settings page ended the program"
fold
expect_geometry "400,130,200x22" "folded before a second start, the panel"

# A second program on the same folder gives way to the running one, and says it succeeded;
# the running panel comes forward unfolded.
start_program
third=$started
wait_until 15 exited "$third" || fail "a second program on the same folder kept running"
status=0
wait "$third" || status=$?
[ "$status" -eq 0 ] || fail "the second program that raised the running one ended with $status"
kill -0 "$second" 2>/dev/null || fail "the running program ended when a second one started"
visible_window "$second" || fail "the running panel is gone"
[ "$(xdotool search --onlyvisible --pid "$third" 2>/dev/null | wc -l)" -eq 0 ] ||
    fail "the second program showed a panel"
expect_geometry "400,130,300x340" "raised by a second start, the panel"

close_program "$second"
grep -c '<item' "$plan" | grep -qx 1 || fail "the record is not kept once: $(cat "$plan")"
echo "PASS"
