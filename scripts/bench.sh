#!/usr/bin/env bash
# Installs what is missing, builds optimised, and runs the benchmarks: each case
# beside its limit or peer, measured in the same run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target qordd_bench >/dev/null
exec build/default/bench/qordd_bench "$@"
