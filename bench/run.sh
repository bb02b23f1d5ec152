#!/bin/sh
# Builds the benchmarks with the bench preset (Release) and runs them. Extra arguments go to
# Google Benchmark, e.g. bench/run.sh --benchmark_filter=ReadPlan --benchmark_repetitions=5
# The plan files are generated in $TMPDIR (default /tmp): point it at the disk you care about.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
tools/install-deps

cmake --preset bench >/dev/null
cmake --build --preset bench --target wendaly_bench
exec build-bench/bench/wendaly_bench --benchmark_counters_tabular=true "$@"
