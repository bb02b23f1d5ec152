#!/usr/bin/env bash
# The calendar feed (wendaly.ics, ICalendarFeed=1) follows the records whoever changes them:
# an import from the command line with no panel running and with one running, a plan file
# changed by another program while the panel runs, and a start that finds the feed missing.
# Usage: feed_e2e.sh <wendaly binary> <lunartosolar.txt>
set -euo pipefail
source "$(dirname "$0")/lib.sh"

require_tools Xvfb xdotool
e2e_begin "$1" "$2"
plan="$prog/wendal.xml"
feed="$prog/wendaly.ics"
printf '[wendal]\nICalendarFeed=1\n' >"$prog/wendal.ini"
write_plan "$plan" 1 held

cli() {
    (cd "$prog" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ./wendaly "$@")
}
# A calendar of one yearly event titled <title>, written to <file>.
calendar() {
    printf 'BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:%s@test\r\nDTSTAMP:20240101T000000Z\r\nDTSTART;VALUE=DATE:20200508\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:%s\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n' \
        "$1" "$1" >"$2"
}
feed_holds() {
    local title
    for title in "$@"; do
        tr -d '\r' <"$feed" 2>/dev/null | grep -qxF "SUMMARY:$title" || return 1
    done
}

# No panel running: the import writes the feed itself.
calendar alone "$work/alone.ics"
cli --import-ics "$work/alone.ics" >"$work/cli.log" 2>&1 || fail "the import failed: $(cat "$work/cli.log")"
feed_holds held0 alone || fail "the feed lacks what was imported with no panel: $(cat "$feed" 2>&1)"

# A start that finds no feed writes it.
rm -f "$feed"
start_program
pid=$started
find_panel "$pid"
wait_until 10 feed_holds held0 alone || fail "the start did not write the missing feed"

# With the panel running: an import from the command line, and a plan another program wrote.
calendar running "$work/running.ics"
cli --import-ics "$work/running.ics" >"$work/cli.log" 2>&1 || fail "the import failed: $(cat "$work/cli.log")"
wait_until 10 feed_holds held0 alone running ||
    fail "the feed lacks what was imported while the panel ran: $(cat "$feed")"
write_plan "$work/outside.xml" 2 outside
mv "$work/outside.xml" "$plan"
wait_until 20 feed_holds outside0 outside1 ||
    fail "the feed did not follow the plan another program wrote: $(grep SUMMARY "$feed")"
feed_holds alone && fail "the feed still holds records the plan no longer has"
close_program "$pid"
echo "PASS"
