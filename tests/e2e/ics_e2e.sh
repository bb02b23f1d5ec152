#!/usr/bin/env bash
# Calendars from the command line, with no display: an export that a real CalDAV server
# (Radicale) takes and gives back event for event, under the same UIDs on every export; an
# import while the panel runs, which the panel follows, and a second one that adds nothing;
# bad input that changes nothing.
# Usage: ics_e2e.sh <wendaly binary> <lunartosolar.txt> <plan_check>
set -euo pipefail
source "$(dirname "$0")/lib.sh"

require_tools Xvfb xdotool radicale curl python3
plan_check=$3
e2e_begin "$1" "$2"
# Timed events are placed on local days.
export TZ=Asia/Seoul
plan="$prog/wendal.xml"

# The program on the command line, without any display to reach.
cli() {
    (cd "$prog" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ./wendaly "$@")
}

uids_of() {
    tr -d '\r' <"$1" | grep '^UID:' | LC_ALL=C sort
}

# Records as the Windows version writes them: no uids.
{
    plan_head
    printf '        <item title="결혼기념일" year="2010" month="5" day="8" type="가족" LUNAR="0" repeat="1" memo="꽃, 케이크; 저녁" alarm="1" alarmdate="20270505" alarmtime="900"/>\n'
    printf '        <item title="엄마 생신" year="1960" month="3" day="30" type="가족" LUNAR="1" repeat="1" alarm="0" alarmdate="0" alarmtime="0"/>\n'
    printf '        <item title="윤일" year="2000" month="2" day="29" type="" LUNAR="0" repeat="1" alarm="0" alarmdate="0" alarmtime="0"/>\n'
    printf '        <item title="졸업" year="2020" month="7" day="7" type="" LUNAR="0" repeat="0" alarm="0" alarmdate="0" alarmtime="0"/>\n'
    plan_tail
} >"$plan"

cli --help >"$work/help.txt" || fail "--help did not end with 0"
grep -q -- --export-ics "$work/help.txt" && grep -q -- --import-ics "$work/help.txt" ||
    fail "--help does not list both: $(cat "$work/help.txt")"

cli --export-ics "$work/first.ics" --years 3 >"$work/cli.log" 2>&1 ||
    fail "the export failed: $(cat "$work/cli.log")"
