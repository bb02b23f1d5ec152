#!/usr/bin/env bash
# The tray icon under a real XEmbed tray (trayer) on our X server: a tray started a few seconds
# after the panel gets the icon, and so does one killed and started again; the icon appears with
# the program's picture and a tooltip; its menu's "보이기" and a left click bring the panel forward
# from under another window, and unfold a folded one; "항상 위" is the pin; "종료" saves and
# ends the program as "X" does. With WENDALY_E2E_WM=openbox under that window manager.
# Usage: tray_e2e.sh <wendaly binary> <lunartosolar.txt>
set -euo pipefail
source "$(dirname "$0")/lib.sh"

require_tools Xvfb xdotool xwininfo xprop xmessage import convert trayer
e2e_begin "$1" "$2"
# The exit status is checked here: in a sanitized build, libdbus's buffer of the failed read
# of a session bus that is not there is reported as a leak at the end (not ours).
printf 'leak:libdbus-1.so\n' >"$work/lsan.supp"
export LSAN_OPTIONS="suppressions=$work/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
ini="$prog/wendal.ini"

expect_ini() {
    local line
    for line in "$@"; do
        grep -qxF "$line" "$ini" 2>/dev/null || fail "wendal.ini lacks $line: $(cat "$ini" 2>&1)"
    done
}

# The tray: trayer at the bottom right, holding the icons docked into it.
start_tray() {
    trayer --edge bottom --align right --widthtype request --height 24 --SetDockType true \
        >>"$work/trayer.log" 2>&1 &
    tray=$!
    wait_until 15 tray_running || fail "trayer did not come up: $(tail -n 5 "$work/trayer.log")"
}
tray_running() {
    local tree
    tree=$(xwininfo -root -tree 2>/dev/null) && grep -qF '("panel" "trayer")' <<<"$tree"
}

# A record two days ahead, for the tooltip.
when=$(date -d '+2 days' '+year="%Y" month="%-m" day="%-d"')
cat >"$prog/wendal.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<WENDALY>
    <DDAY/>
    <anniversary>
        <item title="엄마 생신" $when type="가족" LUNAR="0" repeat="1" alarm="0" alarmdate="0" alarmtime="0"/>
    </anniversary>
</WENDALY>
XML

# The shown windows of the process that are at least (or, with "small", less than) 100
# pixels wide: the panel, or the icon in the tray.
windows_of() {
    local id WIDTH HEIGHT X Y SCREEN WINDOW
    for id in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null)" || continue
        if [ "$2" = small ]; then [ "$WIDTH" -lt 100 ] && echo "$id"; else [ "$WIDTH" -ge 100 ] && echo "$id"; fi
    done
    return 0
}
icon_shown() {
    icon=$(windows_of "$pid" small | head -n1)
    [ -n "$icon" ]
}
panel_found() {
    window=$(windows_of "$pid" large | head -n1)
    [ -n "$window" ]
}

# The icon in the tray, not a window of its own.
icon_docked() {
    local tree
    icon_shown || return 1
    tree=$(xwininfo -root -tree 2>/dev/null) || return 1
    awk -v icon="$(printf '0x%x' "$icon")" '
        /\("panel" "trayer"\)/ { inside = 1; depth = match($0, /[^ ]/); next }
        inside && match($0, /[^ ]/) <= depth { inside = 0 }
        inside && $1 == icon { found = 1 }
        END { exit !found }' <<<"$tree"
}
no_icon() { ! icon_shown; }

# The widget first, the tray a few seconds later (as a login that starts its panel late).
start_program
pid=$started
wait_until 15 panel_found || fail "no panel"
sleep 3
no_icon || fail "an icon is shown with no tray to hold it"
start_tray
wait_until 15 icon_docked || fail "the tray started after the widget got no icon: $(xwininfo -root -tree)"

# The tray killed and started again: the icon goes with it and comes back.
kill "$tray"
wait "$tray" 2>/dev/null || true
tray_gone() { ! tray_running; }
wait_until 10 tray_gone || fail "trayer did not end"
wait_until 10 no_icon || fail "the icon is still shown with its tray gone"
start_tray
wait_until 15 icon_docked || fail "the tray started again got no icon: $(xwininfo -root -tree)"
import -window "$icon" "$work/icon.png"
colours=$(convert "$work/icon.png" -format %k info:)
[ "$colours" -gt 8 ] || fail "the tray icon shows no picture ($colours colours)"
eval "$(xdotool getwindowgeometry --shell "$icon")"
icon_x=$((X + WIDTH / 2)) icon_y=$((Y + HEIGHT / 2))

# Hovering the icon brings up its tooltip, a window of the program's beside panel and icon.
xdotool mousemove "$icon_x" "$icon_y"
sleep 0.2
xdotool mousemove_relative 1 0
tooltip_up() {
    [ "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)" -gt 2 ]
}
wait_until 10 tooltip_up || fail "no tooltip over the tray icon"
xdotool mousemove 640 300

# Client windows, the front one first, each with its name.
panel_in_front() {
    local id name
    for id in $(client_stacking); do
        name=$(xdotool getwindowname "$id" 2>/dev/null || true)
        [ "$((id))" = "$((window))" ] && return 0
        [ "$name" = cover ] && return 1
        # Under a window manager the stacking list holds frames' clients; without one the
        # root's children are the windows themselves.
    done
    return 1
}

