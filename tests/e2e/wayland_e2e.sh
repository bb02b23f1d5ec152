#!/usr/bin/env bash
# The real program in a Wayland session, with a headless weston as the compositor; its
# toplevels are read from weston's scene graph (weston-debug). One case per run:
#   alone    Wayland and no X: a 300 x 340 panel is shown and keeps running; an end by the
#            session (SIGTERM) keeps the saved place, since Wayland tells no position.
#   beside-x Wayland with an X server beside it (as XWayland is): the panel runs on X, at its
#            saved place, and drags and saves as on X (WENDALY_E2E_WM=openbox: under openbox).
#   asked    X beside, but QT_QPA_PLATFORM=wayland or -platform wayland: Wayland, as asked.
#   input    Wayland alone, in a weston that takes a pointer and keys (its X11 backend on our
#            X server): the compositor moves the panel by its caption and resizes it from the
#            grip (also while the editor has grown it); an anniversary typed in the editor,
#            fold and unfold, the pin that is not offered, and "X" keeping the saved place.
#   sway     a headless sway (as an unprivileged user: sway refuses root) that tiles the
#            panel over its output: that size is not saved over the user's.
#   sway-floating  sway native with the README's rule, taking a pointer: a tap on the caption
#            leaves no move running, a double-click folds, and the strip stays a strip when
#            the focus goes to another window.
#   sway-xwayland  sway's XWayland, the program choosing X by itself, the panel floating by a
#            sway rule: a drag of the caption moves it (sway does the moving), and the place
#            saved is the one sway reports; the saved place sway did not use is not lost; a
#            fold and the editor keep the panel where it was; a tiled size is not saved.
#   xwayland weston with its own XWayland, the program choosing by itself (X): the panel comes
#            up without the pointer moving, takes typed keys, and a message box opened from
#            the editor shows above it, the compositor still running; a drag of the caption
#            moves the panel; a double-click folds; the pin is not offered.
# Usage: wayland_e2e.sh <wendaly binary> <lunartosolar.txt> <case>
set -euo pipefail
source "$(dirname "$0")/lib.sh"

case=$3
require_tools Xvfb xdotool weston weston-debug
compgen -G "/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so" >/dev/null ||
    { echo "SKIP: Qt's Wayland platform plugin is not installed (qt6-wayland)"; exit "$SKIP"; }
e2e_begin "$1" "$2"
# Exit statuses are checked here: in a sanitized build, what libdbus (the session bus that is
# not there), Qt's Wayland plugin (the compositor's globals it never destroys) and the GL
# driver it loads and unloads (reached through pthread_once) keep at exit is reported as
# leaks. Not ours.
printf '%s\n' 'leak:libdbus-1.so' 'leak:libwayland-client.so' 'leak:libQt6WaylandClient.so' \
    'leak:__pthread_once_slow' >"$work/lsan.supp"
export LSAN_OPTIONS="suppressions=$work/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# The driver's stack is only seen whole with the slow unwinder.
export ASAN_OPTIONS="fast_unwind_on_malloc=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
unset QT_QPA_PLATFORM
ini="$prog/wendal.ini"
socket=wendaly-e2e-wayland
weston_size=1280x800

# Starts weston on $socket: headless, or on our X server where it takes input from it.
# Weston's own keyboard pop-up, screen lock and idle blanking are left out.
start_weston() {
    local backend=$1
    cat >"$work/weston.ini" <<'INI'
[core]
idle-time=0
[shell]
locking=false
panel-position=none
[input-method]
path=
INI
    weston --backend="$backend" --socket="$socket" --config="$work/weston.ini" --debug \
        --width="${weston_size%x*}" --height="${weston_size#*x}" "${@:2}" >>"$work/weston.log" 2>&1 &
    weston_process=$!
    if ! wait_until 15 test -S "$XDG_RUNTIME_DIR/$socket"; then
        exited "$weston_process" &&
            { echo "SKIP: weston cannot run here: $(tail -n 3 "$work/weston.log" | tr '\n' ' ')"; exit "$SKIP"; }
        fail "weston did not open its socket"
    fi
    watch_process "$weston_process" weston "$work/weston.log"
    wait_until 10 scene_graph >/dev/null || fail "weston-debug cannot read weston's scene graph"
}

