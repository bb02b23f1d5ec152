#!/usr/bin/env bash
# Special files where the program reads (a sync peer can plant links, a FIFO or a device): in
# place of wendal.xml or wendal.ini, or as a conflict copy; and hostile conflict copies (markup
# in names and titles, hundreds of copies, a huge one). For each the panel comes up within a
# few seconds, SIGTERM ends it, and nothing outside the data folder is read into wendal.xml;
# what came from copies is told in one message box that fits the screen.
# Usage: special_e2e.sh <wendaly binary> <lunartosolar.txt> <plan_check> <case>
#   cases: plan_fifo, plan_zero, plan_urandom, ini_fifo, ini_zero, copy_link_out, copy_fifo,
#          copy_markup, copy_many, copy_huge
set -euo pipefail
source "$(dirname "$0")/lib.sh"

require_tools Xvfb xdotool mkfifo
plan_check=$3
case_name=$4
e2e_begin "$1" "$2"

plan="$prog/wendal.xml"
copy="$prog/wendal.sync-conflict-20261222-101010-ABCDEFG.xml"
# Another program's XML outside the folder, which a planted link would bring in.
secret="$work/elsewhere.xml"
{
    plan_head
    printf '        <item title="secret" year="2000" month="1" day="1" password="hunter2"/>\n'
    plan_tail
} >"$secret"

case $case_name in
plan_fifo) mkfifo "$plan" ;;
plan_zero) ln -s /dev/zero "$plan" ;;
plan_urandom) ln -s /dev/urandom "$plan" ;;
ini_fifo) write_plan "$plan" 3; mkfifo "$prog/wendal.ini" ;;
ini_zero) write_plan "$plan" 3; ln -s /dev/zero "$prog/wendal.ini" ;;
copy_link_out) write_plan "$plan" 3; ln -s "$secret" "$copy" ;;
copy_fifo) write_plan "$plan" 3; mkfifo "$copy" ;;
copy_markup)
    write_plan "$plan" 3
    # Rendered as rich text, the image alone would make the box larger than the screen.
    {
        plan_head
        printf '        <item title="&lt;img width=4000 height=3000&gt;" year="2000" month="1" day="1"/>\n'
        printf '        <item title="&lt;a href=&quot;file:///etc/passwd&quot;&gt;&lt;h1&gt;link&lt;/h1&gt;&lt;/a&gt;" year="2000" month="1" day="2"/>\n'
        plan_tail
    } >"$prog/wendal.sync-conflict-<b>x<br><br><br>.xml"
    ;;
copy_many)
    write_plan "$plan" 3
    for i in $(seq 300); do write_plan "$prog/wendal.sync-conflict-2026$i.xml" 1 "copy${i}_"; done
    ;;
copy_huge) write_plan "$plan" 3; write_plan "$copy" 100000 huge ;;
*) fail "no such case: $case_name" ;;
esac

start_program
running=$started
find_panel "$running" 10
case $case_name in
copy_markup | copy_many | copy_huge)
    wait_until 20 has_other_window "$running" || fail "nobody was told what came from the copies"
    sleep $SLOWDOWN
    [ "$(other_windows "$running" | wc -l)" = 1 ] ||
        fail "$(other_windows "$running" | wc -l) message boxes for the copies"
    read -r screen_width screen_height < <(xdotool getdisplaygeometry)
    eval "$(xdotool getwindowgeometry --shell "$(other_windows "$running")")"
    [ "$WIDTH" -le "$screen_width" ] && [ "$HEIGHT" -le "$screen_height" ] ||
        fail "a message box of ${WIDTH}x$HEIGHT on a screen of ${screen_width}x$screen_height"
    ;;
esac
# Whatever it said about the file, it goes on answering and ends on SIGTERM.
sleep $((2 * SLOWDOWN))
exited "$running" && fail "the program ended on its own"
kill -TERM "$running"
wait_until 10 exited "$running" || fail "SIGTERM did not end the program"

# (A FIFO or a device left in place is not read here either.)
if [ -f "$plan" ] && ! [ -L "$plan" ]; then
    grep -q hunter2 "$plan" && fail "a file outside the folder was read into wendal.xml"
fi
case $case_name in
ini_* | copy_link_out | copy_fifo)
    # The plan file is untouched and whole.
    [ "$("$plan_check" "$plan" --titles | tail -n +2 | wc -l)" = 3 ] ||
        fail "wendal.xml lost records: $(plan_summary "$plan")"
    ;;
esac
case $case_name in
ini_zero)
    # Never written through: the link was replaced by a settings file of its own.
    [ -f "$prog/wendal.ini" ] && ! [ -L "$prog/wendal.ini" ] ||
        fail "the link to /dev/zero is still there, or no settings file took its place"
    grep -q '^IsTop=' "$prog/wendal.ini" || fail "wendal.ini holds no settings"
    ;;
copy_fifo | copy_link_out)
    [ -p "$copy" ] || [ -L "$copy" ] || fail "the conflict copy was touched"
    ;;
copy_markup | copy_many | copy_huge)
    # Every record of the copies is in the plan file, as text.
    expected=$((3 + $(cat "$prog"/wendal.sync-conflict-*.merged | grep -c '<item')))
    [ "$("$plan_check" "$plan" --titles | tail -n +2 | wc -l)" = "$expected" ] ||
        fail "wendal.xml does not hold the copies' records: $(plan_summary "$plan")"
    ;;
esac
echo "PASS"