fold() {
    xdotool mousemove --window "$window" 60 10 click --repeat 2 --delay 80 1
    wait_until 5 grep -qxF 'IsMini=1' "$ini" || fail "the panel did not fold"
}
expect_unfolded() {
    wait_until 5 grep -qxF 'IsMini=0' "$ini" || fail "$1 did not unfold the panel"
    [ "$(window_geometry | cut -d, -f3)" = 300x340 ] || fail "after $1 the panel is $(window_geometry)"
}
# Another window over the (unpinned, unfolded: else it stays on top) panel.
cover_panel() {
    xmessage -title cover -geometry 400x300+250+30 "cover" >>"$work/xmessage.log" 2>&1 &
    cover=$!
    # Under a window manager the cover also takes the focus, perhaps only after it is on top:
    # a menu open when it does is closed, as any popup is when another window takes focus.
    cover_up() {
        panel_in_front && return 1
        [ -z "$wm" ] || [ "$(xdotool getactivewindow getwindowname 2>/dev/null)" = cover ]
    }
    wait_until 10 cover_up || fail "the covering window did not come over the panel"
    # Qt deactivates a program a moment after its window loses focus (a focus-in may follow)
    # and closes its popups then: a menu opened sooner would close at once.
    [ -z "$wm" ] || sleep 1
}
expect_forward() {
    wait_until 10 panel_in_front || fail "$1 did not bring the panel forward"
    kill "$cover"
    wait "$cover" 2>/dev/null || true
}
# Opens the icon's menu and picks an entry by keys.
menu() {
    xdotool search --onlyvisible --pid "$pid" 2>/dev/null | sort >"$work/before-menu.txt"
    xdotool mousemove "$icon_x" "$icon_y" click 3
    # Keys sent before the menu is up go elsewhere: a loaded machine may take its time.
    menu_open() {
        xdotool search --onlyvisible --pid "$pid" 2>/dev/null | sort |
            comm -13 "$work/before-menu.txt" - | grep -q .
    }
    wait_until 5 menu_open || fail "the tray icon's menu did not open (for the keys $*)"
    sleep 0.2
    xdotool key "$@"
}
left_click() {
    xdotool mousemove "$icon_x" "$icon_y" click 1
}

# The pin off first: a pinned panel stays above the covering window under a window manager.
menu Down Down Down Down Return
wait_until 5 grep -qxF 'IsTop=0' "$ini" || fail "'항상 위' in the menu did not unpin the panel"
xdotool mousemove 640 300

cover_panel
menu Down Return
expect_forward "'보이기'"
fold
menu Down Return
expect_unfolded "'보이기'"

cover_panel
left_click
expect_forward "a left click on the icon"
fold
left_click
expect_unfolded "a left click on the icon"

# "새 기념일" opens the editor; "추가" on its empty form brings a message box centred over the
# panel (under a window manager its title bar may push the box's inside down a little).
menu Down Down Return
wait_until 5 pixel_is 15 100 "$EDITOR_COLOUR" || fail "'새 기념일' did not open the editor"
sleep 0.5
xdotool mousemove --window "$window" 55 342 click 1
box_up() {
    box=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -vx "$window" |
          grep -vx "$icon" | head -n1)
    [ -n "$box" ]
}
wait_until 10 box_up || fail "no message box for an empty form"
box_centred() {
    local X Y WIDTH HEIGHT SCREEN WINDOW px py
    eval "$(xdotool getwindowgeometry --shell "$window")"
    px=$((X + WIDTH / 2)) py=$((Y + HEIGHT / 2))
    eval "$(xdotool getwindowgeometry --shell "$box")"
    dx=$((X + WIDTH / 2 - px)) dy=$((Y + HEIGHT / 2 - py))
    [ "${dx#-}" -le 3 ] && [ "$dy" -ge -3 ] && [ "$dy" -le 24 ]
}
wait_until 5 box_centred ||
    fail "the message box at $(window_geometry "$box") is off the centre of the panel at $(window_geometry) by $dx,$dy"
xdotool windowfocus --sync "$box" 2>/dev/null || true
xdotool key Return
box_closed() { ! xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -qx "$box"; }
wait_until 10 box_closed || fail "the message box did not close"
xdotool mousemove --window "$window" 125 342 click 1
wait_editor_closed 5

# Moved, then "종료": the place is saved and the program ends with success.
start=$(window_geometry)
xdotool mousemove --window "$window" 60 10 mousedown 1
xdotool mousemove_relative -- 25 20
sleep 0.2
xdotool mousemove_relative -- 25 20
sleep 0.2
xdotool mouseup 1
IFS=', x' read -r x y w h <<<"$start"
before="$((x + 50)),$((y + 40)),${w}x$h"
moved() { [ "$(window_geometry)" = "$before" ]; }
wait_until 5 moved || fail "the panel dragged from $start is at $(window_geometry), not $before"
menu Up Return
wait_until 15 exited "$pid" || fail "'종료' did not end the program"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "'종료' ended the program with status $status"
IFS=', x' read -r x y w h <<<"$before"
expect_ini "left=$x" "top=$y" "width=$w" "height=$h" 'IsTop=0' 'IsMini=0' 'TrayIcon=1'
echo "tray: ok"
