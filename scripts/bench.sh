#!/usr/bin/env bash
# Installs what is missing, builds optimised, and runs the benchmarks: each case
# beside its limit or peer, measured in the same run, with the repetitions of all
# cases mixed so that both sides of a pair meet the same load. The summary goes
# into docs/performance.md; further arguments go to the benchmark binary.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target qordd_bench >/dev/null
mkdir -p docs
exec build/default/bench/qordd_bench --benchmark_repetitions=15 --benchmark_min_time=0.05 \
  --benchmark_enable_random_interleaving=true --doc=docs/performance.md "$@"
