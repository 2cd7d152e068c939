#!/usr/bin/env bash
# Installs what is missing, builds the fuzz targets with clang's libFuzzer, and runs
# each of them for as long as asked: from its seeds and the corpus kept in
# build/fuzz/fuzz/corpus/TARGET, then from an empty corpus, each for SECONDS, with
# fuzz/dictionaries/TARGET.dict when there is one; then the determinism check of the
# targets that keep one machine across inputs. Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
# A crash, leak, timeout or out-of-memory input is written to
# build/fuzz/fuzz/crashes/TARGET/ and stops the run with status 1 (see
# docs/reliability.md, "A crash the fuzzers found").
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-600}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_report_entry fuzz_build_alert fuzz_cli_readers fuzz_probe_readers
                                      fuzz_record_decoder fuzz_selection fuzz_view_page fuzz_follow_state)
scripts/setup.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" >/dev/null
for t in "${targets[@]}"; do
  fuzz/run_target.sh "build/fuzz/fuzz/$t" seeds "$seconds"
  fuzz/run_target.sh "build/fuzz/fuzz/$t" empty "$seconds"
  case "$t" in
    fuzz_report_entry | fuzz_build_alert) fuzz/run_target.sh "build/fuzz/fuzz/$t" determinism 0 ;;
  esac
done
