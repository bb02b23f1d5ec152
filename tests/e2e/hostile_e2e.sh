#!/usr/bin/env bash
# A hostile wendal.xml beside the program: it still starts within a generous time, shows the
# records it could read, adds a new one through its editor and saves the readable records
# with it, keeps the original as wendal.xml.bak (and says so) when it could not read it to
# its end, and ends normally.
# Usage: hostile_e2e.sh <wendaly binary> <lunartosolar.txt> <plan_check> <case>
#   cases: entity_bomb, 50mb, invalid_utf8, nul_bytes, 100k_items, 1mb_title, malformed_tail
set -euo pipefail
source "$(dirname "$0")/lib.sh"

require_tools Xvfb xdotool import convert awk
plan_check=$3
case_name=$4
START_TIMEOUT=20
e2e_begin "$1" "$2"

plan="$prog/wendal.xml"
expected="$work/expected.txt" # the titles the program must have read, one a line
complete=1                    # whether the file can be read to its end

# <count> titles <prefix>0 ...
titles() {
    awk -v n="$1" -v p="$2" 'BEGIN { for (i = 0; i < n; i++) print p i }'
}

case $case_name in
entity_bomb)
    # Ten levels of ten references each: a billion "lol"s if anything expanded them.
    {
        printf '<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE WENDALY [\n'
        printf '  <!ENTITY lol0 "lol">\n'
        for level in 1 2 3 4 5 6 7 8 9; do
            printf '  <!ENTITY lol%d "' "$level"
            for _ in 1 2 3 4 5 6 7 8 9 10; do printf '&lol%d;' $((level - 1)); done
            printf '">\n'
        done
        printf ']>\n<WENDALY>\n    <DDAY/>\n    <anniversary>\n'
        printf '        <item title="&lol9;" year="2000" month="1" day="1"/>\n'
        plan_items 3 a
        plan_tail
    } >"$plan"
    # Nothing after a document type declaration is trusted.
    : >"$expected"
    complete=0
    ;;
50mb)
    {
        plan_head
        plan_items 3 a
        printf '<!--'
        head -c 52428800 /dev/zero | tr '\0' x
        printf -- '-->\n'
        plan_items 2 b
        plan_tail
    } >"$plan"
    { titles 3 a; titles 2 b; } >"$expected"
    ;;
invalid_utf8)
    {
        plan_head
        plan_items 100 a
        printf '        <item title="\xc3\x28\xff" year="2000" month="1" day="1"/>\n'
        plan_items 2 b
        plan_tail
    } >"$plan"
    titles 100 a >"$expected"
    complete=0
    ;;
nul_bytes)
    {
        plan_head
        plan_items 100 a
        printf '        <item title="nul\0nul" year="2000" month="1" day="1"/>\n'
        plan_items 2 b
        plan_tail
    } >"$plan"
    titles 100 a >"$expected"
    complete=0
    ;;
100k_items)
    write_plan "$plan" 100000 r
    titles 100000 r >"$expected"
    ;;
1mb_title)
    # First in the file and on the same date as the rest, so it is the first row; the second
    # row has a title that overflows its row too, and must look the same.
    long_title=$(head -c 1048576 /dev/zero | tr '\0' T)
    overflowing_title=$(head -c 100 /dev/zero | tr '\0' T)
    {
        plan_head
        for title in "$long_title" "$overflowing_title"; do
            printf '        <item title="%s" year="2000" month="1" day="1" type="t" repeat="1"/>\n' \
                "$title"
        done
        plan_items 3 a
        plan_tail
    } >"$plan"
    { printf '%s\n' "$long_title" "$overflowing_title"; titles 3 a; } >"$expected"
    ;;
malformed_tail)
    {
        plan_head
        plan_items 100 a
        printf '        <item title="cut" year=<<</anniversary>\n'
        plan_items 2 b
    } >"$plan"
    titles 100 a >"$expected"
    complete=0
    ;;
*)
    fail "no such case: $case_name"
    ;;
esac
cp "$plan" "$work/original.xml"
echo "wendal.xml: $(stat -c %s "$plan") bytes"

began=$EPOCHREALTIME
start_program
running=$started
find_panel "$running" "$START_TIMEOUT"
shown=$EPOCHREALTIME
echo "start time ($case_name): $(awk -v a="$began" -v b="$shown" 'BEGIN { printf "%.2f", b - a }') s"

# The first row shows a record, or nothing when none could be read.
xdotool mousemove 20 20
if [ -s "$expected" ]; then
    wait_until "$START_TIMEOUT" first_row_shows_record ||
        fail "the first row shows nothing ($(first_row_colours) colours)"
else
    wait_until "$START_TIMEOUT" pixel_is 15 100 "$LIST_COLOUR" || fail "the list is not drawn"
    first_row_shows_hint ||
        fail "the first row shows something but the empty list's hint although nothing was readable"
fi

if [ "$case_name" = 1mb_title ]; then
    import -window "$window" "$work/rows.png"
    convert "$work/rows.png" -crop 270x42+8+24 +repage rgb:"$work/row1.rgb"
    convert "$work/rows.png" -crop 270x42+8+68 +repage rgb:"$work/row2.rgb"
    cmp -s "$work/row1.rgb" "$work/row2.rgb" ||
        fail "the row of the 1 MB title does not show its beginning as a shorter long title's does"
fi

type_record "added"
wait_until 60 grep -q 'title="added"' "$plan" || fail "the new record was never saved"
printf 'added\n' | LC_ALL=C sort -m - <(LC_ALL=C sort "$expected") >"$work/want.txt"
plan_titles "$plan" >"$work/got.txt"
cmp -s "$work/want.txt" "$work/got.txt" ||
    fail "wendal.xml does not hold the readable records and the new one ($(plan_summary "$plan")):" \
         "$(diff "$work/want.txt" "$work/got.txt" | cut -c1-80 | head -n 6)"

if [ "$complete" -eq 1 ]; then
    [ ! -e "$plan.bak" ] || fail "a backup was kept of a file that was read to its end"
    wait_editor_closed 30
    [ -z "$(other_windows "$running")" ] || fail "a message came up for a file read to its end"
else
    cmp -s "$plan.bak" "$work/original.xml" || fail "wendal.xml.bak is not the original file"
    wait_until 10 has_other_window "$running" || fail "the user was not told of the backup"
fi

close_program "$running"
echo "PASS"
