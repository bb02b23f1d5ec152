#!/usr/bin/env bash
# Ending from outside, as a logout or shutdown does: SIGTERM, SIGINT and SIGHUP end the
# program the way "X" does (wendal.ini written, the data folder freed, exit status 0), and the
# X server going away frees the data folder too, with what the user changed already written.
# Usage: ending_e2e.sh <wendaly binary> <lunartosolar.txt>
set -euo pipefail
source "$(dirname "$0")/lib.sh"

require_tools Xvfb xdotool
e2e_begin "$1" "$2"
ini="$prog/wendal.ini"
lock=$(machine_file "$prog" .lock)
# The exit status is checked here: in a sanitized build, libdbus's buffer of the failed read of
# a session bus that is not there is reported as a leak at the end (not ours).
printf 'leak:libdbus-1.so\n' >"$work/lsan.supp"
export LSAN_OPTIONS="suppressions=$work/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

expect_ini() {
    local line
    [ -f "$ini" ] || fail "no wendal.ini after $1"
    shift
    for line in "$@"; do
        grep -qxF "$line" "$ini" || fail "wendal.ini lacks $line: $(cat "$ini")"
    done
}

for signal in TERM INT HUP; do
    rm -f "$ini"
    start_program
    pid=$started
    find_panel "$pid"
    [ -e "$lock" ] || fail "no lock while the program runs"
    # Nothing was changed: only the ending can write the file.
    [ ! -e "$ini" ] || fail "wendal.ini written before SIG$signal"
    kill -s "$signal" "$pid"
    wait_until 20 exited "$pid" || fail "SIG$signal did not end the program"
    status=0
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] || fail "after SIG$signal the program ended with $status"
    [ ! -e "$lock" ] || fail "SIG$signal left the data folder locked"
    expect_ini "SIG$signal" '[wendal]' 'left=300' 'top=50' 'width=300' 'height=340'
done

# The X server ends under a running program (a logout without a session manager).
start_program
pid=$started
find_panel "$pid"
xdotool mousemove --window "$window" 60 10 mousedown 1
xdotool mousemove_relative 50 40
xdotool mousemove_relative 50 40
xdotool mouseup 1
wait_until 10 grep -qxF 'left=400' "$ini" 2>/dev/null || fail "the drag's end wrote no place"
unwatch_process "$x_server" # its end is what is tried here
kill "$x_server"
wait "$x_server" 2>/dev/null || true
wait_until 20 exited "$pid" || fail "the program kept running without its X server"
[ ! -e "$lock" ] || fail "the end of the X connection left the data folder locked"
[ ! -e "$(machine_file "$prog" .raise)" ] || fail "the end of the X connection left the raise file"
expect_ini "the X server ended" 'left=400' 'top=130' 'width=300' 'height=340'
echo "PASS"