# Reads the scene graph into $work/scene.txt; false when weston did not give one.
scene_graph() {
    WAYLAND_DISPLAY=$socket timeout 5 weston-debug scene-graph >"$work/scene.txt" \
        2>>"$work/weston-debug.log" || true
    grep -q 'Output 0' "$work/scene.txt"
}

# The toplevel of process <pid> as weston shows it: "X,Y,WIDTHxHEIGHT", or nothing.
toplevel() {
    scene_graph || return 0
    awk -v pid="$1" '
        /role xdg_toplevel, PID / { mine = index($0, "PID " pid ",") > 0; next }
        mine && /position:/ {
            gsub(/[(),>-]/, " ")
            printf "%d,%d,%dx%d\n", $2, $3, $4 - $2, $5 - $3
            exit
        }' "$work/scene.txt"
}

toplevel_is() {
    [ "$(toplevel "$1")" = "$2" ]
}

has_toplevel() {
    [ -n "$(toplevel "$1")" ]
}

# Waits for the panel of <pid> to be the compositor's toplevel and checks it is <size>.
# Usage: expect_toplevel <pid> <size> [<when>]
expect_toplevel() {
    wait_until 15 has_toplevel "$1" ||
        fail "no toplevel for the panel${3:+ $3}: $(cat "$work/scene.txt" 2>/dev/null)"
    [ "$(toplevel "$1" | cut -d, -f3)" = "$2" ] ||
        fail "the panel${3:+ $3} is $(toplevel "$1"), not $2"
}

# Starts the program with the environment given as NAME=value words; sets $started.
start_with() {
    (cd "$prog" && exec env "$@" ./wendaly "${program_args[@]}") >>"$work/wendaly.log" 2>&1 &
    started=$!
}
program_args=()

# A Wayland session: the compositor's socket; X as the arguments (env's) say.
start_in_session() {
    start_with "$@" XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY="$socket"
}

expect_ini() {
    local line
    for line in "$@"; do
        grep -qxF "$line" "$ini" 2>/dev/null || fail "wendal.ini lacks $line: $(cat "$ini" 2>&1)"
    done
}

save_place() {
    printf '[wendal]\nleft=%s\ntop=%s\nwidth=%s\nheight=%s\n' "$@" >"$ini"
}

# Ends the program the way a session does, and waits for it.
end_program() {
    kill -TERM "$1"
    wait_until 15 exited "$1" || fail "the program did not end on SIGTERM"
    local status=0
    wait "$1" || status=$?
    [ "$status" -eq 0 ] || fail "the program ended with status $status"
}

# The panel stays shown for a while: it neither ends nor loses its window.
expect_keeps_running() {
    local pid=$1 size=$2 deadline=$((SECONDS + 3 * SLOWDOWN))
    while [ "$SECONDS" -lt "$deadline" ]; do
        exited "$pid" && fail "the program ended by itself"
        [ "$(toplevel "$pid" | cut -d, -f3)" = "$size" ] ||
            fail "the panel's toplevel went or changed: '$(toplevel "$pid")'"
        sleep 0.5
    done
}

# No X window of the process.
expect_no_x_window() {
    [ -z "$(xdotool search --pid "$1" 2>/dev/null)" ] || fail "process $1 has an X window"
}

case "$case" in
alone)
    start_weston headless-backend.so
    # First run: the first-run size, no X at all.
    start_in_session -u DISPLAY
    first=$started
    expect_toplevel "$first" 300x340
    expect_keeps_running "$first" 300x340
    end_program "$first"
    # Where it would have been placed: nothing better is known.
    expect_ini 'left=300' 'top=50' 'width=300' 'height=340'

    # A saved place and size: the size is taken, the place stays as saved.
    save_place 420 160 320 360
    start_in_session -u DISPLAY
    second=$started
    expect_toplevel "$second" 320x360 "at the second start (its saved size)"
    expect_keeps_running "$second" 320x360
    end_program "$second"
    expect_ini 'left=420' 'top=160' 'width=320' 'height=360'
    ;;
