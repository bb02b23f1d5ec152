#!/usr/bin/env bash
# A runtime folder that cannot be written (mounted read-only): no lock on the data folder can
# be made, and a program without one could be a second writer on it. So it does not start:
# it says why in its own message box and on stderr, ends with a failure status and writes
# nothing; once the folder can be written again it starts as ever.
# Usage: nolock_e2e.sh <wendaly binary> <lunartosolar.txt>
set -euo pipefail
source "$(dirname "$0")/lib.sh"

enter_mount_namespace "$@"
require_tools Xvfb xdotool
e2e_begin "$1" "$2"

write_plan "$prog/wendal.xml" 2
cp "$prog/wendal.xml" "$work/original.xml"
mount --bind "$XDG_RUNTIME_DIR" "$XDG_RUNTIME_DIR" ||
    { echo "SKIP: cannot bind-mount $XDG_RUNTIME_DIR"; exit "$SKIP"; }
mounts+=("$XDG_RUNTIME_DIR")
mount -o remount,bind,ro "$XDG_RUNTIME_DIR" ||
    { echo "SKIP: cannot remount $XDG_RUNTIME_DIR read-only"; exit "$SKIP"; }
if touch "$XDG_RUNTIME_DIR/.probe" 2>/dev/null; then
    rm -f "$XDG_RUNTIME_DIR/.probe"
    echo "SKIP: the read-only mount of $XDG_RUNTIME_DIR can still be written"
    exit "$SKIP"
fi

start_program
pid=$started
wait_until 15 visible_window "$pid" || fail "the program showed nothing before it ended"
box=$window
[ "$(xdotool search --onlyvisible --pid "$pid" | wc -l)" -eq 1 ] || fail "more than the message came up"
[ "$(xdotool getwindowname "$box")" = Wendaly ] || fail "the window is not the program's message"
# The message box, not a panel: it names the folder that cannot be written.
grep -qF "$XDG_RUNTIME_DIR" "$work/wendaly.log" || fail "the program did not say why: $(cat "$work/wendaly.log")"
exited "$pid" && fail "the program ended before the message was read"
xdotool windowfocus --sync "$box" 2>/dev/null || true
xdotool key Return
wait_until 10 exited "$pid" || fail "the program did not end after the message"
status=0
wait "$pid" || status=$?
[ "$status" -ne 0 ] || fail "a start that did not run ended with success"
cmp -s "$prog/wendal.xml" "$work/original.xml" || fail "wendal.xml changed"
[ ! -e "$prog/wendal.ini" ] || fail "wendal.ini was written"

# The folder can be written again: the program starts.
umount "$XDG_RUNTIME_DIR"
unset 'mounts[${#mounts[@]}-1]'
start_program
pid=$started
find_panel "$pid"
[ -e "$(machine_file "$prog" .lock)" ] || fail "no lock while the program runs"
close_program "$pid"
echo "PASS"
