#!/usr/bin/env bash
# A program folder that cannot be written (mounted read-only; root ignores permissions):
# with no data in it the program keeps its data in the per-user folder and writes nothing
# beside itself; with the user's data already in it, they are copied to the per-user folder
# (said once) and edits go to the copy, never to the original.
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

no_other_window() {
    ! has_other_window "$1"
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
[ -f "$(machine_file "$user_data" .lock)" ] || fail "the per-user folder $user_data is not the one locked"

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

# The user's data in a read-only folder move on in a copy in the per-user folder: the user is
# told once, edits land in the copy, the original stays as it was.
unmount_program_folder
write_plan "$prog/wendal.xml" 3
cp "$prog/wendal.xml" "$work/original.xml"
mount_read_only
rm -rf "$user_data"
start_program
third=$started
find_panel "$third"
wait_until 10 has_other_window "$third" || fail "nobody was told the data moved to $user_data"
box=$(other_windows "$third" | head -n1)
xdotool windowclose "$box" 2>/dev/null || xdotool key --window "$box" Return
wait_until 10 no_other_window "$third" || fail "the notice about the copy would not close"
cmp -s "$user_data/wendal.xml" "$work/original.xml" || fail "$user_data/wendal.xml is not a copy of the original"
type_record "moved"
wait_until 10 grep -q 'title="moved"' "$user_data/wendal.xml" ||
    fail "the record is not in the copy $user_data/wendal.xml"
wait_editor_closed
[ "$(grep -c '<item ' "$user_data/wendal.xml")" -eq 4 ] || fail "the copy lost records of the original"
[ -z "$(other_windows "$third")" ] || fail "a message came up after a save that worked"
cmp -s "$prog/wendal.xml" "$work/original.xml" || fail "the read-only wendal.xml changed"
close_program "$third"

# The next start goes on with the copy and says nothing more.
start_program
fourth=$started
find_panel "$fourth"
sleep 1
[ -z "$(other_windows "$fourth")" ] || fail "the notice about the copy came up a second time"
grep -q 'title="moved"' "$user_data/wendal.xml" || fail "the copy was replaced by the original"
close_program "$fourth"
echo "PASS"