beside-x)
    start_weston headless-backend.so
    save_place 420 160 300 340
    start_in_session DISPLAY="$DISPLAY"
    pid=$started
    find_panel "$pid"
    [ "$(window_geometry)" = "420,160,300x340" ] ||
        fail "the panel is not at its saved place on X: $(window_geometry)"
    has_toplevel "$pid" && fail "the panel went to Wayland although X is there"
    # Placed by the program itself and dragged by the window manager where one runs, as on X.
    xdotool mousemove --window "$window" 60 10 mousedown 1
    xdotool mousemove_relative -- 25 20
    sleep 0.2
    xdotool mousemove_relative -- 25 20
    sleep 0.2
    xdotool mouseup 1
    wait_until 5 grep -qxF 'left=470' "$ini" || fail "the drag's end wrote no place: $(cat "$ini")"
    close_program "$pid"
    expect_ini 'left=470' 'top=200' 'width=300' 'height=340'
    ;;
asked)
    start_weston headless-backend.so
    for how in environment argument; do
        if [ "$how" = environment ]; then
            program_args=()
            start_in_session DISPLAY="$DISPLAY" QT_QPA_PLATFORM=wayland
        else
            program_args=(-platform wayland)
            start_in_session DISPLAY="$DISPLAY"
        fi
        pid=$started
        wait_until 15 has_toplevel "$pid" || fail "asked by $how for Wayland, the panel is not there"
        expect_no_x_window "$pid"
        end_program "$pid"
    done
    ;;
input)
    # Weston's output is a window at the top-left corner of our X server, so a pointer moved
    # there is the compositor's pointer at the same place. Weston takes the pointer's place
    # from its entering the window: the window is smaller than the screen, and the pointer
    # starts outside it.
    weston_size=1200x760
    xdotool mousemove 1279 799
    start_weston x11-backend.so --use-pixman --output-count=1
    # Saved low on the screen: an editor opened there is grown upwards, which must not pass
    # for a new position.
    save_place 420 600 320 360
    start_in_session -u DISPLAY
    pid=$started
    expect_toplevel "$pid" 320x360 "(its saved size)"

    # "X,Y WIDTH HEIGHT" of the panel as the compositor has it.
    read_toplevel() {
        IFS=', x' read -r px py pw ph <<<"$(toplevel "$pid")"
    }
    # Drags the caption at 60,10 of the panel to put its corner at <x> <y>, in steps.
    drag_caption_to() {
        read_toplevel
        # In, then a step: the press must come to a surface that has the pointer.
        xdotool mousemove $((px + 59)) $((py + 10))
        sleep 0.3
        xdotool mousemove $((px + 60)) $((py + 10))
        sleep 0.3
        xdotool mousedown 1
        xdotool mousemove_relative -- $((($1 - px) / 2)) $((($2 - py) / 2))
        sleep 0.1
        xdotool mousemove $(($1 + 60)) $(($2 + 10))
        sleep 0.3
        xdotool mouseup 1
    }
    # Drags the grip, one pixel in from the bottom-right corner, by <dx> <dy> in two steps.
    drag_grip_by() {
        read_toplevel
        xdotool mousemove $((px + pw - 3)) $((py + ph - 2))
        sleep 0.3
        xdotool mousemove $((px + pw - 2)) $((py + ph - 2))
        sleep 0.3
        xdotool mousedown 1
        xdotool mousemove_relative -- $(($1 / 2)) $(($2 / 2))
        sleep 0.1
        xdotool mousemove_relative -- $(($1 / 2)) $(($2 / 2))
        sleep 0.3
        xdotool mouseup 1
    }
    at() {
        [ "$(toplevel "$pid" | cut -d, -f1,2)" = "$1" ]
    }
    # A click on a caption button, <offset> pixels left of the panel's right edge.
    click_caption() {
        read_toplevel
        xdotool mousemove $((px + pw - $1)) $((py + 11)) click 1
    }
    grown() {
        read_toplevel
        [ "$ph" -ge 365 ]
    }
    drag_caption_to 200 120
    wait_until 5 at 200,120 || fail "the compositor did not move the panel by its caption: $(toplevel "$pid")"
    drag_caption_to 260 150
    wait_until 5 at 260,150 || fail "a second drag did not move the panel: $(toplevel "$pid")"

    # An anniversary typed into the editor ("N"), which grows the panel for its form.
    click_caption 115
    wait_until 5 grown || fail "the panel did not grow for the editor: $(toplevel "$pid")"
    fill_record_form "wayland"
    wait_until 10 grep -q 'title="wayland"' "$prog/wendal.xml" 2>/dev/null ||
        fail "the anniversary typed on Wayland was not saved"
    wait_until 5 toplevel_is "$pid" 260,150,320x360 ||
        fail "the panel did not return to its size after the editor: $(toplevel "$pid")"

    # Resized from the grip while the editor is open: that size is the panel's own then,
    # and it is saved once it settles; the position stays the saved one.
    click_caption 115
    wait_until 5 grown || fail "the panel did not grow for the editor again"
    read_toplevel
    size="$((pw + 60))x$((ph + 40))"
    drag_grip_by 60 40
    wait_until 5 toplevel_is "$pid" "260,150,$size" ||
        fail "the compositor did not resize the panel from its grip to $size: $(toplevel "$pid")"
    click_caption 15 # closes the editor
    sleep 0.5
    toplevel_is "$pid" "260,150,$size" || fail "closing the editor undid the user's size: $(toplevel "$pid")"
    wait_until 10 grep -qxF "width=${size%x*}" "$ini" || fail "the resize was not saved: $(cat "$ini")"
    expect_ini 'left=420' 'top=600' "height=${size#*x}"

    # Fold and unfold by a double-click on the caption.
    xdotool mousemove 320 160 click --repeat 2 --delay 80 1
    wait_until 5 toplevel_is "$pid" 260,150,200x22 || fail "the panel did not fold: $(toplevel "$pid")"
    wait_until 5 grep -qxF 'IsMini=1' "$ini" || fail "the fold was not saved"
    xdotool mousemove 320 160 click --repeat 2 --delay 80 1
    wait_until 5 toplevel_is "$pid" "260,150,$size" || fail "the panel did not unfold: $(toplevel "$pid")"

    # The pin is not offered: a click leaves IsTop as it was saved.
    click_caption 40
    sleep 0.5
    exited "$pid" && fail "the program ended after a click on the pin"
    expect_ini 'IsTop=1'

    # "X" ends the program; the saved place is still the one it had.
    click_caption 15
    wait_until 15 exited "$pid" || fail "the program did not end after X"
    expect_ini 'left=420' 'top=600' "width=${size%x*}" "height=${size#*x}" 'IsMini=0'
    ;;
