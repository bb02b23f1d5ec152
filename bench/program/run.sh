#!/usr/bin/env bash
# Whole-program benchmarks of the panel against two floors of the toolkit, under a private X
# server, every program started in turn (the order turns each round) so that they share the
# machine's state:
#   bare     a bare Qt tool window of the panel's size and place
#   floor    the same window painting one line of Korean text: the "Korean floor", the least
#            any panel that shows Hangul pays
#   1k 100k  the program with 1,000 and 100,000 records
# and, when WENDALY_BENCH_BASE names the bench/program folder of another build (an older
# commit, say), that build's program on the same plan files, as "base 1k" and "base 100k".
#   1. start to first painted window (and the CPU time used by then), median of RUNS rounds
#   2. peak (VmHWM) and steady (VmRSS after HOLD_MS idle) memory of the same runs
#   3. wake-ups (context switches, all threads) over IDLE_SECONDS with the cursor away
#   4. heap held per record by the store at 100,000 records (malloc's own count)
#   5. edit -> saved plan file with 10,000 records, in process
# Prints every median, then each aim with its ratio. Builds with the bench preset (in
# build-bench/, or in $WENDALY_BENCH_BUILD when set). Needs Xvfb and xdotool; perf is used
# when present.
# Usage: bench/program/run.sh   (RUNS=11 HOLD_MS=3000 IDLE_SECONDS=60 EDIT_RUNS=50
#                                WENDALY_BENCH_BASE=<other build>/bench/program)
set -euo pipefail

RUNS=${RUNS:-11}
HOLD_MS=${HOLD_MS:-3000}
IDLE_SECONDS=${IDLE_SECONDS:-60}
EDIT_RUNS=${EDIT_RUNS:-50}
base_bin=${WENDALY_BENCH_BASE:-}

root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
tools/install-deps
build=${WENDALY_BENCH_BUILD:-build-bench}
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
tools=(wendaly_firstpaint bare_window make_plan bench_edit_save store_memory)
if [ -n "$base_bin" ]; then
    base_bin=$(cd "$base_bin" && pwd)
    for tool in wendaly_firstpaint bench_edit_save store_memory; do
        [ -x "$base_bin/$tool" ] || { echo "no $tool in $base_bin" >&2; exit 1; }
    done
fi

echo "== building in $build" >&2
cmake --preset bench -B "$build" >/dev/null
cmake --build "$build" --target "${tools[@]}" >&2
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

names=(bare floor w1000 w100000)
declare -A label=([bare]="bare" [floor]="Korean floor" [w1000]="1k" [w100000]="100k"
                  [b1000]="base 1k" [b100000]="base 100k")
declare -A folder=([bare]="$work/bare" [floor]="$work/bare")
declare -A program=([bare]="$bin/bare_window" [floor]="$bin/bare_window")
declare -A option=([floor]=--korean)
mkdir -p "$work/bare"

# Program folders: the program runs portable, with its table and plan file beside it.
echo "== generating plan files" >&2
for n in 1000 100000; do
    "$bin/make_plan" "$n" "$work/plan$n.xml"
    builds=("w:$bin")
    [ -z "$base_bin" ] || builds+=("b:$base_bin")
    for entry in "${builds[@]}"; do
        name=${entry%%:*}$n
        dir="$work/$name"
        mkdir -p "$dir"
        cp "${entry#*:}/wendaly_firstpaint" "$dir/wendaly"
        cp "$table" "$dir/lunartosolar.txt"
        cp "$work/plan$n.xml" "$dir/wendal.xml"
        folder[$name]=$dir
        program[$name]=./wendaly
    done
done
[ -z "$base_bin" ] || names+=(b1000 b100000)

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

