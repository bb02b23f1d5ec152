#!/usr/bin/env bash
# Two starts on one data folder: the second brings the running panel to the front (from
# under another window) and ends, with success, without touching the data, while an edit is
# open in the first; that edit and a later one both reach wendal.xml. Under a window manager
# too (WENDALY_E2E_WM=openbox).
# Usage: twostart_e2e.sh <wendaly binary> <lunartosolar.txt> <plan_check>
set -euo pipefail
source "$(dirname "$0")/lib.sh"

require_tools Xvfb xdotool import convert xmessage xwininfo
plan_check=$3
e2e_begin "$1" "$2"
plan="$prog/wendal.xml"

# Client windows, the front one first, each with its name.
stacking() {
    local id
    for id in $(client_stacking); do
        echo "$((id)) $(xdotool getwindowname "$id" 2>/dev/null || true)"
    done
}

# Passes when the panel is in front of the covering window.
panel_in_front() {
    local now
    now=$(stacking)
    awk -v panel="$window" '
        $1 == panel { print "panel"; exit }
        $2 == "cover" { print "cover"; exit }' <<<"$now" | grep -qx panel
}

start_program
first=$started
find_panel "$first"
type_record "one"
wait_until 10 grep -q 'title="one"' "$plan" 2>/dev/null || fail "the first edit was not saved"
wait_editor_closed

# A pinned panel stays above other windows under a window manager: unpinned, so that
# another window can cover it.
click_button 260
# An edit left open, and another window over the panel.
type_record "two" family -
cover_listed() {
    local now
    now=$(stacking)
    grep -q ' cover$' <<<"$now"
}
xmessage -title cover -geometry 300x340+300+50 "cover" >>"$work/xmessage.log" 2>&1 &
cover=$!
wait_until 10 cover_listed || fail "the covering window did not appear"
panel_in_front && fail "the covering window is not over the panel: $(stacking)"
md5sum "$plan" "$prog/wendal.ini" >"$work/plan.md5"

start_program
second=$started
wait_until 15 exited "$second" || fail "a second program on the same folder kept running"
status=0
wait "$second" || status=$?
[ "$status" -eq 0 ] || fail "the second start, which raised the running panel, ended with $status"
exited "$first" && fail "the running program ended when a second one started"
wait_until 10 panel_in_front || fail "the second start did not bring the panel to the front: $(stacking)"
md5sum -c --status "$work/plan.md5" || fail "the second start changed wendal.xml or wendal.ini"
kill "$cover"
wait "$cover" 2>/dev/null || true

# The open edit goes on where it was, then one more.
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key Return
wait_until 10 grep -q 'title="two"' "$plan" || fail "the edit open during the second start was lost"
wait_editor_closed
type_record "three"
wait_until 10 grep -q 'title="three"' "$plan" || fail "the edit after the second start was lost"
wait_editor_closed
close_program "$first"
printf '%s\n' one three two | cmp -s - <(plan_titles "$plan") ||
    fail "wendal.xml does not hold the three edits once each: $(plan_titles "$plan" | tr '\n' ' ')"
grep -qxF '[wendal]' "$prog/wendal.ini" || fail "the first program wrote no wendal.ini at its end"
echo "PASS"
