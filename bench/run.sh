#!/bin/sh
# Builds the benchmarks with the bench preset (Release) and runs them. Extra arguments go to
# Google Benchmark, e.g. bench/run.sh --benchmark_filter=ReadPlan --benchmark_repetitions=5
# The plan files are generated in $TMPDIR (default /tmp): point it at the disk you care about.
# WENDALY_BENCH_DIR builds in another folder than build-bench.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
tools/install-deps

build=${WENDALY_BENCH_DIR:-build-bench}
cmake --preset bench -B "$build" >/dev/null
cmake --build "$build" --target wendaly_bench
exec "$build/bench/wendaly_bench" --benchmark_counters_tabular=true "$@"
