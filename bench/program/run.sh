#!/usr/bin/env bash
# Whole-program benchmarks of the panel against a bare Qt window, under a private X server:
#   1. start to first painted window (and the CPU time used by then), 1,000 and 100,000
#      records, median of RUNS runs
#   2. peak (VmHWM) and steady (VmRSS after HOLD_MS idle) memory of the same runs
#   3. wake-ups (context switches, all threads) over IDLE_SECONDS with the cursor away
#   4. edit -> saved plan file with 10,000 records, in process
# Prints one table at the end. Builds with the bench preset (in build-bench/, or in
# $WENDALY_BENCH_BUILD when set). Needs Xvfb and xdotool; perf is used when present.
# Usage: bench/program/run.sh        (RUNS=11 HOLD_MS=3000 IDLE_SECONDS=60 EDIT_RUNS=50)
set -euo pipefail

RUNS=${RUNS:-11}
HOLD_MS=${HOLD_MS:-3000}
IDLE_SECONDS=${IDLE_SECONDS:-60}
EDIT_RUNS=${EDIT_RUNS:-50}

root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
tools/install-deps
build=${WENDALY_BENCH_BUILD:-build-bench}
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done

echo "== building in $build" >&2
cmake --preset bench -B "$build" >/dev/null
cmake --build "$build" --target wendaly_firstpaint bare_window make_plan bench_edit_save >&2
bin="$root/$build/bench/program"
table="$root/resources/lunartosolar.txt"

work=$(mktemp -d "${TMPDIR:-/tmp}/wendaly-bench.XXXXXX")
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