[ "$(grep -c ' uid="' "$plan")" = 4 ] || fail "the records were not given uids: $(cat "$plan")"
[ "$(plan_summary "$plan")" = "complete 4" ] || fail "wendal.xml reads $(plan_summary "$plan")"
# A solar yearly rule, three years of the lunar and the 2/29 dates, the one-off.
events=$(grep -c '^BEGIN:VEVENT' "$work/first.ics")
[ "$events" = 8 ] || fail "$events events exported, not 8"
cp "$plan" "$work/exported.xml"
cli --export-ics "$work/second.ics" --years 3 >"$work/cli.log" 2>&1 || fail "the second export failed"
[ "$(uids_of "$work/first.ics")" = "$(uids_of "$work/second.ics")" ] ||
    fail "a second export names the events otherwise"

# The program's own files are refused as a target, by the file they are (another name for
# one, a link to it, included), and left as they were.
printf '[wendal]\nIsTop=1\n' >"$prog/wendal.ini"
cp "$work/first.ics" "$prog/wendaly.ics"
ln -s "$plan" "$work/plan-link.xml"
for own in "$plan" "$prog/wendal.ini" "$prog/wendaly.ics" "$work/plan-link.xml" "$prog/./wendal.xml"; do
    real=$(readlink -f "$own")
    cp "$real" "$work/own-before"
    status=0
    cli --export-ics "$own" >"$work/cli.log" 2>&1 || status=$?
    [ "$status" = 1 ] || fail "an export onto $own ended with $status, not 1"
    grep -q "own files" "$work/cli.log" || fail "an export onto $own said: $(cat "$work/cli.log")"
    cmp -s "$real" "$work/own-before" || fail "an export onto $own changed it"
done
[ -L "$work/plan-link.xml" ] || fail "the link to the plan was replaced"
rm -f "$prog/wendal.ini" "$prog/wendaly.ics" "$work/plan-link.xml"

# Radicale on a free local port.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
radicale --config "" --storage-filesystem-folder "$work/radicale" --auth-type none \
    --server-hosts "127.0.0.1:$port" >>"$work/radicale.log" 2>&1 &
url="http://127.0.0.1:$port/wendaly/wendaly/"
dav() {
    curl -sS -u wendaly:x -o "$work/response" -w '%{http_code}' "$@"
}
wait_until 20 curl -s -o /dev/null "http://127.0.0.1:$port/" || fail "Radicale did not start"
code=$(dav -X MKCALENDAR "$url")
[ "$code" = 201 ] || fail "MKCALENDAR: $code $(cat "$work/response")"
code=$(dav -X PUT --data-binary "@$work/first.ics" -H 'Content-Type: text/calendar; charset=utf-8' "$url")
[ "$code" = 201 ] || fail "PUT of the export: $code $(cat "$work/response")"
code=$(dav "$url")
[ "$code" = 200 ] || fail "GET: $code"
cp "$work/response" "$work/from-radicale.ics"
[ "$(grep -c '^BEGIN:VEVENT' "$work/response")" = "$events" ] ||
    fail "Radicale gives back $(grep -c '^BEGIN:VEVENT' "$work/response") events, not $events"
[ "$(uids_of "$work/response")" = "$(uids_of "$work/first.ics")" ] ||
    fail "Radicale gives back other UIDs"
grep -q '^SUMMARY:엄마 생신' "$work/response" || fail "Radicale lost the Korean titles"

# An import while the panel runs: not refused for the panel's lock, and followed by it.
start_program
running=$started
find_panel "$running"
{
    printf 'BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Google Inc//Google Calendar 70.9054//EN\r\n'
    printf 'BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:19850321\r\nDTEND;VALUE=DATE:19850322\r\n'
    printf 'RRULE:FREQ=YEARLY\r\nSUMMARY:아빠 생신\r\nUID:a1@google.com\r\nEND:VEVENT\r\n'
    for day in 20260310 20270228 20280217; do # lunar 1/22 in three years
        printf 'BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:%s\r\nSUMMARY:할머니 제사\r\n' "$day"
        printf 'UID:g%s@google.com\r\nEND:VEVENT\r\n' "$day"
    done
    printf 'BEGIN:VEVENT\r\nDTSTART;TZID=America/New_York:20270105T200000\r\n'
    printf 'SUMMARY:통화\r\nUID:c1@google.com\r\nEND:VEVENT\r\n'
    printf 'BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20260105\r\nRRULE:FREQ=WEEKLY\r\nSUMMARY:운동\r\n'
    printf 'UID:w1@google.com\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n'
} >"$work/google.ics"
cli --import-ics "$work/google.ics" >"$work/import.log" 2>&1 ||
    fail "the import failed: $(cat "$work/import.log")"
grep -qx '3 added, 1 skipped' "$work/import.log" || fail "the import says: $(cat "$work/import.log")"
grep -q '일정 2개는' "$work/import.log" && grep -q '매주 반복 1' "$work/import.log" ||
    fail "the import does not say what it merged and left out: $(cat "$work/import.log")"
cli --import-ics "$work/google.ics" >"$work/import.log" 2>&1 || fail "the second import failed"
grep -qx '0 added, 6 skipped' "$work/import.log" ||
    fail "the second import says: $(cat "$work/import.log")"
# Our own export imported again: everything is there already.
cli --import-ics "$work/first.ics" >"$work/import.log" 2>&1 || fail "the import of the export failed"
grep -q '^0 added' "$work/import.log" || fail "importing the export says: $(cat "$work/import.log")"

# The export, as Radicale gives it back, imported into an empty folder gives back the very
# records it was made of.
empty="$work/empty"
mkdir "$empty"
cp "$prog/wendaly" "$prog/lunartosolar.txt" "$empty/"
(cd "$empty" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ./wendaly --import-ics "$work/from-radicale.ics") \
    >"$work/import.log" 2>&1 || fail "the import into an empty folder failed: $(cat "$work/import.log")"
grep -q '^4 added, 0 skipped' "$work/import.log" || fail "the round trip says: $(cat "$work/import.log")"
[ "$(grep '<item' "$empty/wendal.xml" | sed 's/^ *//' | LC_ALL=C sort)" = \
  "$(grep '<item' "$work/exported.xml" | sed 's/^ *//' | LC_ALL=C sort)" ] ||
    fail "the round trip gives other records: $(grep '<item' "$empty/wendal.xml")"

# Bad input: a message, exit 1, the file as it was.
cp "$plan" "$work/before-bad.xml"
head -c 200 "$work/first.ics" >"$work/cut.ics"
printf 'not a calendar\n' >"$work/text.ics"
for bad in cut text missing; do
    if cli --import-ics "$work/$bad.ics" >"$work/import.log" 2>&1; then
        fail "the import of $bad.ics did not fail"
    fi
    grep -q 'wendaly: ' "$work/import.log" || fail "no message for $bad.ics"
done
cmp -s "$plan" "$work/before-bad.xml" || fail "a bad import changed wendal.xml"

# The panel took the imported records in: an edit there keeps them.
sleep 2
type_record "mine"
wait_editor_closed
titles="$(plan_titles "$plan" | tr '\n' ' ')"
[ "$titles" = "mine 결혼기념일 아빠 생신 엄마 생신 윤일 졸업 통화 할머니 제사 " ] ||
    fail "wendal.xml holds '$titles'"
close_program "$running"
grep -q 'title="할머니 제사" year="2026" month="1" day="22" type="" LUNAR="1" repeat="1"' "$plan" ||
    fail "the lunar series is no yearly lunar record: $(grep 할머니 "$plan")"
grep -q 'title="통화" year="2027" month="1" day="6"' "$plan" || fail "the timed event is not on its local day"
echo "PASS"
