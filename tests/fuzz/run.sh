#!/bin/sh
# Builds the data-core fuzz targets and runs them side by side for SECONDS each (default 60).
# New inputs collect in build-fuzz/fuzz/corpus-<target>/ (the seeds here stay untouched);
# a crash, leak, hang or broken property leaves its input in build-fuzz/fuzz/artifacts-<target>/
# and makes the script exit non-zero.
#   tests/fuzz/run.sh [SECONDS]
# WENDALY_FUZZ_DIR builds in another folder than build-fuzz; WENDALY_FUZZ_TARGETS runs only
# some of the targets (e.g. "planfile").
set -eu

seconds=${1:-60}
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"

build=${WENDALY_FUZZ_DIR:-build-fuzz}
targets=${WENDALY_FUZZ_TARGETS:-planfile planlayout lunartable panelsettings icalendar}
cmake --preset fuzz -B "$build" >/dev/null
# shellcheck disable=SC2046,SC2086 # the targets are words
cmake --build "$build" --target $(printf 'fuzz_%s ' $targets)

out=$build/fuzz
# The targets write a file or two per input: keep them in memory where there is a tmpfs.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
    export TMPDIR=/dev/shm
fi
pids=""
for target in $targets; do
    mkdir -p "$out/corpus-$target" "$out/artifacts-$target"
    dict=""
    if [ -f "tests/fuzz/$target.dict" ]; then
        dict="-dict=tests/fuzz/$target.dict"
    fi
    # shellcheck disable=SC2086
    "$out/fuzz_$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 $dict \
        -artifact_prefix="$out/artifacts-$target/" \
        "$out/corpus-$target" "tests/fuzz/corpus-$target" >"$out/$target.log" 2>&1 &
    pids="$pids $target:$!"
done

status=0
for entry in $pids; do
    target=${entry%%:*}
    if wait "${entry#*:}"; then
        result=passed
    else
        result=FAILED
        status=1
    fi
    echo "== fuzz_$target: $result (log: $out/$target.log)"
    grep -E '(DONE|stat::|SUMMARY|==[0-9]+==ERROR|.*property broken)' "$out/$target.log" || true
    ls "$out/artifacts-$target" | sed 's/^/   artifact: /'
done
exit $status
