#!/usr/bin/env bash
# A full disk under the data folder (a small tmpfs, filled up): the failed save is shown, the
# old wendal.xml stays whole, and once there is room again the next save writes everything,
# the record that could not be saved included. The program runs from an installed layout, so
# its data live in the per-user folder.
# Usage: fulldisk_e2e.sh <wendaly binary> <lunartosolar.txt> <plan_check>
set -euo pipefail
source "$(dirname "$0")/lib.sh"

enter_mount_namespace "$@"
require_tools Xvfb xdotool import convert dd
plan_check=$3
e2e_begin "$1" "$2"

installed="$work/inst"
mkdir -p "$installed/bin" "$installed/share/wendaly" "$user_data"
mv "$prog/wendaly" "$installed/bin/"
mv "$prog/lunartosolar.txt" "$installed/share/wendaly/"
mount -t tmpfs -o size=256k tmpfs "$user_data" || { echo "SKIP: cannot mount a tmpfs"; exit "$SKIP"; }
mounts+=("$user_data")

plan="$user_data/wendal.xml"
write_plan "$plan" 300
cp "$plan" "$work/original.xml"
plan_titles "$plan" >"$work/titles.txt"

start_program "$installed/bin"
running=$started
find_panel "$running"

# Nothing but the filler fits any more.
dd if=/dev/zero of="$user_data/filler" bs=4k 2>/dev/null || true
dd if=/dev/zero of="$user_data/filler2" bs=1 2>/dev/null || true
ls -A "$user_data" | LC_ALL=C sort >"$work/files-full.txt"

type_record "full1"
expect_save_failure_shown "$running"
cmp -s "$plan" "$work/original.xml" || fail "wendal.xml changed on a full disk: $(plan_summary "$plan")"
ls -A "$user_data" | LC_ALL=C sort | cmp -s - "$work/files-full.txt" ||
    fail "the failed save left files behind: $(ls -A "$user_data")"

# The message goes with OK.
xdotool windowfocus --sync "$box" 2>/dev/null || true
xdotool key Return
wait_until 10 test -z "$(other_windows "$running")" || fail "the message did not close with Enter"

# Room again: the next change saves both records.
rm -f "$user_data/filler" "$user_data/filler2"
type_record "full2"
wait_until 10 grep -q 'title="full2"' "$plan" || fail "the save after space came back did not happen"
printf '%s\n' full1 full2 | LC_ALL=C sort -m - "$work/titles.txt" >"$work/expected.txt"
plan_titles "$plan" | cmp -s - "$work/expected.txt" ||
    fail "wendal.xml does not hold the old records and both new ones: $(plan_summary "$plan")"
wait_editor_closed
[ -z "$(other_windows "$running")" ] || fail "a message came up after a save that worked"
close_program "$running"
grep -qxF '[wendal]' "$user_data/wendal.ini" || fail "no wendal.ini once there was room"
echo "PASS"