xwayland)
    compgen -G "/usr/lib/*/libweston-*/xwayland.so" >/dev/null ||
        { echo "SKIP: weston's XWayland module is not installed"; exit "$SKIP"; }
    require_tools Xwayland
    weston_size=1200x760
    xdotool mousemove 1279 799
    start_weston x11-backend.so --use-pixman --output-count=1 --xwayland
    xwayland_display=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log" | tail -n1)
    [ -n "$xwayland_display" ] || fail "weston named no display for its XWayland"
    start_in_session DISPLAY="$xwayland_display"
    pid=$started
    # The program's X windows "X,Y,WIDTHxHEIGHT" as weston shows them, the front one first
    # (an X window's view holds a margin around it; its opaque part is the window and its
    # one-pixel border).
    x_views() {
        scene_graph || return 0
        awk '
            /top-level window .Wendaly./ { mine = 1; next }
            mine && /opaque:/ {
                gsub(/[(),>:-]/, " ")
                printf "%d,%d,%dx%d\n", $2 + 1, $3 + 1, $4 - $2 - 2, $5 - $3 - 2
                mine = 0
            }' "$work/scene.txt"
    }
    has_x_views() {
        [ "$(x_views | wc -l)" -ge "${1:-1}" ]
    }
    # Nothing of ours touches the pointer until the panel is there.
    wait_until 15 has_x_views || fail "the panel did not come up on XWayland: $(cat "$work/scene.txt")"
    has_toplevel "$pid" && fail "the panel went to native Wayland although XWayland is there"
    IFS=', x' read -r px py pw ph <<<"$(x_views | head -n1)"
    [ "${pw}x$ph" = 300x340 ] || fail "the panel came up as $(x_views | head -n1)"
    # In, then a step, then the click on "N": the compositor's pointer must enter the panel.
    click_at() {
        xdotool mousemove $(($1 - 1)) "$2"
        sleep 0.3
        xdotool mousemove "$1" "$2" click 1
    }
    click_at $((px + NEW_X)) $((py + 11))
    wait_until 5 eval '[ "$(x_views | head -n1 | cut -d, -f3)" != 300x340 ]' ||
        fail "the editor did not open: $(x_views)"
    fill_record_form "xwayland"
    wait_until 10 grep -q 'title="xwayland"' "$prog/wendal.xml" 2>/dev/null ||
        fail "the keys typed into the editor on XWayland did not arrive"

    # "추가" on an empty form: the program's message box, in front of the panel.
    click_at $((px + NEW_X)) $((py + 11))
    sleep 1
    click_at $((px + 55)) $((py + 342))
    wait_until 5 has_x_views 2 || fail "no message box came up: $(x_views)"
    sleep 1
    exited "$weston_process" && fail "weston ended when the message box opened"
    box_view=$(x_views | head -n1)
    [ "$(cut -d, -f3 <<<"$box_view")" != "$(x_views | tail -n1 | cut -d, -f3)" ] ||
        fail "the message box is not in front of the panel: $(x_views)"
    xdotool key Return
    wait_until 5 eval '! has_x_views 2' || fail "the message box did not close with Enter"
    exited "$weston_process" && fail "weston ended"
    IFS=', x' read -r _ _ gw _ <<<"$(x_views | head -n1)"
    click_at $((px + gw - 15)) $((py + 11)) # closes the editor, grown for its form
    wait_until 5 eval '[ "$(x_views | head -n1)" = "$px,$py,300x340" ]' || fail "the editor did not close: $(x_views)"

    # A drag of the caption moves the panel (weston does the moving when asked), on weston's
    # screen as on XWayland's.
    x_place() {
        DISPLAY=$xwayland_display xdotool search --onlyvisible --class Wendaly getwindowgeometry --shell 2>/dev/null |
            awk -F= '$1 == "X" { x = $2 } $1 == "Y" { print x "," $2; exit }'
    }
    IFS=, read -r xx xy <<<"$(x_place)"
    # One drag, the first: weston placed the panel where it liked, so the panel knows from the
    # start that weston does its moving.
    IFS=', x' read -r px py pw ph <<<"$(x_views | head -n1)"
    xdotool mousemove $((px + 59)) $((py + 10))
    sleep 0.3
    xdotool mousemove $((px + 60)) $((py + 10)) mousedown 1
    for step in 1 2 3 4 5 6 7 8 9 10; do
        sleep 0.1
        xdotool mousemove_relative -- 5 3
    done
    sleep 0.3
    xdotool mouseup 1
    xdotool mousemove_relative -- 1 1 # the pointer back with the panel, no button held
    wait_until 5 eval '[ "$(x_views | head -n1 | cut -d, -f1,2)" != "$px,$py" ]' ||
        fail "a drag of the caption did not move the panel on weston's XWayland: $(x_views)"
    IFS=', x' read -r dx dy _ <<<"$(x_views | head -n1)"
    IFS=, read -r nx ny <<<"$(x_place)"
    [ $((nx - xx)),$((ny - xy)) = $((dx - px)),$((dy - py)) ] ||
        fail "XWayland has the panel at $nx,$ny (was $xx,$xy), weston at $dx,$dy (was $px,$py)"
    # The place saved is where the panel really is: its client area's, which weston's view
    # shows (xdotool counts the frame weston's X window manager puts around it).
    wait_until 5 eval 'grep -qxF "left=$dx" "$ini" 2>/dev/null && grep -qxF "top=$dy" "$ini"' ||
        fail "the drag to $dx,$dy was not saved: $(tr '\n' ' ' <"$ini" 2>&1)"
    # Weston keeps no X window on top: the pin is not offered (a click leaves IsTop as saved).
    click_at $((dx + 260)) $((dy + 11))
    sleep 0.5
    # A double-click on the caption folds the panel.
    xdotool mousemove $((dx + 40)) $((dy + 10)) click --repeat 2 --delay 80 1
    wait_until 5 eval '[ "$(x_views | head -n1 | cut -d, -f3)" = 200x22 ]' ||
        fail "a double-click did not fold the panel on weston's XWayland: $(x_views)"
    xdotool mousemove $((dx + 40)) $((dy + 10)) click --repeat 2 --delay 80 1
    wait_until 5 eval '[ "$(x_views | head -n1 | cut -d, -f3)" = 300x340 ]' || fail "the panel did not unfold"
    end_program "$pid"
    expect_ini 'IsTop=1' 'IsMini=0' "left=$dx" "top=$dy"
    # Started at the saved place and closed again, ten times: the place does not drift (Qt's
    # idea of it on weston's XWayland is off by weston's frame; the window system's is not).
    for round in 1 2 3 4 5 6 7 8 9 10; do
        start_in_session DISPLAY="$xwayland_display"
        wait_until 15 has_x_views || fail "start $round: no panel"
        [ "$(x_views | head -n1)" = "$dx,$dy,300x340" ] ||
            fail "start $round: the panel came up at $(x_views | head -n1), not at $dx,$dy"
        sleep 0.5
        end_program "$started"
        expect_ini "left=$dx" "top=$dy"
    done
    ;;
