#!/usr/bin/env bash
# A hostile wendal.xml beside the program: it still starts within a generous time, shows the
# records it could read, adds a new one through its editor and saves the readable records
# with it, keeps the original as wendal.xml.bak and says so at start when it could not read
# it to its end, and ends normally.
# With "arriving" the program runs on a small valid file while each hostile file arrives from
# outside (by rename as a sync tool does, or written in place): it goes on answering within
# a bounded memory; a file it reads to its end becomes what it shows and saves, and over one
# it cannot, the records held stay shown and are saved with the next edit, the file kept as
# a backup.
# Usage: hostile_e2e.sh <wendaly binary> <lunartosolar.txt> <plan_check> <case|arriving>
#   cases: entity_bomb, 50mb, invalid_utf8, nul_bytes, 100k_items, 1mb_title, malformed_tail
set -euo pipefail
source "$(dirname "$0")/lib.sh"

require_tools Xvfb xdotool import convert awk
plan_check=$3
case_name=$4
START_TIMEOUT=20
ALL_CASES=(entity_bomb 50mb invalid_utf8 nul_bytes 100k_items 1mb_title malformed_tail)
# Written in place by an editor rather than replaced by rename.
IN_PLACE_CASES=" nul_bytes malformed_tail "
# The most memory the program may ever have taken while reading any of them, in kB. The
# largest is a 50 MB file; a sanitized build carries its shadow memory on top.
MEMORY_BOUND_KB=$((400 * 1024 * (SLOWDOWN > 1 ? 2 : 1)))
e2e_begin "$1" "$2"

plan="$prog/wendal.xml"
expected="$work/expected.txt" # the titles the program must have read, one a line
complete=1                    # whether the file can be read to its end

# <count> titles <prefix>0 ...
titles() {
    awk -v n="$1" -v p="$2" 'BEGIN { for (i = 0; i < n; i++) print p i }'
}

# Writes the hostile file of case <case> to <file>; sets $expected and $complete.
write_case() {
    local file=$2 level long_title overflowing_title title
    complete=1
    case $1 in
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
        } >"$file"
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
        } >"$file"
        { titles 3 a; titles 2 b; } >"$expected"
        ;;
    invalid_utf8)
        {
            plan_head
            plan_items 100 a
            printf '        <item title="\xc3\x28\xff" year="2000" month="1" day="1"/>\n'
            plan_items 2 b
            plan_tail
        } >"$file"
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
        } >"$file"
        titles 100 a >"$expected"
        complete=0
        ;;
    100k_items)
        write_plan "$file" 100000 r
        titles 100000 r >"$expected"
        ;;
    1mb_title)
        # First in the file and on the same date as the rest, so it is the first row; the
        # second row has a title that overflows its row too, and must look the same.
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
        } >"$file"
        { printf '%s\n' "$long_title" "$overflowing_title"; titles 3 a; } >"$expected"
        ;;
    malformed_tail)
        {
            plan_head
            plan_items 100 a
            printf '        <item title="cut" year=<<</anniversary>\n'
            plan_items 2 b
        } >"$file"
        titles 100 a >"$expected"
        complete=0
        ;;
    *)
        fail "no such case: $1"
        ;;
    esac
}

