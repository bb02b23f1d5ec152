# Shared by the e2e scripts: a temporary world (program folder, HOME and XDG folders), an X
# server of its own, and the steps a user takes, driven with xdotool. Source it, then call
# e2e_begin. Every wait is bounded; a failure prints the program's log and ends the script.

SKIP=77
# Sanitized builds run several times slower: every bound on a wait is stretched by this.
SLOWDOWN=${WENDALY_E2E_SLOWDOWN:-1}

# Exits with the skip code when a tool is missing.
require_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit "$SKIP"; }
    done
}

# Runs the calling script again in a mount namespace of its own, so that the mounts it makes
# vanish with it however it ends. Call before anything else, with the script's arguments.
enter_mount_namespace() {
    [ -n "${WENDALY_E2E_NAMESPACE:-}" ] && return 0
    export WENDALY_E2E_NAMESPACE=1
    if [ "$(id -u)" -eq 0 ] && unshare -m --propagation private true 2>/dev/null; then
        exec unshare -m --propagation private bash "$0" "$@"
    fi
    if unshare -Urm --propagation private true 2>/dev/null; then
        exec unshare -Urm --propagation private bash "$0" "$@"
    fi
    echo "SKIP: no mount namespace can be made here (unshare -m and unshare -Urm both fail)"
    exit "$SKIP"
}

mounts=()
# Ends what the script started and is still its child (a child's id cannot be reused until it
# is waited for), undoes its mounts and removes its folders.
cleanup() {
    local pid i
    for pid in $(jobs -p); do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
        umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}" 2>/dev/null || true
    done
    rm -rf "$work"
}

