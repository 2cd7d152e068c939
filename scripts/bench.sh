#!/usr/bin/env bash
# Installs what is missing, builds the benchmarks in the build that ships (the
# `release` preset: link-time optimisation, no tests) and runs them: each case beside its limit or peer,
# measured in the same run, with the repetitions of all cases mixed so that both sides
# of a pair meet the same load. Each case's figure is the median of its per-repetition
# figures, with the lowest and highest of them beside it.
#
#   scripts/bench.sh [--doc] [benchmark flags]
#
# The summary goes into build/release/bench/performance.md (docs/performance.md's text
# with the generated block of this run) and the whole run into
# build/release/bench/run.txt, so that a run leaves the checkout as it was; with --doc it
# rewrites the generated block of docs/performance.md itself. Further arguments go to
# the benchmark binary (e.g. --benchmark_filter=Format).
set -euo pipefail
cd "$(dirname "$0")/.."
write_doc=0
args=()
for a in "$@"; do
  if [ "$a" = --doc ]; then write_doc=1; else args+=("$a"); fi
done
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target qordd_bench >/dev/null
out=build/release/bench
if [ $write_doc -eq 1 ]; then
  doc=docs/performance.md
else
  doc=$out/performance.md
  cp docs/performance.md "$doc"
fi
"$out"/qordd_bench --benchmark_repetitions=9 --benchmark_min_time=0.05 \
  --benchmark_enable_random_interleaving=true --doc="$doc" ${args[@]+"${args[@]}"} 2>&1 | tee "$out/run.txt"
