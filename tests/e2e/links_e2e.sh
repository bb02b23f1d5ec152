#!/usr/bin/env bash
# A link, a FIFO or a folder at one of the names the program keeps its files under (a sync
# peer can plant any of them): wendal.xml, wendal.ini or wendaly.ics. Over two runs with an
# edit in the first, every start shows the panel and every "X" ends it; nothing is read or
# written through a link, and the file it points at (outside the program's folders) stays as
# it was and is copied nowhere. What stands at wendal.xml or wendal.ini is told at start. The
# save puts a regular file of the program's own in the place of a link or FIFO; a folder stays,
# and the failed save is told.
# Usage: links_e2e.sh <wendaly binary> <lunartosolar.txt> <plan_check> <case>
#   cases: plan_link, plan_fifo, plan_dir, ini_link, ini_fifo, ini_dir, feed_link, feed_fifo,
#          feed_dir
set -euo pipefail
source "$(dirname "$0")/lib.sh"

require_tools Xvfb xdotool mkfifo import convert
plan_check=$3
case_name=$4
PIN_X=260
e2e_begin "$1" "$2"

plan="$prog/wendal.xml"
ini="$prog/wendal.ini"
feed="$prog/wendaly.ics"
case $case_name in
plan_*) at=$plan ;;
ini_*) at=$ini ;;
feed_*) at=$feed ;;
*) fail "no such case: $case_name" ;;
esac
kind=${case_name#*_}
name=$(basename "$at")

# The records wendal.xml is to hold in the end, one title a line: the plan's own (a link at
# wendal.xml has none to give) and the one added.
if [ "$at" = "$plan" ]; then
    echo added >"$work/want.txt"
else
    write_plan "$plan" 3
    printf '%s\n' r0 r1 r2 added | LC_ALL=C sort >"$work/want.txt"
fi
if [ "$at" = "$feed" ]; then
    printf '[wendal]\nICalendarFeed=1\n' >"$ini"
fi

# What a link points at: a file of the user's own outside the program's folders, readable by
# nobody else. For wendal.xml a plan, whose record would show in the list and in the file saved
# if it were read; else a key, whose lines a settings file read through the link would carry
# into the one written.
marker="FAKE-KEY-$RANDOM$RANDOM$RANDOM"
secret=
if [ "$kind" = link ]; then
    mkdir -m 700 "$work/secret"
    if [ "$at" = "$plan" ]; then
        secret="$work/secret/anniversaries.xml"
        {
            plan_head
            printf '        <item title="%s" year="2000" month="1" day="1" type="t" repeat="1"/>\n' "$marker"
            plan_tail
        } >"$secret"
    else
        secret="$work/secret/id_rsa"
        printf -- '-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAABG5vbmU%s\n-----END OPENSSH PRIVATE KEY-----\n' \
            "$marker" >"$secret"
    fi
    chmod 600 "$secret"
    cp "$secret" "$work/secret.orig"
fi

case $kind in
link) ln -s "$secret" "$at" ;;
fifo) mkfifo "$at" ;;
dir) mkdir "$at" ;;
*) fail "no such case: $case_name" ;;
esac

# wendal.xml is a regular file that the program's reader reads to its end, with the records
# it is to hold.
plan_holds_edit() {
    [ -f "$plan" ] && ! [ -L "$plan" ] && [ "$(plan_summary "$plan" | cut -d' ' -f1)" = complete ] &&
        plan_titles "$plan" | cmp -s - "$work/want.txt"
}

# The name holds a regular file of the program's own. (Looked at before it is read: a FIFO
# left in place would block the reading.)
own_file_in_place() {
    [ -f "$at" ] && ! [ -L "$at" ] || return 1
    case $at in
    "$plan") plan_holds_edit ;;
    "$ini") grep -q '^IsTop=' "$ini" ;;
    *) [ "$(head -n1 "$feed" | tr -d '\r')" = BEGIN:VCALENDAR ] && grep -q '^SUMMARY:added' "$feed" ;;
    esac
}