wait_until() {
    local seconds=$1
    shift
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_until 10 test -s "$work/display" || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

mkdir -p "$work/home" "$work/config" "$work/data" "$work/cache" "$work/tmp"
mkdir -m 700 "$work/run"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
export XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp"
export QT_QPA_PLATFORM=xcb
unset SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS

# Program folders: the program runs portable, with its table and plan file beside it.
echo "== generating plan files" >&2
for n in 1000 100000; do
    mkdir -p "$work/w$n"
    cp "$bin/wendaly_firstpaint" "$work/w$n/wendaly"
    cp "$table" "$work/w$n/lunartosolar.txt"
    "$bin/make_plan" "$n" "$work/w$n/wendal.xml"
done
mkdir -p "$work/bare"
# "text" is the bare window drawing seven rows of Korean text: the floor of any window that
# shows Hangul, given for reference beside the bare window the aims are set against.
names=(bare text w1000 w100000)
declare -A folder=([bare]="$work/bare" [text]="$work/bare" [w1000]="$work/w1000"
                   [w100000]="$work/w100000")
declare -A program=([bare]="$bin/bare_window" [text]="$bin/bare_window" [w1000]="./wendaly"
                    [w100000]="./wendaly")
declare -A option=([text]=--text)

# Starts a program from its folder, its probe output in $2; sets $started. The start time is
# taken by the shell that execs the program, so exec, loading and linking are all counted.
start() {
    local name=$1 out=$2 hold=$3
    (cd "${folder[$name]}" && WENDALY_BENCH_HOLD_MS=$hold WENDALY_BENCH_T0=$EPOCHREALTIME \
        exec "${program[$name]}" ${option[$name]:-}) >"$out" 2>>"$work/$name.log" &
    started=$!
}

field() { awk -v k="$1" '$1 == k { print $2 }' "$2"; }

median() {
    sort -g | awk '{ v[NR] = $1 } END {
        if (NR == 0) { print "nan"; exit }
        print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo "== start-up and memory: $RUNS runs of each, ${HOLD_MS} ms idle before the memory read" >&2
for ((i = 1; i <= RUNS; i++)); do
    for name in "${names[@]}"; do
        out="$work/$name.run$i"
        start "$name" "$out" "$HOLD_MS"
        sleep 60 &
        watchdog=$!
        ended=
        wait -n -p ended "$started" "$watchdog" || true
        if [ "$ended" != "$started" ]; then
            kill "$started" 2>/dev/null || true
            echo "$name run $i did not end" >&2
            exit 1
        fi
        kill "$watchdog" 2>/dev/null || true
        wait "$watchdog" 2>/dev/null || true
        for key in first_paint_ms first_paint_cpu_ms idle_hwm_kb idle_rss_kb; do
            value=$(field "$key" "$out")
            [ -n "$value" ] || { echo "$name run $i printed no $key" >&2; exit 1; }
            echo "$value" >>"$work/$name.$key"
        done
    done
    printf '   run %d: bare %s ms, bare+text %s ms, 1k %s ms, 100k %s ms\n' "$i" \
        "$(field first_paint_ms "$work/bare.run$i")" "$(field first_paint_ms "$work/text.run$i")" \
        "$(field first_paint_ms "$work/w1000.run$i")" \
        "$(field first_paint_ms "$work/w100000.run$i")" >&2
done
declare -A result
for name in "${names[@]}"; do
    for key in first_paint_ms first_paint_cpu_ms idle_hwm_kb idle_rss_kb; do
        result[$name.$key]=$(median <"$work/$name.$key")
    done
done

# Context switches of every thread of a process so far (voluntary + involuntary).
switches() {
    local total=0 status
    for status in /proc/"$1"/task/*/status; do
        total=$((total + $(awk '/^(non)?voluntary_ctxt_switches:/ { s += $2 } END { print s + 0 }' \
            "$status" 2>/dev/null || echo 0)))
    done
    echo "$total"
}
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

echo "== idle: the four programs side by side, cursor away, ${IDLE_SECONDS} s" >&2
declare -A idle_pid
for name in "${names[@]}"; do
    start "$name" "$work/$name.idle" 0
    idle_pid[$name]=$started
    pids+=("$started")
done
for name in "${names[@]}"; do
    wait_until 60 grep -q '^first_paint_ms' "$work/$name.idle" \
        || { echo "$name did not paint" >&2; cat "$work/$name.log" >&2; exit 1; }
done
sleep 2
xdotool mousemove 1270 790
sleep 1
have_perf=0
if command -v perf >/dev/null && perf stat -e context-switches true >/dev/null 2>&1; then
    have_perf=1
    for name in "${names[@]}"; do
        perf stat -x, -e context-switches -p "${idle_pid[$name]}" -o "$work/$name.perf" \
            -- sleep "$IDLE_SECONDS" &
        pids+=($!)
    done
fi
declare -A before_switches before_ticks
for name in "${names[@]}"; do
    before_switches[$name]=$(switches "${idle_pid[$name]}")
    before_ticks[$name]=$(cpu_ticks "${idle_pid[$name]}")
done
sleep "$IDLE_SECONDS"
for name in "${names[@]}"; do
    result[$name.idle_switches]=$(($(switches "${idle_pid[$name]}") - before_switches[$name]))
    result[$name.idle_cpu_ms]=$((($(cpu_ticks "${idle_pid[$name]}") - before_ticks[$name]) * 1000
                                 / $(getconf CLK_TCK)))
    result[$name.perf_switches]=n/a
done
if [ "$have_perf" = 1 ]; then
    sleep 1
    for name in "${names[@]}"; do
        value=$(awk -F, '/context-switches/ { print $1 }' "$work/$name.perf" 2>/dev/null)
        # A task that never ran in the interval has its counter never enabled.
        [ "$value" = "<not counted>" ] && value=0
        result[$name.perf_switches]=${value:-n/a}
    done
fi
for name in "${names[@]}"; do
    kill "${idle_pid[$name]}" 2>/dev/null || true
done

echo "== edit -> saved, 10,000 records, $EDIT_RUNS runs" >&2
QT_QPA_PLATFORM=offscreen "$bin/bench_edit_save" "$table" "$bin/make_plan" 10000 "$EDIT_RUNS" \
    >"$work/edit.out"
cat "$work/edit.out" >&2

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f MiB", k / 1024 }'; }
row() {
    printf '| %-36s | %12s | %12s | %12s | %12s | %6s | %6s | %8s | %-26s |\n' "$@"
}
# One measured row: label, result key, unit formatter, aim.
measured() {
    local label=$1 key=$2 format=$3 aim=$4 name
    local cells=()
    for name in bare text w1000 w100000; do
        cells+=("$($format "${result[$name.$key]}")")
    done
    row "$label" "${cells[@]}" "$(ratio "${result[w1000.$key]}" "${result[bare.$key]}")" \
        "$(ratio "${result[w100000.$key]}" "${result[bare.$key]}")" \
        "$(ratio "${result[w1000.$key]}" "${result[text.$key]}")" "$aim"
}
ms() { echo "$1 ms"; }
plain() { echo "$1"; }

echo
echo "Wendaly whole-program benchmarks ($(date -u +%Y-%m-%dT%H:%MZ), $(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg))"
echo "Columns: bare window, bare window + Korean text, the program with 1,000 and 100,000 records;"
echo "ratios of 1k and 100k to the bare window, and of 1k to the bare window with text."
row "measure (median of $RUNS runs)" "bare" "bare+text" "1,000 rec" "100,000 rec" "1k/b" "100k/b" "1k/text" "aim"
row "------------------------------------" "------------" "------------" "------------" "------------" \
    "------" "------" "--------" "--------------------------"
measured "start to first paint" first_paint_ms ms "1k <= 1.5x, 100k <= 3x"
measured "  CPU time used by then" first_paint_cpu_ms ms "(less sensitive to load)"
measured "peak memory (VmHWM)" idle_hwm_kb mib "1k <= 1.3x"
measured "steady memory (VmRSS after ${HOLD_MS} ms)" idle_rss_kb mib "1k <= 1.3x"
measured "idle ${IDLE_SECONDS} s: context switches" idle_switches plain "= bare"
measured "idle ${IDLE_SECONDS} s: perf context-switches" perf_switches plain "= bare"
measured "idle ${IDLE_SECONDS} s: CPU time" idle_cpu_ms ms ""
echo
echo "Edit -> saved, 10,000 records, median of $EDIT_RUNS runs (aim: confirm -> committed <= 50 ms):"
awk '$1 ~ /_ms$/ { name = $1; sub(/_ms$/, "", name); gsub(/_/, " ", name); value = $2
                   $1 = $2 = ""; printf "  %-18s %9s ms %s\n", name, value, $0 }' "$work/edit.out"
