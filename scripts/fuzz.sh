#!/usr/bin/env bash
# Installs what is missing, builds the fuzz targets with clang's libFuzzer, and runs
# each of them for as long as asked. Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
# New inputs collect in build/fuzz/fuzz/corpus/TARGET; crashes are written to
# build/fuzz/fuzz/crash-TARGET-* and stop the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-600}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_report_entry fuzz_build_alert fuzz_cli_readers)
scripts/setup.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" >/dev/null
for t in "${targets[@]}"; do
  mkdir -p "build/fuzz/fuzz/corpus/$t"
  echo "fuzz: $t for ${seconds}s"
  "build/fuzz/fuzz/$t" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="build/fuzz/fuzz/crash-$t-" "build/fuzz/fuzz/corpus/$t" "fuzz/seeds/$t"
done