# The file now at <path> is watched by the program: its file watcher lists the inodes it
# watches (in hex) in its inotify descriptor's fdinfo, and takes in a file that replaced
# the old one just before it reads it.
watching() {
    grep -qs "^inotify .* ino:$(printf '%x' "$(stat -c %i "$1")") " /proc/"$running"/fdinfo/*
}

watched_inodes() {
    grep -hs '^inotify' /proc/"$running"/fdinfo/* | grep -o ' ino:[0-9a-f]*' | while read -r ino; do
        printf '%d ' "0x${ino#ino:}"
    done
}

# The largest the program's resident memory has been, in kB.
peak_memory_kb() {
    awk '$1 == "VmHWM:" { print $2 }' /proc/"$running"/status
}

# The first row of the list as raw pixels, to <file>.
first_row_to() {
    import -window "$window" "$work/row.png"
    convert "$work/row.png" -crop 270x42+8+24 +repage rgb:"$1"
}

first_row_is() {
    first_row_to "$work/row-now.rgb" && cmp -s "$work/row-now.rgb" "$1"
}

first_row_is_not() {
    first_row_to "$work/row-now.rgb" && ! cmp -s "$work/row-now.rgb" "$1"
}

# The program answers a user: Enter opens the editor, Escape closes it again. What it was
# doing when the key came (reading a file that arrived) is done by then. Keys rather than a
# click on "N": the edit that follows clicks there, and two clicks in a row on the caption
# are a double click.
answers() {
    xdotool mousemove 20 20 windowfocus --sync "$window" 2>/dev/null || true
    xdotool key Return
    wait_until 10 pixel_is 15 100 "$EDITOR_COLOUR" || fail "$case_name: the editor did not open"
    xdotool key Escape
    wait_editor_closed 10
}

# The next edit saves the records <want> holds (one title a line) and the new one.
expect_edit_saves() {
    type_record "added"
    wait_until 60 grep -q 'title="added"' "$plan" || fail "$case_name: the new record was never saved"
    printf 'added\n' | LC_ALL=C sort -m - <(LC_ALL=C sort "$1") >"$work/want.txt"
    plan_titles "$plan" >"$work/got.txt"
    cmp -s "$work/want.txt" "$work/got.txt" ||
        fail "$case_name: wendal.xml does not hold the records it should and the new one" \
             "($(plan_summary "$plan")):" "$(diff "$work/want.txt" "$work/got.txt" | cut -c1-80 | head -n 6)"
}

# Each hostile file arrives while the program runs on a few records.
arriving() {
    local held="$work/held.xml" held_titles="$work/held.txt" backups=0 backup
    write_plan "$held" 3 held
    titles 3 held >"$held_titles"
    cp "$held" "$plan"
    start_program
    running=$started
    # A program that stopped answering would not end on the cleanup's TERM either.
    trap 'kill -KILL "$running" 2>/dev/null || true; cleanup' EXIT
    find_panel "$running" "$START_TIMEOUT"
    xdotool mousemove 20 20
    wait_until "$START_TIMEOUT" first_row_shows_record || fail "the first record is not shown"
    first_row_to "$work/held-row.rgb"

    for case_name in "${ALL_CASES[@]}"; do
        write_case "$case_name" "$work/incoming.xml"
        cp "$work/incoming.xml" "$work/original.xml"
        if [[ $IN_PLACE_CASES == *" $case_name "* ]]; then
            echo "$case_name: written in place, $(stat -c %s "$work/incoming.xml") bytes"
            cat "$work/incoming.xml" >"$plan"
            # Nothing to see from outside while the watcher settles and reads it.
            sleep $((2 * SLOWDOWN))
        else
            echo "$case_name: replaced by rename, $(stat -c %s "$work/incoming.xml") bytes"
            mv "$work/incoming.xml" "$plan"
            wait_until 10 watching "$plan" || fail "$case_name: the program does not watch the new file" \
                "(inode $(stat -c %i "$plan"); it watches $(watched_inodes))"
        fi
        exited "$running" && fail "$case_name: the program ended when the file arrived"
        if [ "$complete" -eq 0 ]; then
            # Kept and said as soon as it is seen, before anything is saved over it.
            wait_until 10 has_other_window "$running" ||
                fail "$case_name: the user was not told that the file could not be read to its end"
            backups=$((backups + 1))
            backup="$prog/wendal.xml.bak"
            [ "$backups" -eq 1 ] || backup+=".$backups"
            cmp -s "$backup" "$work/original.xml" || fail "$case_name: $(basename "$backup") is not the file that arrived"
            close_messages "$running"
        fi
        answers

        if [ "$complete" -eq 1 ]; then
            first_row_is_not "$work/held-row.rgb" ||
                fail "$case_name: the list still shows the records held before the file arrived"
            expect_edit_saves "$expected"
            wait_editor_closed 30
            [ -z "$(other_windows "$running")" ] || fail "$case_name: a message came up for a file read to its end"
        else
            first_row_is "$work/held-row.rgb" ||
                fail "$case_name: the list no longer shows the records held before the file arrived"
            expect_edit_saves "$held_titles"
            wait_editor_closed 30
            [ -z "$(other_windows "$running")" ] || fail "$case_name: the backup was told a second time"
        fi
        [ "$(ls "$prog" | grep -c '^wendal\.xml\.bak')" -eq "$backups" ] ||
            fail "$case_name: the backups are $(ls "$prog" | grep '^wendal\.xml\.bak' | tr '\n' ' '), not $backups"
        [ "$(peak_memory_kb)" -lt "$MEMORY_BOUND_KB" ] ||
            fail "$case_name: the program took $(peak_memory_kb) kB, more than $MEMORY_BOUND_KB kB"
        echo "$case_name: peak memory $(peak_memory_kb) kB"

        # Back to the few records for the next file.
        cp "$held" "$work/incoming.xml"
        mv "$work/incoming.xml" "$plan"
        wait_until 10 watching "$plan" || fail "$case_name: the program does not watch the file put back"
        wait_until 30 first_row_is "$work/held-row.rgb" || fail "$case_name: the file put back is not shown"
    done

    close_program "$running"
    cmp -s <(plan_titles "$plan") "$held_titles" || fail "the file put back was not what was saved at the end"
    echo "PASS"
}

if [ "$case_name" = arriving ]; then
    arriving
    exit 0
fi

write_case "$case_name" "$plan"
cp "$plan" "$work/original.xml"
echo "wendal.xml: $(stat -c %s "$plan") bytes"

began=$EPOCHREALTIME
start_program
running=$started
find_panel "$running" "$START_TIMEOUT"
shown=$EPOCHREALTIME
echo "start time ($case_name): $(awk -v a="$began" -v b="$shown" 'BEGIN { printf "%.2f", b - a }') s"
if [ "$complete" -eq 0 ]; then
    # Said at start, the original already kept: before anything is saved.
    wait_until "$START_TIMEOUT" has_other_window "$running" ||
        fail "the user was not told that the file could not be read to its end"
    cmp -s "$plan.bak" "$work/original.xml" || fail "wendal.xml.bak is not the original file"
    close_messages "$running"
fi

# The first row shows a record, or nothing when none could be read.
xdotool mousemove 20 20
if [ -s "$expected" ]; then
    wait_until "$START_TIMEOUT" first_row_shows_record ||
        fail "the first row shows nothing ($(first_row_colours) colours)"
else
    wait_until "$START_TIMEOUT" pixel_is 15 100 "$LIST_COLOUR" || fail "the list is not drawn"
    wait_until "$START_TIMEOUT" first_row_shows_hint ||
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
    [ ! -e "$plan.bak.2" ] || fail "a second backup was kept"
fi

close_program "$running"
echo "PASS"
