#!/usr/bin/env bash
# A program folder that cannot be written (mounted read-only; root ignores permissions):
# with no data in it the program keeps its data in the per-user folder and writes nothing
# beside itself; with the user's data already in it, a save fails, says so, and leaves the
# file as it was.
# Usage: readonly_e2e.sh <wendaly binary> <lunartosolar.txt> <plan_check>
set -euo pipefail
source "$(dirname "$0")/lib.sh"

enter_mount_namespace "$@"
require_tools Xvfb xdotool import convert
plan_check=$3
e2e_begin "$1" "$2"

# Makes the program folder read-only (again).
mount_read_only() {
    mount --bind "$prog" "$prog" || { echo "SKIP: cannot bind-mount $prog"; exit "$SKIP"; }
    mounts+=("$prog")
    mount -o remount,bind,ro "$prog" || { echo "SKIP: cannot remount $prog read-only"; exit "$SKIP"; }
    if touch "$prog/.probe" 2>/dev/null; then
        rm -f "$prog/.probe"
        echo "SKIP: the read-only mount of $prog can still be written"
        exit "$SKIP"
    fi
}

unmount_program_folder() {
    umount "$prog"
    unset 'mounts[${#mounts[@]}-1]'
}

mount_read_only
ls -A "$prog" >"$work/prog-before.txt"

# No data beside the program: the per-user folder takes them.
start_program
first=$started
find_panel "$first"
[ -f "$user_data/wendal.lock" ] || fail "no lock in the per-user folder $user_data: $(ls -A "$user_data" 2>&1)"

type_record "readonly"
wait_until 10 grep -q 'title="readonly"' "$user_data/wendal.xml" 2>/dev/null ||
    fail "the record is not in $user_data/wendal.xml"
wait_editor_closed
[ -z "$(other_windows "$first")" ] || fail "a message box came up after a save that worked"
close_program "$first"
grep -qxF '[wendal]' "$user_data/wendal.ini" 2>/dev/null || fail "no wendal.ini in $user_data"
ls -A "$prog" | cmp -s - "$work/prog-before.txt" ||
    fail "something was written beside the program: $(ls -A "$prog")"

# The next start reads them from there.
start_program
second=$started
find_panel "$second"
xdotool mousemove 20 20
wait_until 10 first_row_shows_record ||
    fail "the record saved in the per-user folder is not shown after a restart"
close_program "$second"

# The user's data in the read-only folder stay its data: the save fails and says so.
unmount_program_folder
write_plan "$prog/wendal.xml" 3
cp "$prog/wendal.xml" "$work/original.xml"
mount_read_only
rm -rf "$user_data"
start_program
third=$started
find_panel "$third"
type_record "lost"
expect_save_failure_shown "$third"
cmp -s "$prog/wendal.xml" "$work/original.xml" || fail "the read-only wendal.xml changed"
[ ! -e "$user_data/wendal.xml" ] || fail "the record went to the per-user folder instead"
echo "PASS"
