#!/usr/bin/env bash
# Killed in the middle of saving, the plan file is still whole: it reads to its end and holds
# the records of the last save or of the one before, never fewer. First the store itself,
# saving a 2,000-record plan over and over (fewer records in sanitized builds), killed with
# SIGKILL at two hundred random moments; then the real program, killed right after an edit
# made through its editor, and started again.
# Usage: kill_e2e.sh <wendaly binary> <lunartosolar.txt> <plan_check> <save_loop>
set -euo pipefail
source "$(dirname "$0")/lib.sh"

require_tools Xvfb xdotool import convert awk
plan_check=$3
save_loop=$4
STORE_KILLS=${STORE_KILLS:-200}
PROGRAM_KILLS=${PROGRAM_KILLS:-5}
# Random but repeatable: SEED=<the seed printed> draws the same delays again.
seed=${SEED:-$$}
RANDOM=$seed
echo "seed $seed"
e2e_begin "$1" "$2"

# Seconds between two $EPOCHREALTIME readings, in whole milliseconds.
milliseconds() {
    awk -v a="$1" -v b="$2" 'BEGIN { printf "%d", (b - a) * 1000 }'
}

# Sleeps a random time from 0 to <ms> milliseconds; not at all for 0.
random_sleep() {
    local ms=$((RANDOM * 32768 + RANDOM))
    ms=$((ms % ($1 + 1)))
    [ "$ms" -eq 0 ] || sleep "$(printf '%d.%03d' $((ms / 1000)) $((ms % 1000)))"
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
# Where everything runs several times slower, a smaller store keeps the two hundred runs short;
# the kills are timed by the save anyway.
store_records=$((2000 / SLOWDOWN))
write_plan "$store_plan" "$store_records"
# save_loop talks through a pipe: its lines are read as they come, without polling.
mkfifo "$work/loop.fifo"

# How long a save takes differs widely between builds, machines and moments: kills are
# spread over twice the time of one, as save_loop has lately reported it (microseconds).
save_us=0

# Takes in one line of save_loop: $last is its first word, $reported the records of the last
# save reported done (or of the file read), $count those of the file read.
take_line() {
    local kind records took
    read -r kind records took <<<"$1"
    last=$kind
    case $kind in
    loaded) count=$records reported=$records ;;
    saved) reported=$records save_us=$((save_us ? (3 * save_us + took) / 4 : took)) ;;
    esac
}

# Starts save_loop and reads its first line, "loaded N" once it has checked the file that the
# kill before left.
start_save_loop() {
    local line
    "$save_loop" "$store_plan" >"$work/loop.fifo" 2>"$work/save_loop.log" &
    loop=$!
    exec 3<"$work/loop.fifo"
    read -r -t $((20 * SLOWDOWN)) -u 3 line && [[ $line == "loaded "* ]] ||
        fail "wendal.xml does not read to its end in order: $(cat "$work/save_loop.log")"
    take_line "$line"
}

# Kills save_loop and takes in what it printed before.
kill_save_loop() {
    local status=0 line
    kill -KILL "$loop" 2>/dev/null || true
    wait "$loop" 2>/dev/null || status=$?
    [ "$status" -eq 137 ] || fail "save_loop ended by itself (status $status)"
    while read -r -u 3 line; do
        take_line "$line"
    done
    exec 3<&-
}

# A few saves first, for the time they take.
start_save_loop
for _ in 1 2 3 4 5 6 7 8; do
    read -r -t $((20 * SLOWDOWN)) -u 3 line || fail "save_loop did not save"
    take_line "$line"
done
kill_save_loop

# Each start of save_loop first checks the file that the kill before left.
first_records=$reported
mid_save=0
for ((kill_no = 1; kill_no <= STORE_KILLS; kill_no++)); do
    previous=$reported
    start_save_loop
    # The save that was cut short either reached its rename or left the old file.
    if [ "$count" != "$previous" ] && [ "$count" != $((previous + 1)) ]; then
        fail "kill $((kill_no - 1)): wendal.xml holds $count records after a committed save" \
             "of $previous"
    fi
    random_sleep $((save_us / 500 + 1))
    kill_save_loop
    [ "$last" = saving ] && mid_save=$((mid_save + 1))
    # A save cut short may leave its temporary file; it never takes the plan's place.
    rm -f "$work/store"/wendal.xml.*
done
count=$(records_in_order "$store_plan")
if [ "$count" != "$reported" ] && [ "$count" != $((reported + 1)) ]; then
    fail "kill $STORE_KILLS: wendal.xml is '$count' after a committed save of $reported records"
fi
echo "store of $store_records records: $STORE_KILLS kills, $((count - first_records)) saves" \
     "committed, $mid_save kills inside a save; a save lately took $((save_us / 1000)) ms"
[ "$mid_save" -gt 0 ] || fail "no kill landed inside a save"
[ "$count" -gt "$first_records" ] || fail "no save was committed between the kills"

# The real program: every record it had, plus perhaps the one just confirmed. Kills are
# spread over the time from the last key of an edit to its save, measured first.
plan="$prog/wendal.xml"
write_plan "$plan" 5000
start_program
running=$started
find_panel "$running"
type_record "measured"
began=$EPOCHREALTIME
until grep -q 'title="measured"' "$plan"; do
    [ "$(milliseconds "$began" "$EPOCHREALTIME")" -lt $((20000 * SLOWDOWN)) ] ||
        fail "an edit was not saved"
    sleep 0.01
done
edit_ms=$(($(milliseconds "$began" "$EPOCHREALTIME") + 1))
echo "from the last key of an edit to its save: about $edit_ms ms"
wait_editor_closed
plan_titles "$plan" >"$work/before.txt"

for ((kill_no = 1; kill_no <= PROGRAM_KILLS; kill_no++)); do
    type_record "kill$kill_no"
    random_sleep "$edit_ms"
    kill -KILL "$running"
    wait "$running" 2>/dev/null || true

    summary=$(plan_summary "$plan")
    [ "${summary%% *}" = complete ] || fail "kill $kill_no of the program: wendal.xml is '$summary'"
    plan_titles "$plan" >"$work/after.txt"
    if cmp -s "$work/before.txt" "$work/after.txt"; then
        outcome="old records"
    else
        printf 'kill%s\n' "$kill_no" | LC_ALL=C sort -m - "$work/before.txt" >"$work/expected.txt"
        cmp -s "$work/expected.txt" "$work/after.txt" ||
            fail "kill $kill_no of the program: wendal.xml holds neither the old nor the new" \
                 "records: $(diff "$work/expected.txt" "$work/after.txt" | head -n 5)"
        outcome="new records"
    fi
    echo "program kill $kill_no: $outcome ($summary)"
    mv "$work/after.txt" "$work/before.txt"

    # Started again over a lock whose program was killed, it must take the folder over.
    start_program
    running=$started
    find_panel "$running" 30
done

# A clean end after the last restart keeps every record.
close_program "$running"
plan_titles "$plan" | cmp -s - "$work/before.txt" || fail "a clean end changed the records"
echo "PASS"