fail() {
    local log
    echo "FAIL: $*" >&2
    if [ -n "${x_server:-}" ] && exited "$x_server"; then
        echo "(the X server on $DISPLAY has ended)" >&2
    fi
    for log in "$work"/*.log; do
        [ -s "$log" ] && { echo "--- $log" >&2; tail -n 50 "$log" >&2; }
    done
    exit 1
}

# The servers a test stands on (the X server, a window manager, a compositor): while one of
# them has ended, nothing waited for can come, so every wait fails at once with its log.
watched_pids=()
watched_names=()
watched_logs=()
# Usage: watch_process <pid> <name> <log file>
watch_process() {
    watched_pids+=("$1")
    watched_names+=("$2")
    watched_logs+=("$3")
}

# For a test that ends a server itself. Usage: unwatch_process <pid>
unwatch_process() {
    local i
    for i in "${!watched_pids[@]}"; do
        [ "${watched_pids[i]}" = "$1" ] && unset 'watched_pids[i]' 'watched_names[i]' 'watched_logs[i]'
    done
    return 0
}

# Fails when a watched server has ended, naming it and showing the end of its log.
check_watched() {
    local i
    for i in "${!watched_pids[@]}"; do
        if exited "${watched_pids[i]}"; then
            echo "(${watched_names[i]} has ended; the last lines of ${watched_logs[i]}:)" >&2
            tail -n 20 "${watched_logs[i]}" >&2 2>/dev/null || true
            fail "${watched_names[i]} ended while the test waited for: $*"
        fi
    done
}

# Runs the command until it succeeds or the seconds (times SLOWDOWN) run out; fails at once
# when a watched server has ended meanwhile.
wait_until() {
    local seconds=$1
    shift
    local deadline=$((SECONDS + seconds * SLOWDOWN))
    until "$@"; do
        check_watched "$@"
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# Starts an X server of our own and points $DISPLAY at it. Other X servers on this machine
# come and go: a display number is taken at random, away from the low ones they take first,
# and used only once our server holds it and a client has reached it.
start_x_server() {
    local attempt display server deadline
    for attempt in 1 2 3 4 5 6 7 8 9 10; do
        display=$((100 + RANDOM % 900))
        # Without -noreset the server resets whenever its last client leaves, and refuses
        # the program connecting in that moment (our xdotool calls come and go all the time).
        Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp -noreset 2>>"$work/xvfb.log" &
        server=$!
        deadline=$((SECONDS + 10))
        while ! exited "$server" && [ "$SECONDS" -lt "$deadline" ]; do
            # The server's lock names the server that holds the display: ours, not another.
            if [ "$(tr -d ' \n' 2>/dev/null <"/tmp/.X$display-lock")" = "$server" ] &&
                DISPLAY=":$display" xdotool getdisplaygeometry >/dev/null 2>&1; then
                export DISPLAY=":$display"
                x_server=$server
                watch_process "$server" "the X server on :$display" "$work/xvfb.log"
                return 0
            fi
            sleep 0.05
        done
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    done
    fail "no X server could be started"
}

# Makes the temporary world and starts the X server; sets $work, $prog (the program folder,
# holding the program and its table) and $DISPLAY.
# Usage: e2e_begin <wendaly binary> <lunartosolar.txt>
e2e_begin() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/wendaly-e2e.XXXXXX")
    trap cleanup EXIT

    start_x_server

    mkdir -p "$work/prog" "$work/home" "$work/config" "$work/data" "$work/cache" "$work/state" \
        "$work/tmp"
    mkdir -m 700 "$work/run"
    cp "$1" "$work/prog/wendaly"
    cp "$2" "$work/prog/lunartosolar.txt"
    export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
    export XDG_CACHE_HOME="$work/cache" XDG_STATE_HOME="$work/state" XDG_RUNTIME_DIR="$work/run"
    export TMPDIR="$work/tmp"
    export QT_QPA_PLATFORM=xcb
    # The texts the tests look for are the Korean ones: the system's language stays out.
    export LANG=C.UTF-8
    unset SESSION_MANAGER LANGUAGE LC_ALL LC_MESSAGES
    prog="$work/prog"
    # Where the program keeps its data when its own folder will not do.
    user_data="$XDG_DATA_HOME/Wendaly"
    start_window_manager
}

# With WENDALY_E2E_WM=openbox (or fluxbox, xfwm4) the test runs under that window manager on
# its X server (a real manager reparents, places and stacks windows); without it, under none.
start_window_manager() {
    wm=${WENDALY_E2E_WM:-}
    [ -n "$wm" ] || return 0
    case "$wm" in
    openbox)
        require_tools openbox xprop
        openbox --sm-disable >>"$work/wm.log" 2>&1 &
        ;;
    fluxbox)
        require_tools fluxbox xprop
        fluxbox >>"$work/wm.log" 2>&1 &
        ;;
    xfwm4)
        # Its settings come over D-Bus (xfconf): a session bus of its own, a job of this
        # script like the manager, so that the cleanup ends both.
        require_tools xfwm4 dbus-daemon xprop
        dbus-daemon --session --nofork --print-address=1 >"$work/wm-bus" 2>>"$work/wm.log" &
        wait_until 10 test -s "$work/wm-bus" || fail "no session bus for $wm"
        DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/wm-bus") \
            xfwm4 --compositor=off --sm-client-disable >>"$work/wm.log" 2>&1 &
        ;;
    *) fail "unknown window manager '$wm'" ;;
    esac
    wm_process=$!
    watch_process "$wm_process" "$wm" "$work/wm.log"
    wait_until 15 window_manager_running || fail "$wm did not come up"
}

# A manager announces itself with a check window on the root (EWMH).
window_manager_running() {
    exited "$wm_process" && fail "$wm ended: $(tail -n 5 "$work/wm.log")"
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id # 0x'
}

# The client windows, the front one first: the manager's stacking list when one runs (its
# frames are what the root holds then), else the root's own children.
client_stacking() {
    if [ -n "${wm:-}" ]; then
        xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | grep -o '0x[0-9a-f]*' | tac
    else
        xwininfo -root -children | awk '$1 ~ /^0x/ { print $1 }'
    fi
}

# Panel geometry as the X server has it: "X,Y,WIDTHxHEIGHT" of the client area on the root.
window_geometry() {
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "${1:-$window}")"
    echo "$X,$Y,${WIDTH}x$HEIGHT"
}

# Starts the program from its folder ($prog unless given); sets $started to its process id.
start_program() {
    local dir=${1:-$prog}
    (cd "$dir" && exec ./wendaly) >>"$work/wendaly.log" 2>&1 &
    started=$!
}

visible_window() {
    window=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -n1) && [ -n "$window" ]
}

panel_shown_or_ended() {
    visible_window "$1" || { exited "$1" && window=; }
}

# Where the program keeps its lock (.lock) or raise file (.raise) for data folder <dir>: the
# runtime folder, named after the folder's path, never in the data folder (it may be synced).
# Usage: machine_file <dir> <suffix>
machine_file() {
    local hash
    hash=$(printf '%s' "$(cd "$1" && pwd -P)" | sha256sum | cut -c1-16)
    echo "$XDG_RUNTIME_DIR/wendaly-$hash$2"
}

# Sets $window to the program's panel. Usage: find_panel <process> [<seconds>]
# (The default is generous: a panel mapped by a window manager on a machine busy with the
# rest of the suite was seen to take over 15 s.)
find_panel() {
    wait_until "${2:-30}" panel_shown_or_ended "$1" || fail "no visible panel for process $1"
    [ -n "$window" ] || fail "process $1 ended without showing a panel"
}

# The shown windows of a process other than its panel $window (message boxes), one a line.
other_windows() {
    xdotool search --onlyvisible --pid "$1" 2>/dev/null | grep -vx "$window" || true
}

has_other_window() {
    [ -n "$(other_windows "$1")" ]
}

# A failed save of process <pid> is shown in the program's own message box, and the program
# goes on running. Sets $box to that message box.
expect_save_failure_shown() {
    wait_until 10 has_other_window "$1" || fail "no message told that the save failed"
    box=$(other_windows "$1" | head -n1)
    [ "$(xdotool getwindowname "$box")" = Wendaly ] ||
        fail "the window that came up is '$(xdotool getwindowname "$box")', not the program's message"
    exited "$1" && fail "the program ended after a failed save"
    return 0
}

exited() {
    ! kill -0 "$1" 2>/dev/null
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

# White pixels in the first row (or in the part of it given as a crop geometry): a record's
# year and headline are white; the hint of an empty list is yellow only.
first_row_white_pixels() {
    import -window "$window" "$work/shot.png"
    convert "$work/shot.png" -crop "${1:-260x38+12+26}" +repage txt:- | grep -ci '#FFFFFF'
}

# The first row shows an anniversary: its white year at the left, where the white
# "불러오는 중…" of a plan still being read, in the middle of the row, never reaches.
first_row_shows_record() {
    [ "$(first_row_white_pixels 60x38+12+26)" -gt 20 ]
}

# An empty list: the first slot shows only the yellow "(클릭시 신규 추가)" hint.
first_row_shows_hint() {
    [ "$(first_row_white_pixels)" -eq 0 ] && [ "$(first_row_colours)" -gt 1 ]
}

# The list shows what the plan holds (a record in the first row, or the hint of an empty
# list), not the "불러오는 중…" of a plan still being read, while which a new record waits.
list_is_loaded() {
    first_row_shows_record || first_row_shows_hint
}

# Panel-relative centres of the caption buttons of a 300-pixel-wide panel.
click_button() {
    xdotool mousemove --window "$window" "$1" 11 click 1
}
CLOSE_X=285
NEW_X=185
EDITOR_COLOUR="#FCE384"
LIST_COLOUR="#4C96C5"

# Types text as keystrokes. A character the keyboard map lacks is typed by binding it to a
# spare key for the moment; a program slow to fetch the changed map (a busy machine) would
# miss it, so those characters go more slowly.
type_text() {
    if [[ $1 == *[![:ascii:]]* ]]; then
        xdotool type --delay 250 "$1"
    else
        xdotool type --delay 40 "$1"
    fi
}

# Opens the editor with the caption's "N" and types a new solar anniversary as a user would,
# up to the last Enter, which confirms it (and saves).
# Usage: type_record <title> [<category> [<last key>]]
# With a last key of "-" the form is filled but not confirmed.
type_record() {
    wait_until $((30 * SLOWDOWN)) list_is_loaded || fail "the list did not show the plan"
    click_button "$NEW_X"
    wait_until 5 pixel_is 15 100 "$EDITOR_COLOUR" || fail "the editor did not open"
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    fill_record_form "$@"
}

# Types a record (born 1960-05-08) into the editor that has the keyboard, field by field.
# Usage: fill_record_form <title> [<category> [<last key>]], as type_record.
fill_record_form() {
    type_text "$1"
    xdotool key Return
    type_text "1960"
    type_text "5"
    xdotool key Return
    type_text "8"
    # On through 양력, 음력 and 반복 to the category box.
    xdotool key Return Return Return Return
    type_text "${2:-family}"
    [ "${3:-Return}" = - ] || xdotool key "${3:-Return}"
}

# The editor has closed and the list shows again.
wait_editor_closed() {
    xdotool mousemove 20 20
    wait_until "${1:-10}" pixel_is 15 100 "$LIST_COLOUR" || fail "the editor did not close"
}

# Ends the program with the caption's "X".
close_program() {
    click_button "$CLOSE_X"
    wait_until 20 exited "$1" || fail "the program did not end after X"
}

# Writes a plan file of <count> records titled <prefix>0, <prefix>1, ... all on one repeating
# date, so that the program keeps them in file order. Usage: write_plan <file> <count> [<prefix>]
write_plan() {
    {
        plan_head
        plan_items "$2" "${3:-r}"
        plan_tail
    } >"$1"
}

plan_head() {
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<WENDALY>\n    <DDAY/>\n    <anniversary>\n'
}

# <count> item elements titled <prefix>0 ... Usage: plan_items <count> <prefix>
plan_items() {
    awk -v n="$1" -v p="$2" 'BEGIN {
        for (i = 0; i < n; i++)
            printf "        <item title=\"%s%d\" year=\"2000\" month=\"1\" day=\"1\" type=\"t\" LUNAR=\"0\" repeat=\"1\" alarm=\"0\" alarmdate=\"0\" alarmtime=\"0\"/>\n", p, i
    }'
}

plan_tail() {
    printf '    </anniversary>\n</WENDALY>\n'
}

# "<status> <records>" of a plan file, as the program's reader sees it.
plan_summary() {
    "$plan_check" "$1"
}

# The titles of a plan file's records, sorted.
plan_titles() {
    "$plan_check" "$1" --titles | tail -n +2 | LC_ALL=C sort
}

# Closes every non-blocking message box of process <pid> and waits until they are gone (the
# window is destroyed: a box the program waits on is answered with Return instead).
close_messages() {
    local box
    for box in $(other_windows "$1"); do xdotool windowclose "$box" 2>/dev/null || true; done
    wait_until 10 eval "! has_other_window $1" || fail "a message did not close"
}