count=${#names[@]}
echo "== start-up and memory: $RUNS rounds of the $count programs, ${HOLD_MS} ms idle before" \
     "the memory read" >&2
for ((i = 1; i <= RUNS; i++)); do
    line="   round $i:"
    for ((k = 0; k < count; k++)); do
        name=${names[(k + i) % count]}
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
    for name in "${names[@]}"; do
        line+=" ${label[$name]} $(field first_paint_ms "$work/$name.run$i") ms,"
    done
    echo "${line%,}" >&2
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

echo "== idle: the $count programs side by side, cursor away, ${IDLE_SECONDS} s" >&2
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

# The builds measured in process: this one, and the base one when given.
sides=(w)
declare -A side_bin=([w]="$bin")
if [ -n "$base_bin" ]; then
    sides+=(b)
    side_bin[b]=$base_bin
fi

echo "== heap held by the store, 100,000 records" >&2
for side in "${sides[@]}"; do
    "${side_bin[$side]}/store_memory" "$table" "$bin/make_plan" 100000 >"$work/$side.store"
    result[$side.heap_per_record]=$(field bytes_per_record "$work/$side.store")
done

echo "== edit -> saved, 10,000 records, $EDIT_RUNS runs, in 3 turns" >&2
for turn in 1 2 3; do
    for side in "${sides[@]}"; do
        QT_QPA_PLATFORM=offscreen "${side_bin[$side]}/bench_edit_save" "$table" "$bin/make_plan" \
            10000 "$EDIT_RUNS" >"$work/$side.edit$turn"
        field confirm_to_saved_ms "$work/$side.edit$turn" >>"$work/$side.edit"
        field save_plan_ms "$work/$side.edit$turn" >>"$work/$side.save"
    done
done
for side in "${sides[@]}"; do
    result[$side.edit_ms]=$(median <"$work/$side.edit")
    result[$side.save_ms]=$(median <"$work/$side.save")
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f MiB", k / 1024 }'; }
ms() { echo "$1 ms"; }
plain() { echo "$1"; }

echo
echo "Wendaly whole-program benchmarks ($(date -u +%Y-%m-%dT%H:%MZ), $(nproc) CPUs," \
     "load $(cut -d' ' -f1-3 /proc/loadavg))"
echo
echo "Medians of $RUNS rounds:"
header="| measure                              |"
rule="| ------------------------------------ |"
for name in "${names[@]}"; do
    header+=$(printf ' %12s |' "${label[$name]}")
    rule+=" ------------ |"
done
echo "$header"
echo "$rule"
measured() {
    local text=$1 key=$2 format=$3 name
    local line
    line=$(printf '| %-36s |' "$text")
    for name in "${names[@]}"; do
        line+=$(printf ' %12s |' "$($format "${result[$name.$key]}")")
    done
    echo "$line"
}
measured "start to first paint" first_paint_ms ms
measured "  CPU time used by then" first_paint_cpu_ms ms
measured "peak memory (VmHWM)" idle_hwm_kb mib
measured "steady memory (VmRSS after ${HOLD_MS} ms)" idle_rss_kb mib
measured "idle ${IDLE_SECONDS} s: context switches" idle_switches plain
measured "idle ${IDLE_SECONDS} s: perf context-switches" perf_switches plain
measured "idle ${IDLE_SECONDS} s: CPU time" idle_cpu_ms ms

# The aims, each for this build and the base one. $1 = w or b.
first_paint_1k() { ratio "${result[${1}1000.first_paint_ms]}" "${result[floor.first_paint_ms]}"; }
first_paint_100k() { ratio "${result[${1}100000.first_paint_ms]}" "${result[bare.first_paint_ms]}"; }
cpu_1k() { ratio "${result[${1}1000.first_paint_cpu_ms]}" "${result[floor.first_paint_cpu_ms]}"; }
cpu_100k() { ratio "${result[${1}100000.first_paint_cpu_ms]}" "${result[bare.first_paint_cpu_ms]}"; }
peak_1k() {
    awk -v a="${result[${1}1000.idle_hwm_kb]}" -v b="${result[floor.idle_hwm_kb]}" \
        'BEGIN { printf "+%.1f MiB", (a - b) / 1024 }'
}
rss_per_record() {
    awk -v a="${result[${1}100000.idle_rss_kb]}" -v b="${result[${1}1000.idle_rss_kb]}" \
        'BEGIN { printf "%.0f B", (a - b) * 1024 / 99000 }'
}
heap_per_record() { printf '%.0f B' "${result[$1.heap_per_record]}"; }
idle_wakeups() {
    echo "$((result[${1}1000.idle_switches] + result[${1}100000.idle_switches]))"
}
edit_saved() { echo "${result[$1.edit_ms]} ms"; }
save_only() { echo "${result[$1.save_ms]} ms"; }

echo
echo "Aims (ratios and differences of the medians above):"
if [ -n "$base_bin" ]; then
    printf '| %-46s | %12s | %12s | %-16s |\n' "aim" "this build" "base build" "goal"
    printf '| %-46s | %12s | %12s | %-16s |\n' "----------------------------------------------" \
        "------------" "------------" "----------------"
else
    printf '| %-46s | %12s | %-16s |\n' "aim" "this build" "goal"
    printf '| %-46s | %12s | %-16s |\n' "----------------------------------------------" \
        "------------" "----------------"
fi
aim() {
    local text=$1 value=$2 goal=$3
    if [ -n "$base_bin" ]; then
        printf '| %-46s | %12s | %12s | %-16s |\n' "$text" "$($value w)" "$($value b)" "$goal"
    else
        printf '| %-46s | %12s | %-16s |\n' "$text" "$($value w)" "$goal"
    fi
}
aim "first paint, 1,000 records / Korean floor" first_paint_1k "<= 1.10"
aim "  CPU time by then / Korean floor's" cpu_1k ""
aim "first paint, 100,000 records / bare window" first_paint_100k "<= 4"
aim "  CPU time by then / bare window's" cpu_100k ""
aim "peak memory, 1,000 records - Korean floor's" peak_1k "<= +2.0 MiB"
aim "bytes per record, 100k: steady RSS 100k - 1k" rss_per_record "<= 150 B"
aim "bytes per record, 100k: heap the store holds" heap_per_record "<= 100 B"
aim "idle wake-ups in ${IDLE_SECONDS} s (1k and 100k together)" idle_wakeups "0"
aim "edit -> saved, 10,000 records" edit_saved "<= 10 ms"
aim "  of which the save alone" save_only "<= 8 ms"
