#!/usr/bin/env bash
# Reminders against a real notification daemon (dunst) on a private session bus, with the
# Notify calls read off the bus by dbus-monitor: a one-off alarm rings on time and nothing
# before its time, a restart rings nothing again, a yearly alarm rings a year later (at the
# system's time, faked), a missed one rings once at the next start, and a click on the
# notification reaches the program.
# Usage: reminders_e2e.sh <e2e_reminder_run> <lunartosolar.txt>
set -euo pipefail
source "$(dirname "$0")/lib.sh"

require_tools dbus-run-session dbus-monitor dbus-send dunst dunstctl Xvfb xdotool faketime
# A bus of our own, gone with the script.
if [ -z "${WENDALY_E2E_BUS:-}" ]; then
    export WENDALY_E2E_BUS=1
    exec dbus-run-session -- bash "$0" "$@"
fi

harness=$1
table=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/wendaly-e2e.XXXXXX")
trap cleanup EXIT
start_x_server
mkdir -p "$work/home" "$work/state" "$work/data" "$work/tmp"
mkdir -m 700 "$work/run"
export HOME="$work/home" XDG_STATE_HOME="$work/state" TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$work/run"
# The harness shows no window; dunst draws on the X server.
export QT_QPA_PLATFORM=offscreen
data="$work/data"
# The harness never runs to the end of a bound: each run is a few seconds.
run_seconds() { echo $(($1 * SLOWDOWN)); }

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

# One line per Notify call on the bus: app name|icon|summary|body (body lines joined by \n),
# followed by the hints' desktop entry.
notify_calls() {
    awk '
        /member=Notify/ { call = 1; n = 0; instr = 0; entry = ""; next }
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
            print s[1] "|" s[2] "|" s[3] "|" s[4] "|" entry; call = 0
        }
    ' "$work/monitor.log"
}

call_count() { notify_calls | wc -l; }

# Runs the harness on the data folder; its output in $work/run<n>.out.
# A command put before the harness (faketime), when set.
prefix=()
runs=0
run() {
    runs=$((runs + 1))
    out="$work/run$runs.out"
    "${prefix[@]}" "$harness" "$data" "$table" "$@" >"$out" 2>>"$work/harness.log" ||
        fail "run $runs ended with an error"
    # dbus-monitor prints what it saw a moment later.
    sleep 0.3
}

expect_calls() {
    local count
    count=$(call_count)
    [ "$count" -eq "$1" ] || { notify_calls >&2; fail "$2: $count Notify calls, not $1"; }
}

expect_last_call() {
    local last
    last=$(notify_calls | tail -n1)
    [ "$last" = "$1" ] || fail "the last Notify call was
  $last
not
  $1"
}

cat >"$data/wendal.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<WENDALY>
    <DDAY/>
    <anniversary>
        <item title="계약 만료" year="2026" month="5" day="8" type="업무" LUNAR="0" repeat="0" memo="서류 챙기기&#10;둘째 줄" alarm="1" alarmdate="20260505" alarmtime="930"/>
        <item title="엄마 생신" year="1960" month="1" day="20" type="생일" LUNAR="0" repeat="1" alarm="1" alarmdate="20260117" alarmtime="900"/>
        <item title="알림 없음" year="0" month="5" day="5" type="기타" LUNAR="0" repeat="1" alarm="0" alarmdate="0" alarmtime="0"/>
    </anniversary>
</WENDALY>
EOF

# Nothing before its time: the program runs until three seconds before 09:30.
run --now 2026-05-05T09:29:54 --for 3
grep -qx 'armed 2026-05-05T09:30:00' "$out" || fail "not armed for 09:30: $(cat "$out")"
expect_calls 0 "before its time"

# On time: started two seconds before, it rings at 09:30, once.
run --now 2026-05-05T09:29:58 --for "$(run_seconds 5)"
grep -q '^shown service ' "$out" || fail "the notification service did not take it: $(cat "$out")"
expect_calls 1 "on time"
expect_last_call 'Wendaly|wendaly|계약 만료|업무 · 5/8 · 3 일\n서류 챙기기|wendaly'

# A restart after it rang rings nothing again.
run --now 2026-05-05T09:35:00 --for 2
grep -q '^ring' "$out" && fail "rang again after a restart: $(cat "$out")"
expect_calls 1 "after a restart"

