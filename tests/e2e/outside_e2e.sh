#!/usr/bin/env bash
# Changes made to wendal.xml by other programs while the widget runs — a sync tool replacing
# it by rename, an editor rewriting it in place, a conflict copy left beside it, a file that
# arrives broken — are never lost: each edit through the editor lands on what is on disk.
# Usage: outside_e2e.sh <wendaly binary> <lunartosolar.txt> <plan_check>
set -euo pipefail
source "$(dirname "$0")/lib.sh"

require_tools Xvfb xdotool import convert
plan_check=$3
e2e_begin "$1" "$2"
plan="$prog/wendal.xml"

# Replaces the plan file by rename, as sync tools do: <prefix:count>...
replace_plan() {
    local group
    {
        plan_head
        for group in "$@"; do plan_items "${group#*:}" "${group%%:*}"; done
        plan_tail
    } >"$work/incoming.xml"
    mv "$work/incoming.xml" "$plan"
}

titles_are() {
    [ "$(plan_titles "$plan" | tr '\n' ' ')" = "$1" ]
}

expect_titles() {
    wait_until 15 titles_are "$1" ||
        fail "wendal.xml holds '$(plan_titles "$plan" | tr '\n' ' ')', not '$1'"
}

write_plan "$plan" 3 r
start_program
running=$started
find_panel "$running"

# A record added elsewhere, by rename; then an edit here: both kept.
replace_plan r:3 outside:1
sleep 2
type_record "mine"
wait_editor_closed
expect_titles "mine outside0 r0 r1 r2 "

# A record deleted elsewhere, written in place; then an edit here: it stays deleted.
{
    plan_head
    plan_items 1 r
    printf '        <item title="r2" year="2000" month="1" day="1" type="t" LUNAR="0" repeat="1" alarm="0" alarmdate="0" alarmtime="0"/>\n'
    printf '        <item title="mine" year="1960" month="5" day="8" type="family" LUNAR="0" repeat="1" alarm="0" alarmdate="0" alarmtime="0"/>\n'
    plan_tail
} >"$work/inplace.xml"
cat "$work/inplace.xml" >"$plan"
sleep 2
type_record "mine2"
wait_editor_closed
expect_titles "mine mine2 r0 r2 "

# A conflict copy beside it: what the file lacks is merged once, and the copy is moved aside
# as it was, so that no machine sharing the folder merges it again.
copy="$prog/wendal.sync-conflict-20261222-101010-ABCDEFG.xml"
write_plan "$copy" 1 fromcopy
cp -p "$copy" "$work/copy-before.xml"
expect_titles "fromcopy0 mine mine2 r0 r2 "
wait_until 10 has_other_window "$running" || fail "nobody was told what came from the conflict copy"
for box in $(other_windows "$running"); do xdotool windowclose "$box" 2>/dev/null || true; done
wait_until 5 test ! -e "$copy" || fail "the conflict copy was not moved aside"
cmp -s "$copy.merged" "$work/copy-before.xml" || fail "the conflict copy was changed"

# A file that arrives broken: what was held stays shown and is saved with the next edit;
# the broken file itself is kept as a backup as soon as it is seen, and the user told where.
{
    plan_head
    plan_items 2 b
    printf '        <item title="cut" year=<<'
} >"$work/broken.xml"
cp "$work/broken.xml" "$work/broken-before.xml"
mv "$work/broken.xml" "$plan"
wait_until 10 has_other_window "$running" || fail "nobody was told that the file arrived broken"
cmp -s "$prog/wendal.xml.bak" "$work/broken-before.xml" ||
    fail "the broken file was not kept as wendal.xml.bak before anything was saved"
close_messages "$running"
type_record "afterbroken"
expect_titles "afterbroken fromcopy0 mine mine2 r0 r2 "
wait_editor_closed

# A file emptied in place (the first step of a writer, or a crash) is no plan: what is held
# stays and is saved with the next edit; there was nothing in it to keep.
: >"$plan"
sleep 2
type_record "afterempty"
expect_titles "afterbroken afterempty fromcopy0 mine mine2 r0 r2 "
wait_editor_closed
[ "$(ls "$prog" | grep -c '^wendal\.xml\.bak')" -eq 1 ] ||
    fail "the backups are $(ls "$prog" | grep '^wendal\.xml\.bak' | tr '\n' ' ')"

# The data folder removed while the program runs: it is made again with what is held, and
# the user told so.
cp "$prog/wendaly" "$prog/lunartosolar.txt" "$work/"
rm -rf "$prog"
wait_until 10 test -s "$plan" || fail "the data folder was not made again"
expect_titles "afterbroken afterempty fromcopy0 mine mine2 r0 r2 "
wait_until 10 has_other_window "$running" || fail "nobody was told that the folder was made again"
close_messages "$running"
cp "$work/wendaly" "$work/lunartosolar.txt" "$prog/"

# Moved away and another one made in its place: that one is followed.
mv "$prog" "$work/prog-moved"
mkdir "$prog"
mv "$work/prog-moved/wendaly" "$work/prog-moved/lunartosolar.txt" "$prog/"
sleep 2
replace_plan r:3
sleep 2
type_record "innew"
expect_titles "innew r0 r1 r2 "
wait_editor_closed
grep -q innew "$work/prog-moved/wendal.xml" && fail "the folder moved away was written"

# The file deleted elsewhere: what is held is no less there, and is written before the end.
rm "$plan"
sleep 2
close_program "$running"
expect_titles "innew r0 r1 r2 "

# The conflict copy is put back under its name, with a time of its own (a peer that had not
# seen it moved aside).
cp "$work/copy-before.xml" "$copy"
replace_plan r:3

# The conflict copy is not merged a second time: its record, deleted meanwhile, stays
# deleted after a restart.
start_program
again=$started
find_panel "$again"
sleep 2
grep -q fromcopy0 "$plan" && fail "the conflict copy was merged again"
close_program "$again"
echo "PASS"
