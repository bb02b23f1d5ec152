#!/usr/bin/env bash
# The program's reminders against a real notification daemon (dunst) on a private session
# bus, the program run from its folder with its wall clock faked (libfaketime), the Notify
# calls read off the bus by dbus-monitor: a one-off alarm rings on time and not before, a
# restart rings nothing again, a yearly alarm rings a year later, a missed one rings once at
# the next start, a milestone rings before its day naming it, a lunar date in a leap month
# says 윤 only in a year that has that month, and a click on the notification opens the
# record in the panel; without a notification service, the program's own message window.
# Usage: reminders_e2e.sh <wendaly binary> <lunartosolar.txt>
set -euo pipefail
source "$(dirname "$0")/lib.sh"

require_tools dbus-run-session dbus-monitor dbus-send dunst dunstctl Xvfb xdotool import
# A bus of our own, gone with the script.
if [ -z "${WENDALY_E2E_BUS:-}" ]; then
    export WENDALY_E2E_BUS=1
    exec dbus-run-session -- bash "$0" "$@"
fi

libfaketime=$(ls /usr/lib/*/faketime/libfaketime.so.1 /usr/lib/faketime/libfaketime.so.1 \
              2>/dev/null | head -n1 || true)
[ -n "$libfaketime" ] || { echo "SKIP: libfaketime is not installed"; exit "$SKIP"; }

# Local times as written here, whatever the machine's zone (no daylight-saving gaps).
export TZ=UTC
e2e_begin "$1" "$2"
export XDG_STATE_HOME="$work/state"
# The wall clock starts at the faked time and runs at the real pace; the monotonic clock that
# timers run on is left alone.
export FAKETIME_DONT_FAKE_MONOTONIC=1
if ldd "$prog/wendaly" | grep -q libasan; then
    # libfaketime comes before the sanitizer's runtime in the preload list; that is safe here.
    export ASAN_OPTIONS="verify_asan_link_order=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
fi

cat >"$work/dunstrc" <<'EOF'
[global]
    mouse_left_click = do_action, close_current
    font = Monospace 10
EOF
dunst -config "$work/dunstrc" >>"$work/dunst.log" 2>&1 &
service_up() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications 2>/dev/null |
        grep -q 'boolean true'
}
wait_until 15 service_up || fail "dunst did not take org.freedesktop.Notifications"

dbus-monitor --session \
    "type='method_call',interface='org.freedesktop.Notifications',member='Notify'" \
    >"$work/monitor.log" 2>>"$work/monitor-errors.log" &
wait_until 10 grep -q NameAcquired "$work/monitor.log" || fail "dbus-monitor did not start"

# One line per Notify call on the bus: the monitor's real time of it, then app name|icon|
# summary|body (body lines joined by \n)|the hints' desktop entry.
notify_calls() {
    awk '
        /member=Notify/ {
            call = 1; n = 0; instr = 0; entry = ""
            when = $0; sub(/.*time=/, "", when); sub(/ .*/, "", when)
            next
        }
        !call { next }
        instr {
            if (sub(/"$/, "")) { s[n] = s[n] "\\n" $0; instr = 0 } else s[n] = s[n] "\\n" $0
            next
        }
        /^ *(variant +)?string "/ {
            line = $0; sub(/^ *(variant +)?string "/, "", line); n++
            if (sub(/"$/, "", line)) s[n] = line; else { s[n] = line; instr = 1 }
            if (s[n-1] == "desktop-entry") entry = s[n]
            next
        }
        /^ *int32 / {
            print when "|" s[1] "|" s[2] "|" s[3] "|" s[4] "|" entry; call = 0
        }
    ' "$work/monitor.log"
}

call_count() { notify_calls | wc -l; }

calls_reach() { [ "$(call_count)" -ge "$1" ]; }

# Waits for the calls to come to <count>, then expects exactly that many.
expect_calls() {
    local count
    wait_until 20 calls_reach "$1" || true
    count=$(call_count)
    [ "$count" -eq "$1" ] || { notify_calls >&2; fail "$2: $count Notify calls, not $1"; }
}

# The last <n> calls without their times, one a line, sorted.
last_calls() {
    notify_calls | tail -n "$1" | cut -d'|' -f2- | LC_ALL=C sort
}

expect_last_calls() {
    local want
    want=$(printf '%s\n' "$@" | LC_ALL=C sort)
    [ "$(last_calls $#)" = "$want" ] || fail "the last Notify calls were
$(last_calls $#)
not
$want"
}

# Starts the program from its folder ($prog unless given) with its clock at the local time
# <yyyy-mm-dd hh:mm:ss>; sets $running, and $launched and $fake_start (epoch seconds) to
# tell later which faked time a call came at. Waits for its panel ($window).
start_at() {
    local dir=${2:-$prog}
    fake_start=$(date -d "$1" +%s)
    launched=$EPOCHREALTIME
    (cd "$dir" && LD_PRELOAD="$libfaketime" FAKETIME="@$1" exec ./wendaly) \
        >>"$work/wendaly.log" 2>&1 &
    running=$!
    find_panel "$running"
}

# Ends the program as a logout does.
stop_program() {
    local status=0
    kill -TERM "$running"
    wait_until 20 exited "$running" || fail "the program did not end on SIGTERM"
    wait "$running" || status=$?
    [ "$status" -eq 0 ] || fail "the program ended with $status"
}

# The last <n> calls came when the program's clock was at <yyyy-mm-dd hh:mm:ss> or later.
# The faked clock started when the program did, a moment after $launched, so the clock's
# reading at a call is at most fake_start + (call - launched): a reading found earlier than
# <due> here was earlier in the program too, however slow the machine.
expect_not_before() {
    local due latest
    due=$(date -d "$2" +%s)
    latest=$(notify_calls | tail -n "$1" |
             awk -F'|' -v s="$fake_start" -v l="$launched" 'NR == 1 { printf "%.3f\n", s + $1 - l }')
    awk -v t="$latest" -v d="$due" 'BEGIN { exit !(t >= d) }' ||
        fail "rang before $2 (at $(date -d "@${latest%.*}" '+%F %T') on the program's clock)"
}

cat >"$prog/wendal.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<WENDALY>
    <DDAY/>
    <anniversary>
        <item title="계약 만료" year="2026" month="5" day="8" type="업무" LUNAR="0" repeat="0" memo="서류 챙기기&#10;둘째 줄" alarm="1" alarmdate="20260505" alarmtime="930"/>
        <item title="엄마 생신" year="1960" month="1" day="20" type="생일" LUNAR="0" repeat="1" alarm="1" alarmdate="20260117" alarmtime="900"/>
        <item title="알림 없음" year="0" month="5" day="5" type="기타" LUNAR="0" repeat="1" alarm="0" alarmdate="0" alarmtime="0"/>
        <item title="우리" year="2026" month="1" day="1" type="연애" LUNAR="0" repeat="1" alarm="1" alarmdate="20260407" alarmtime="900" count="milestone"/>
        <item title="할머니 기일" year="2025" month="6" day="10" type="기일" LUNAR="1" repeat="1" alarm="1" alarmdate="20250727" alarmtime="900" leap="1"/>
        <item title="클릭" year="2026" month="5" day="6" type="업무" LUNAR="0" repeat="0" alarm="1" alarmdate="20260505" alarmtime="936"/>
        <item title="다음 알림" year="2028" month="1" day="19" type="업무" LUNAR="0" repeat="0" alarm="1" alarmdate="20280119" alarmtime="1206"/>
    </anniversary>
</WENDALY>
EOF

# Lunar 6/10 of the leap sixth month of 2025 is 8/3; a week before, its alarm says 윤.
start_at "2025-07-27 08:59:57"
expect_calls 1 "the leap month's alarm"
expect_last_calls 'Wendaly|wendaly|할머니 기일|기일 · 8/3 (음 윤6/10) · 7 일|wendaly'
expect_not_before 1 "2025-07-27 09:00:00"
stop_program

# A one-off alarm: nothing before 09:30, then once.
start_at "2026-05-05 09:29:52"
expect_calls 2 "on time"
expect_last_calls 'Wendaly|wendaly|계약 만료|업무 · 5/8 · 3 일\n서류 챙기기|wendaly'
expect_not_before 1 "2026-05-05 09:30:00"
stop_program

# A restart after it rang: the next ring is the next alarm's (09:36), nothing again before
# it. The earlier notes are closed, so that the one on screen is this one: a click on it
# opens that record in the panel.
dunstctl close-all
start_at "2026-05-05 09:35:57"
expect_calls 3 "after a restart"
expect_last_calls 'Wendaly|wendaly|클릭|업무 · 5/6 · 1 일|wendaly'
expect_not_before 1 "2026-05-05 09:36:00"
popup() {
    popup_window=$(xdotool search --onlyvisible --class Dunst 2>/dev/null | head -n1) &&
        [ -n "$popup_window" ]
}
wait_until 10 popup || fail "dunst showed no notification"
eval "$(xdotool getwindowgeometry --shell "$popup_window")"
xdotool mousemove --window "$popup_window" $((WIDTH / 2)) $((HEIGHT / 2)) click 1
wait_until 10 pixel_is 15 100 "$EDITOR_COLOUR" || fail "the click opened no editor in the panel"
# The editor holds that record: a new title typed over its own lands on it.
xdotool windowfocus --sync "$window" 2>/dev/null || true
type_text "opened"
# "확인" below the form, which the panel grows to show whole.
panel_grown() {
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$window")"
    [ "$HEIGHT" -ge 365 ]
}
wait_until 5 panel_grown || fail "the panel did not grow for the editor: $(window_geometry)"
xdotool mousemove --window "$window" 55 342 click 1
wait_until 10 grep -q 'title="opened"' "$prog/wendal.xml" ||
    fail "the edit did not reach wendal.xml: $(grep -o 'title="[^"]*"' "$prog/wendal.xml")"
grep -q 'title="클릭"' "$prog/wendal.xml" && fail "the click opened another record than 클릭"
[ "$(grep -c '<item ' "$prog/wendal.xml")" -eq 7 ] || fail "wendal.xml lost or gained records"
stop_program
dunstctl close-all

# Before the 200th day (7/19) of a count from 1/1, and in 2026, whose sixth month has no
# leap month, the lunar record's week-ahead alarm without 윤.
start_at "2026-07-16 08:59:57"
expect_calls 5 "the milestone and the lunar alarm"
expect_last_calls 'Wendaly|wendaly|우리|연애 · 7/19 · 200일 D-3|wendaly' \
                  'Wendaly|wendaly|할머니 기일|기일 · 7/23 (음 6/10) · 7 일|wendaly'
expect_not_before 2 "2026-07-16 09:00:00"
stop_program

# A year later the yearly alarm of 1/20 rings on 1/17 at 09:00.
start_at "2027-01-17 08:59:57"
expect_calls 6 "a year later"
expect_last_calls 'Wendaly|wendaly|엄마 생신|생일 · 1/20 · 3 일|wendaly'
expect_not_before 1 "2027-01-17 09:00:00"
stop_program

# The machine was off on 2028-01-17: the next start, two days later, rings it once, missed.
start_at "2028-01-19 12:00:00"
expect_calls 7 "missed at the next start"
expect_last_calls 'Wendaly|wendaly|엄마 생신|놓친 알림 · 1/17 09:00\n생일 · 1/20 · 1 일|wendaly'
stop_program
# Another restart: the next ring is the next alarm's, not the missed one again.
start_at "2028-01-19 12:05:57"
expect_calls 8 "the missed one after another restart"
expect_last_calls 'Wendaly|wendaly|다음 알림|업무 · 1/19 · 0 일|wendaly'
stop_program

# Without a notification service (no bus, no tray): the program's own message window,
# which does not block, and Return on it opens the record in the panel.
bare="$work/bare"
mkdir -p "$bare"
cp "$prog/wendaly" "$prog/lunartosolar.txt" "$bare/"
cat >"$bare/wendal.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<WENDALY>
    <DDAY/>
    <anniversary>
        <item title="창 알림" year="0" month="3" day="1" type="기념일" LUNAR="0" repeat="1" alarm="1" alarmdate="20260301" alarmtime="800"/>
    </anniversary>
</WENDALY>
EOF
# Looking for a tray, Qt asks for a session bus that is not there, and libdbus keeps the
# buffer of that failed read to the end (a leak report of a sanitized build, not ours).
printf 'leak:libdbus-1.so\n' >"$work/lsan.supp"
bus=$DBUS_SESSION_BUS_ADDRESS
unset DBUS_SESSION_BUS_ADDRESS
LSAN_OPTIONS="suppressions=$work/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
    start_at "2026-03-01 07:59:58" "$bare"
export DBUS_SESSION_BUS_ADDRESS=$bus
has_message() {
    message=$(other_windows "$running" | head -n1) && [ -n "$message" ]
}
wait_until 15 has_message || fail "no message window without a service"
[ "$(xdotool getwindowname "$message")" = Wendaly ] ||
    fail "the window that came up is '$(xdotool getwindowname "$message")', not the program's"
xdotool windowfocus --sync "$message" 2>/dev/null || true
xdotool key Return
wait_until 10 pixel_is 15 100 "$EDITOR_COLOUR" || fail "Return on the message window opened no editor"
stop_program
expect_calls 8 "the message window"

echo "PASS: not before, on time, not twice, a year later, missed once, milestone, leap month, click, message window"
