#!/usr/bin/env bash
# A full disk under the data folder (a small tmpfs, filled up): the failed save is shown, the
# old wendal.xml stays whole, and once there is room again the next save writes everything,
# the record that could not be saved included. A conflict copy that arrives on the full disk
# is merged once there is room. The program runs from an installed layout, so its data live
# in the per-user folder.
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

# A conflict copy that arrives on a full disk: what it adds cannot be saved, so it does not
# count as merged (not when the folder changes again, nor when the program ends full); the
# next start, with room, merges and saves it.
start_program "$installed/bin"
running=$started
find_panel "$running"
write_plan "$user_data/copy.tmp" 1 fromcopy
dd if=/dev/zero of="$user_data/filler" bs=4k 2>/dev/null || true
dd if=/dev/zero of="$user_data/filler2" bs=1 2>/dev/null || true
mv "$user_data/copy.tmp" "$user_data/wendal.sync-conflict-20261222-101010-ABCDEFG.xml"
expect_save_failure_shown "$running"
mv "$user_data/filler2" "$user_data/filler3"
sleep $((3 * SLOWDOWN))
grep -q fromcopy "$plan" && fail "a save on the full disk worked"
close_messages "$running"
close_program "$running"
rm -f "$user_data/filler" "$user_data/filler3"
start_program "$installed/bin"
running=$started
find_panel "$running"
wait_until 15 grep -q 'title="fromcopy0"' "$plan" ||
    fail "the conflict copy's record was never saved: $(plan_summary "$plan")"
close_messages "$running"
close_program "$running"
echo "PASS"