# What stands at wendal.xml or wendal.ini is told in the program's own box as the panel
# comes up; the box is then dismissed. Nothing is read from wendaly.ics: nothing to tell.
expect_told_at_start() {
    [ "$at" != "$feed" ] || return 0
    wait_until 20 has_other_window "$running" || fail "nobody was told about the $kind at $name"
    [ "$(xdotool getwindowname "$(other_windows "$running" | head -n1)")" = Wendaly ] ||
        fail "the window that came up is not the program's message"
    close_messages "$running"
}

# Ends the program with the caption's "X". A save that fails as it ends is told in a box the
# program waits on: it is answered with Enter.
end_program() {
    click_button "$CLOSE_X"
    wait_until 20 eval "exited $1 || has_other_window $1" || fail "the program did not end after X"
    if ! exited "$1"; then
        xdotool windowfocus --sync "$(other_windows "$1" | head -n1)" 2>/dev/null || true
        xdotool key Return
        wait_until 20 exited "$1" || fail "the program did not end after its last message"
    fi
}

start_program
running=$started
# A program stuck on a FIFO would not end on the cleanup's TERM either.
trap 'kill -KILL "$running" 2>/dev/null || true; cleanup' EXIT
find_panel "$running"
expect_told_at_start

type_record added
# The record's save writes wendal.xml, then wendaly.ics: a folder at either fails it.
if [ "$kind" = dir ] && [ "$at" != "$ini" ]; then
    expect_save_failure_shown "$running"
    close_messages "$running"
fi
if [ "$at" != "$plan" ] || [ "$kind" != dir ]; then
    wait_until 30 plan_holds_edit || fail "the new record was never saved: $(plan_summary "$plan")"
fi
wait_editor_closed 30
# The pin writes the settings at once, while the program runs, and not only at its end.
if [ "$at" = "$ini" ]; then
    click_button "$PIN_X"
    [ "$kind" != dir ] || expect_save_failure_shown "$running"
fi
if [ "$kind" = dir ]; then
    [ -d "$at" ] && ! [ -L "$at" ] || fail "the folder at $name was not left as it was"
else
    wait_until 30 own_file_in_place || fail "no file of the program's own took the place of the $kind at $name"
    [ -z "$(other_windows "$running")" ] || fail "a message came up after saves that worked"
fi
close_messages "$running"
end_program "$running"

# Again, on what the first run left: a folder is told again, a file put in place is not.
start_program
running=$started
find_panel "$running"
if [ "$kind" = dir ]; then
    expect_told_at_start
else
    xdotool mousemove 20 20
    wait_until 30 list_is_loaded || fail "the list did not show the plan on the second start"
    sleep "$SLOWDOWN"
    [ -z "$(other_windows "$running")" ] || fail "a message came up on the start after the $kind was replaced"
fi
close_messages "$running"
end_program "$running"

if [ -n "$secret" ]; then
    [ -f "$secret" ] && ! [ -L "$secret" ] && cmp -s "$secret" "$work/secret.orig" ||
        fail "the file the link at $name points at was changed"
    [ "$(stat -c %a "$secret")" = 600 ] || fail "the file the link points at has mode $(stat -c %a "$secret")"
    # Links are not followed here either: only what is in these folders counts.
    copies=$(find "$prog" "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" \
                  "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR" "$TMPDIR" -type f -exec grep -lF -e "$marker" {} + || true)
    [ -z "$copies" ] || fail "what the link points at was copied into:" $copies
fi
if [ "$kind" = dir ]; then
    [ -d "$at" ] && ! [ -L "$at" ] || fail "the folder at $name was not left as it was"
else
    own_file_in_place || fail "after the second run, $name is not the program's own file"
fi
if [ "$at" != "$plan" ] || [ "$kind" != dir ]; then
    plan_holds_edit || fail "wendal.xml does not hold its records and the new one: $(plan_summary "$plan")"
fi
echo "PASS"