sway | sway-floating | sway-xwayland)
    require_tools sway swaymsg jq
    # Sway will not run as root: it and the program run as nobody then, in folders it owns.
    as_user=()
    if [ "$(id -u)" -eq 0 ]; then
        require_tools setpriv
        getent passwd nobody >/dev/null || { echo "SKIP: no unprivileged user to run sway as"; exit "$SKIP"; }
        as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
        chown -R nobody "$work"
        chmod 755 "$work"
    fi
    if [ "$case" = sway ]; then
        echo 'xwayland disable' >"$work/sway.config"
    elif [ "$case" = sway-floating ]; then
        printf '%s\n' 'xwayland disable' 'for_window [app_id="wendaly"] floating enable, sticky enable' \
            'floating_minimum_size 75 x 22' >"$work/sway.config"
    else
        require_tools Xwayland
        # What the README tells users who want the panel floating.
        printf '%s\n' 'xwayland enable' 'for_window [class="Wendaly"] floating enable, sticky enable' \
            'floating_minimum_size 75 x 22' \
            >"$work/sway.config"
    fi
    # Headless, or for the drag a window on our X server, whose pointer is then sway's (a
    # headless sway has no pointer to press with). Its output starts at the top-left corner.
    backend=headless
    if [ "$case" != sway ]; then
        backend=x11
        xdotool mousemove 1279 799
    fi
    WLR_BACKENDS=$backend WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        "${as_user[@]}" sway -c "$work/sway.config" >>"$work/sway.log" 2>&1 &
    sway_process=$!
    sway_socket() {
        SWAYSOCK=$(compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock" | head -n1) && [ -n "$SWAYSOCK" ] &&
            compgen -G "$XDG_RUNTIME_DIR/wayland-*" >/dev/null
    }
    if ! wait_until 15 sway_socket; then
        exited "$sway_process" &&
            { echo "SKIP: sway cannot run here: $(tail -n 3 "$work/sway.log" | tr '\n' ' ')"; exit "$SKIP"; }
        fail "sway did not open its sockets"
    fi
    watch_process "$sway_process" sway "$work/sway.log"
    export SWAYSOCK
    wayland_socket=$(basename "$(compgen -G "$XDG_RUNTIME_DIR/wayland-*" | grep -v lock | head -n1)")
    swaymsg_() { "${as_user[@]}" env SWAYSOCK="$SWAYSOCK" swaymsg "$@"; }
    # "X,Y,WIDTHxHEIGHT" of the process's window in sway's layout, or nothing.
    sway_window() {
        swaymsg_ -t get_tree 2>/dev/null | jq -r --argjson pid "$1" '
            .. | objects | select(.pid? == $pid) | .rect
            | "\(.x),\(.y),\(.width)x\(.height)"' | head -n1
    }
    has_sway_window() { [ -n "$(sway_window "$1")" ]; }
    sway_start() {
        (cd "$prog" && exec "${as_user[@]}" env "$@" XDG_SESSION_TYPE=wayland \
            WAYLAND_DISPLAY="$wayland_socket" ./wendaly) >>"$work/wendaly.log" 2>&1 &
        started=$!
    }
    save_place 100 100 320 360
    chown nobody "$ini" 2>/dev/null || true
    if [ "$case" = sway ]; then
        sway_start -u DISPLAY
        pid=$started
        wait_until 15 has_sway_window "$pid" || fail "the panel did not come up under sway"
        IFS=', x' read -r sx sy sw sh <<<"$(sway_window "$pid")"
        [ "$sw" -gt 320 ] || fail "sway did not tile the panel: $(sway_window "$pid")"
        # Past the time a window manager's change of size is saved in.
        sleep $((2 * SLOWDOWN))
        expect_ini 'width=320' 'height=360'
        end_program "$pid"
        expect_ini 'left=100' 'top=100' 'width=320' 'height=360'
    elif [ "$case" = sway-floating ]; then
        sway_start -u DISPLAY
        pid=$started
        floating() { swaymsg_ -t get_tree | jq -e --argjson pid "$pid" '.. | objects | select(.pid? == $pid) | select(.type == "floating_con")' >/dev/null; }
        wait_until 15 floating || fail "the panel does not float under sway: $(swaymsg_ -t get_tree)"
        sleep 1
        IFS=', x' read -r sx sy sw sh <<<"$(sway_window "$pid")"
        # A tap on the caption (press and release 40 ms apart): no move is left running, so
        # the panel stays where it is while the pointer goes on with no button held.
        xdotool mousemove $((sx + 59)) $((sy + 10))
        sleep 0.3
        xdotool mousemove $((sx + 60)) $((sy + 10))
        sleep 0.3
        xdotool mousedown 1
        sleep 0.04
        xdotool mouseup 1
        for step in 1 2 3 4; do
            sleep 0.1
            xdotool mousemove_relative -- 20 15
        done
        sleep 0.5
        [ "$(sway_window "$pid")" = "$sx,$sy,${sw}x$sh" ] ||
            fail "after a tap the panel followed the pointer: $(sway_window "$pid"), was $sx,$sy"
        # A fast double-click on the caption folds it.
        xdotool mousemove $((sx + 80)) $((sy + 10))
        sleep 0.3
        xdotool mousemove $((sx + 81)) $((sy + 10)) click --repeat 2 --delay 60 1
        wait_until 5 eval '[ "$(sway_window "$pid" | cut -d, -f3)" = 200x22 ]' ||
            fail "a double-click did not fold the panel: $(sway_window "$pid")"
        wait_until 5 grep -qxF 'IsMini=1' "$ini" || fail "the fold was not saved"
        # The focus goes to another window: the strip stays a strip.
        "${as_user[@]}" env WAYLAND_DISPLAY="$wayland_socket" weston-flower >>"$work/other.log" 2>&1 &
        other=$!
        other_focused() {
            swaymsg_ -t get_tree | jq -e --argjson pid "$other" '.. | objects | select(.pid? == $pid) | select(.focused)' >/dev/null
        }
        wait_until 10 other_focused || fail "the other window did not take the focus"
        sleep 1
        [ "$(sway_window "$pid" | cut -d, -f3)" = 200x22 ] ||
            fail "the strip did not stay a strip when the focus moved: $(sway_window "$pid")"
        kill "$other"
        end_program "$pid"
        expect_ini 'IsMini=1'
    else
        # Started as sway starts a program: with its X display and its socket.
        swaymsg_ exec "echo \$DISPLAY >$work/sway-display" >/dev/null
        wait_until 10 test -s "$work/sway-display" || fail "sway told no X display"
        sway_start DISPLAY="$(cat "$work/sway-display")" SWAYSOCK="$SWAYSOCK"
        pid=$started
        floating() { swaymsg_ -t get_tree | jq -e --argjson pid "$pid" '.. | objects | select(.pid? == $pid) | select(.type == "floating_con")' >/dev/null; }
        wait_until 15 floating || fail "the panel is not floating on sway's XWayland: $(swaymsg_ -t get_tree)"
        IFS=', x' read -r sx sy sw sh <<<"$(sway_window "$pid")"
        sleep $((2 * SLOWDOWN))
        # Sway put the panel where it wanted: the saved place stays until the user moves it.
        [ "$sx,$sy" = 100,100 ] || expect_ini 'left=100' 'top=100'
        # In, then a step, so that the press comes to a window that has the pointer.
        xdotool mousemove $((sx + 59)) $((sy + 10))
        sleep 0.3
        xdotool mousemove $((sx + 60)) $((sy + 10))
        sleep 0.3
        xdotool mousedown 1
        for step in 1 2 3 4; do
            sleep 0.1
            xdotool mousemove_relative -- 20 15
        done
        sleep 0.3
        xdotool mouseup 1
        # Sway takes the drag over after its first step (a double-click stays the program's)
        # and moves the panel with the rest of it.
        moved_by_sway() {
            IFS=', x' read -r mx my _ <<<"$(sway_window "$pid")"
            [ "$mx" -ge $((sx + 60)) ] && [ "$my" -ge $((sy + 45)) ]
        }
        wait_until 5 moved_by_sway || fail "the drag did not move the panel from $sx,$sy: $(sway_window "$pid")"
        wait_until 10 grep -qxF "left=$mx" "$ini" ||
            fail "the place sway reports ($(sway_window "$pid")) was not saved: $(cat "$ini")"
        expect_ini "top=$my"
        # Folded by a double-click on the caption: a strip of its own height, which the
        # README's rule lets sway keep (sway's own minimum is 50 pixels high).
        xdotool mousemove $((mx + 80)) $((my + 10)) click --repeat 2 --delay 80 1
        wait_until 5 grep -qxF 'IsMini=1' "$ini" || fail "the panel did not fold on sway's XWayland"
        wait_until 5 eval '[ "$(sway_window "$pid" | cut -d, -f3)" = 200x22 ]' ||
            fail "the folded panel is $(sway_window "$pid") on sway's XWayland"
        # Sway centres a window that changed its size: the panel is put back where it was,
        # folded, unfolded, grown for the editor and back, and that place is the one saved.
        sway_at() {
            [ "$(sway_window "$pid")" = "$mx,$my,$1" ]
        }
        wait_until 5 sway_at 200x22 || fail "the fold moved the panel from $mx,$my: $(sway_window "$pid")"
        expect_ini "left=$mx" "top=$my" 'IsMini=1' 'width=200' 'height=22'
        xdotool mousemove $((mx + 40)) $((my + 10)) click --repeat 2 --delay 80 1
        wait_until 5 sway_at 320x360 || fail "the unfold moved the panel from $mx,$my: $(sway_window "$pid")"
        xdotool mousemove $((mx + 320 - 115)) $((my + 11)) click 1
        wait_until 5 eval '[ "$(sway_window "$pid" | cut -d, -f1,2)" = "$mx,$my" ] && ! sway_at 320x360' ||
            fail "the editor did not open where the panel was: $(sway_window "$pid")"
        sleep 1
        [ "$(sway_window "$pid" | cut -d, -f1,2)" = "$mx,$my" ] || fail "the editor moved the panel: $(sway_window "$pid")"
        IFS=', x' read -r _ _ gw _ <<<"$(sway_window "$pid")"
        xdotool mousemove $((mx + gw - 15)) $((my + 11)) click 1
        wait_until 5 sway_at 320x360 || fail "closing the editor moved the panel from $mx,$my: $(sway_window "$pid")"
        wait_until 5 grep -qxF 'IsMini=0' "$ini" || fail "the unfold was not saved"
        expect_ini "left=$mx" "top=$my" 'width=320' 'height=360'
        # Tiled by the user: that size is sway's, not the panel's own.
        swaymsg_ "[pid=$pid] floating disable" >/dev/null
        wait_until 5 eval '! floating' || fail "sway did not tile the panel"
        sleep $((2 * SLOWDOWN))
        end_program "$pid"
        expect_ini 'width=320' 'height=360' 'IsMini=0'
    fi
    ;;
*)
    fail "unknown case '$case'"
    ;;
esac
echo "wayland $case: ok"
