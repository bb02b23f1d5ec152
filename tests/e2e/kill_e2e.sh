#!/usr/bin/env bash
# Killed in the middle of saving, the plan file is still whole: it reads to its end and holds
# the records of the last save or of the one before, never fewer. First the store itself,
# saving a 2,000-record plan over and over, killed with SIGKILL at random moments; then the
# real program, killed right after an edit made through its editor, and started again.
# Usage: kill_e2e.sh <wendaly binary> <lunartosolar.txt> <plan_check> <save_loop>
set -euo pipefail
source "$(dirname "$0")/lib.sh"

require_tools Xvfb xdotool import convert awk
plan_check=$3
save_loop=$4
STORE_KILLS=${STORE_KILLS:-200}
PROGRAM_KILLS=${PROGRAM_KILLS:-6}
# Random but repeatable: a failure names the seed that makes it again.
seed=${SEED:-$$}
RANDOM=$seed
echo "seed $seed"
e2e_begin "$1" "$2"

# The records of the last save a save_loop run reported done (or of the file it read).
last_reported() {
    awk '$1 != "saving" { n = $2 } END { print n + 0 }' "$1"
}

# Polls more often than wait_until: this waits two hundred times.
wait_for_output() {
    local deadline=$((SECONDS + 20))
    until [ -s "$1" ]; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.005
    done
}

# The number of records when <file> reads to its end and holds r0, r1, ... in that order;
# else what the reader made of it.
records_in_order() {
    "$plan_check" "$1" --titles | awk '
        NR == 1 { summary = $0; count = $2; ok = $1 == "complete"; next }
        $0 != "r" (NR - 2) { ok = 0 }
        END { if (ok && NR == count + 1) print count; else print "not in order: " summary }'
}

store_plan="$work/store/wendal.xml"
mkdir -p "$work/store"
write_plan "$store_plan" 2000
records=2000
mid_save=0
for ((kill_no = 1; kill_no <= STORE_KILLS; kill_no++)); do
    : >"$work/loop.out"
    "$save_loop" "$store_plan" >>"$work/loop.out" 2>>"$work/save_loop.log" &
    loop=$!
    wait_for_output "$work/loop.out" || fail "save_loop did not read the plan"
    sleep "$(printf '0.%03d' $((RANDOM % 40)))"
    kill -KILL "$loop" 2>/dev/null || true
    status=0
    wait "$loop" 2>/dev/null || status=$?
    [ "$status" -eq 137 ] || fail "save_loop ended by itself (status $status) before kill $kill_no"

    reported=$(last_reported "$work/loop.out")
    [ "$reported" -ge "$records" ] ||
        fail "kill $kill_no: save_loop reported $reported records, the file held $records"
    count=$(records_in_order "$store_plan")
    # The save that was cut short either reached its rename or left the old file.
    if [ "$count" != "$reported" ] && [ "$count" != $((reported + 1)) ]; then
        fail "kill $kill_no: wendal.xml is '$count' after a committed save of $reported records"
    fi
    [ "$(tail -n1 "$work/loop.out" | cut -d' ' -f1)" = saving ] && mid_save=$((mid_save + 1))
    # A save cut short may leave its temporary file; it never takes the plan's place.
    rm -f "$work/store"/wendal.xml.*
    records=$count
done
echo "[${SECONDS}s] store: $STORE_KILLS kills, $((records - 2000)) saves committed, $mid_save kills inside a save"
[ "$mid_save" -gt 0 ] || fail "no kill landed inside a save"

# The real program: every record it had, plus perhaps the one just confirmed.
plan="$prog/wendal.xml"
write_plan "$plan" 5000
plan_titles "$plan" >"$work/before.txt"
for ((kill_no = 1; kill_no <= PROGRAM_KILLS; kill_no++)); do
    start_program
    running=$started
    # Started again over a lock whose program was killed, it must take the folder over.
    find_panel "$running" 30
    type_record "kill$kill_no"
    sleep "$(printf '0.%03d' $((RANDOM % 150)))"
    kill -KILL "$running"
    wait "$running" 2>/dev/null || true

    summary=$(plan_summary "$plan")
    [ "${summary%% *}" = complete ] || fail "kill $kill_no of the program: wendal.xml is '$summary'"
    plan_titles "$plan" >"$work/after.txt"
    if ! cmp -s "$work/before.txt" "$work/after.txt"; then
        printf 'kill%s\n' "$kill_no" | LC_ALL=C sort -m - "$work/before.txt" >"$work/expected.txt"
        cmp -s "$work/expected.txt" "$work/after.txt" ||
            fail "kill $kill_no of the program: wendal.xml holds neither the old nor the new" \
                 "records: $(diff "$work/expected.txt" "$work/after.txt" | head -n 5)"
    fi
    echo "[${SECONDS}s] program kill $kill_no: $summary"
    mv "$work/after.txt" "$work/before.txt"
done

# Once more after the last kill, and a clean end keeps every record.
start_program
running=$started
find_panel "$running" 30
close_program "$running"
plan_titles "$plan" | cmp -s - "$work/before.txt" || fail "a clean end changed the records"
echo "PASS"
