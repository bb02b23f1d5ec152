#!/usr/bin/env bash
# A full disk under the data folder (a small tmpfs, filled up): the failed save is shown, the
# old wendal.xml stays whole, and once there is room again the next save writes everything,
# the record that could not be saved included; so does the end (SIGTERM, "X", the display
# gone) of a run whose last save failed. A conflict copy that arrives on the full disk is merged
# once there is room. The program runs from an installed layout, so its data live in the
# per-user folder; a portable copy on a disk that stays full keeps its records there at the
# end, and says where.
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

# Full again: the edit fails; room comes back, but nothing changes any more before the end.
# The end saves it, by a signal as by "X".
fill_up() {
    dd if=/dev/zero of="$1/filler" bs=4k 2>/dev/null || true
    dd if=/dev/zero of="$1/filler2" bs=1 2>/dev/null || true
}
for ending in TERM X; do
    start_program "$installed/bin"
    running=$started
    find_panel "$running"
    fill_up "$user_data"
    type_record "end$ending"
    expect_save_failure_shown "$running"
    xdotool windowfocus --sync "$box" 2>/dev/null || true
    xdotool key Return
    wait_until 10 test -z "$(other_windows "$running")" || fail "the message did not close with Enter"
    grep -q "title=\"end$ending\"" "$plan" && fail "end$ending was saved on a full disk"
    rm -f "$user_data/filler" "$user_data/filler2"
    if [ "$ending" = TERM ]; then
        kill -TERM "$running"
        wait_until 20 exited "$running" || fail "SIGTERM did not end the program"
    else
        close_program "$running"
    fi
    grep -q "title=\"end$ending\"" "$plan" || fail "the end ($ending) did not save end$ending"
done
[ -z "$(ls "$user_data" | grep -F .unsaved)" ] || fail "records were kept beside although they were saved"

# A portable copy whose folder stays full: at the end its records are kept in the per-user
# folder, and the message names the file.
portable="$work/portable"
mkdir -p "$portable"
room=$(du -sk "$installed/bin/wendaly" "$installed/share/wendaly/lunartosolar.txt" |
       awk '{ k += $1 } END { print k + 256 }')
mount -t tmpfs -o "size=${room}k" tmpfs "$portable" || { echo "SKIP: cannot mount a tmpfs"; exit "$SKIP"; }
mounts+=("$portable")
cp "$installed/bin/wendaly" "$installed/share/wendaly/lunartosolar.txt" "$portable/"
write_plan "$portable/wendal.xml" 3 p
start_program "$portable"
running=$started
find_panel "$running"
fill_up "$portable"
type_record "stays"
expect_save_failure_shown "$running"
xdotool windowfocus --sync "$box" 2>/dev/null || true
xdotool key Return
wait_until 10 test -z "$(other_windows "$running")" || fail "the message did not close with Enter"
click_button "$CLOSE_X"
wait_until 10 has_other_window "$running" || fail "nobody was told the records could not be saved"
box=$(other_windows "$running" | head -n1)
kept="$user_data/wendal.xml.unsaved"
[ -f "$kept" ] || fail "no $kept: $(ls -A "$user_data")"
printf '%s\n' p0 p1 p2 stays | cmp -s - <(plan_titles "$kept") ||
    fail "$kept does not hold every record: $(plan_summary "$kept")"
xdotool windowfocus --sync "$box" 2>/dev/null || true
xdotool key Return
wait_until 20 exited "$running" || fail "the program did not end after the message"
grep -qF "$kept" "$work/wendaly.log" || fail "the log does not say where the records were kept"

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
# The end cannot save them either, nor keep them beside on the full disk: it says so.
click_button "$CLOSE_X"
wait_until 10 has_other_window "$running" || fail "nobody was told the copy's records were not saved"
box=$(other_windows "$running" | head -n1)
xdotool windowfocus --sync "$box" 2>/dev/null || true
xdotool key Return
wait_until 20 exited "$running" || fail "the program did not end after the message"
rm -f "$user_data/filler" "$user_data/filler3" "$user_data"/wendal.xml.unsaved*
start_program "$installed/bin"
running=$started
find_panel "$running"
wait_until 15 grep -q 'title="fromcopy0"' "$plan" ||
    fail "the conflict copy's record was never saved: $(plan_summary "$plan")"
close_messages "$running"
close_program "$running"

# Last, as it takes the X server along: the display goes away (a logout without a session
# manager) after a failed save and the room coming back; the end saves it all the same.
start_program "$installed/bin"
running=$started
find_panel "$running"
fill_up "$user_data"
type_record "endDisplay"
expect_save_failure_shown "$running"
rm -f "$user_data/filler" "$user_data/filler2"
unwatch_process "$x_server" # its end is what is tried here
kill "$x_server"
wait "$x_server" 2>/dev/null || true
wait_until 20 exited "$running" || fail "the program kept running without its X server"
grep -q 'title="endDisplay"' "$plan" || fail "the end of the display did not save endDisplay"
echo "PASS"