# A year later at the system's clock: the yearly alarm of 1/20 rings on 01-17 at 09:00.
# libfaketime cannot be preloaded under AddressSanitizer; there the clock is given instead.
if ldd "$harness" | grep -q libasan; then
    run --now 2027-01-17T08:59:58 --for "$(run_seconds 5)"
else
    # The wall clock is moved; the program's timers keep the real monotonic clock.
    export FAKETIME_DONT_FAKE_MONOTONIC=1
    prefix=(faketime -f "@2027-01-17 08:59:58")
    run --for "$(run_seconds 5)"
    prefix=()
fi
grep -qx 'armed 2027-01-17T09:00:00' "$out" || fail "not armed for 2027-01-17 09:00: $(cat "$out")"
expect_calls 2 "a year later"
expect_last_call 'Wendaly|wendaly|엄마 생신|생일 · 1/20 · 3 일|wendaly'

# The machine was off on 2028-01-17: the next start, two days later, rings it once, missed.
run --now 2028-01-19T12:00:00 --for 2
expect_calls 3 "missed at the next start"
expect_last_call 'Wendaly|wendaly|엄마 생신|놓친 알림 · 1/17 09:00\n생일 · 1/20 · 1 일|wendaly'
run --now 2028-01-19T12:05:00 --for 2
expect_calls 3 "the missed one after another restart"

# A click on the notification reaches the program with its record. The earlier ones are
# closed first, so that the one on screen is this one.
dunstctl close-all
sed -i 's|</anniversary>|    <item title="클릭" year="2028" month="2" day="1" type="업무" LUNAR="0" repeat="0" alarm="1" alarmdate="20280201" alarmtime="1000"/>\n    </anniversary>|' \
    "$data/wendal.xml"
runs=$((runs + 1))
out="$work/run$runs.out"
"$harness" "$data" "$table" --now 2028-02-01T09:59:59 --for "$(run_seconds 30)" --until-activated \
    >"$out" 2>>"$work/harness.log" &
clicker=$!
wait_until 10 grep -q '^shown service ' "$out" || fail "the click test rang nothing: $(cat "$out")"
popup() {
    window=$(xdotool search --onlyvisible --class Dunst 2>/dev/null | head -n1) && [ -n "$window" ]
}
wait_until 10 popup || fail "dunst showed no notification"
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --window "$window" $((WIDTH / 2)) $((HEIGHT / 2)) click 1
wait_until 10 exited "$clicker" || fail "the click did not reach the program"
wait "$clicker" || fail "the click test ended with an error"
grep -qx 'activated 클릭' "$out" || fail "the click opened no record: $(cat "$out")"
expect_calls 4 "the click test"

# Without a notification service (a bare X server, no bus): the program's own message
# window, which does not block, and Return on it opens the record.
mkdir -p "$work/bare"
cat >"$work/bare/wendal.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<WENDALY>
    <DDAY/>
    <anniversary>
        <item title="창 알림" year="0" month="3" day="1" type="기념일" LUNAR="0" repeat="1" alarm="1" alarmdate="20260301" alarmtime="800"/>
    </anniversary>
</WENDALY>
EOF
out="$work/bare.out"
# Looking for a tray, Qt asks for a session bus that is not there, and libdbus keeps the
# buffer of that failed read to the end (a leak report of a sanitized build, not ours).
printf 'leak:libdbus-1.so\n' >"$work/lsan.supp"
LSAN_OPTIONS="suppressions=$work/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
env -u DBUS_SESSION_BUS_ADDRESS QT_QPA_PLATFORM=xcb "$harness" "$work/bare" "$table" \
    --now 2026-03-01T07:59:59 --for "$(run_seconds 30)" --until-activated \
    >"$out" 2>>"$work/harness.log" &
bare=$!
wait_until 10 grep -q '^shown window ' "$out" || fail "no message window without a service: $(cat "$out")"
# The program's one shown window, titled as the program.
find_message() {
    window=$(xdotool search --onlyvisible --pid "$bare" --name '^Wendaly$' 2>/dev/null |
             head -n1) && [ -n "$window" ]
}
wait_until 10 find_message || fail "no message window titled Wendaly is on screen"
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key Return
wait_until 10 exited "$bare" || fail "Return on the message window did not open the record"
wait "$bare" || fail "the harness ended with an error"
grep -qx 'activated 창 알림' "$out" || fail "the message window opened no record: $(cat "$out")"
expect_calls 4 "the message window"

echo "PASS: on time, not before, not twice, a year later, missed once, click, message window"
