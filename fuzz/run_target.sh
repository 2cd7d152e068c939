#!/usr/bin/env bash
# Runs one fuzz target the way CTest and scripts/fuzz.sh do.
#
#   fuzz/run_target.sh BINARY MODE SECONDS [libFuzzer options...]
#
#   seeds        from the checked-in seeds and the corpus kept in the build tree
#                (new inputs join that corpus)
#   empty        from an empty corpus, made afresh for this run
#   determinism  the seeds and the kept corpus once in order and once in reverse,
#                each input's outcome digest compared (QORDD_FUZZ_OUTCOMES): an input
#                that gives another outcome after other inputs than before them means
#                the target's machine carried something from one input to the next
#
# The dictionary fuzz/dictionaries/TARGET.dict is used when it exists. Crashes, leaks,
# timeouts and out-of-memory inputs are written to BUILD/fuzz/crashes/TARGET/, named
# after the mode that found them (seeds-crash-..., empty-leak-...), and fail the run;
# docs/reliability.md ("A crash the fuzzers found") says how one becomes a seed.
set -euo pipefail
binary="$1" mode="$2" seconds="$3"
shift 3
target="$(basename "$binary")"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(cd "$(dirname "$binary")" && pwd)"
seeds="$here/seeds/$target"
corpus="$work/corpus/$target"
crashes="$work/crashes/$target"
mkdir -p "$corpus" "$crashes"

options=(-print_final_stats=1 -timeout=25 "-artifact_prefix=$crashes/$mode-")
dict="$here/dictionaries/$target.dict"
[ -f "$dict" ] && options+=("-dict=$dict")
# The record decoder and the page render every record they are given as JSON, which
# under the sanitizers costs milliseconds for a record with its 9,511-byte work area:
# the inputs they make are kept to 1024 bytes, where they run some thousands a second.
# Their seeds, records with the work area among them, are first run whole (libFuzzer
# would cut them to that length), and fuzz_cli_readers takes inputs at full length.
length=()
case "$target" in
  fuzz_record_decoder | fuzz_view_page) length=(-max_len=1024) ;;
esac

# This run's own: the seeds and empty runs of one target may run at the same time.
count_findings() { find "$crashes" -maxdepth 1 -type f -name "$mode-*" | wc -l; }
before="$(count_findings)"

finish() {
  local status="$1"
  local after
  after="$(count_findings)"
  if [ "$status" -ne 0 ] || [ "$after" -ne "$before" ]; then
    echo "fuzz: $target ($mode) failed with status $status; findings in $crashes:" >&2
    find "$crashes" -maxdepth 1 -type f -name "$mode-*" -newer "$stamp" >&2 || true
    echo "fuzz: to keep a finding as a regression seed, see docs/reliability.md, \"A crash the fuzzers found\"" >&2
    exit 1
  fi
}

stamp="$(mktemp)"
trap 'rm -f "$stamp"' EXIT
status=0
case "$mode" in
  seeds)
    if [ ${#length[@]} -gt 0 ]; then
      echo "fuzz: $target: its seeds whole, once"
      "$binary" "${options[@]}" -runs=0 "$@" "$seeds" || status=$?
      finish "$status"
    fi
    echo "fuzz: $target from seeds for ${seconds}s"
    "$binary" "${options[@]}" "${length[@]}" -max_total_time="$seconds" "$@" "$corpus" "$seeds" || status=$?
    ;;
  empty)
    empty="$work/empty/$target"
    rm -rf "$empty"
    mkdir -p "$empty"
    echo "fuzz: $target from an empty corpus for ${seconds}s"
    "$binary" "${options[@]}" "${length[@]}" -max_total_time="$seconds" "$@" "$empty" || status=$?
    ;;
  determinism)
    mapfile -t inputs < <(find "$seeds" "$corpus" -maxdepth 1 -type f | sort)
    echo "fuzz: $target: ${#inputs[@]} inputs in order and in reverse"
    forward="$(mktemp)" backward="$(mktemp)"
    trap 'rm -f "$stamp" "$forward" "$backward"' EXIT
    mapfile -t reversed < <(printf '%s\n' "${inputs[@]}" | tac)
    QORDD_FUZZ_OUTCOMES="$forward" "$binary" "${options[@]}" "$@" "${inputs[@]}" >/dev/null 2>&1 || status=$?
    QORDD_FUZZ_OUTCOMES="$backward" "$binary" "${options[@]}" "$@" "${reversed[@]}" >/dev/null 2>&1 || status=$?
    finish "$status"
    # libFuzzer runs the first input twice; each input's outcome counts once.
    if [ ! -s "$forward" ]; then
      echo "fuzz: $target wrote no outcomes" >&2
      exit 1
    fi
    if ! diff <(sort -u "$forward") <(sort -u "$backward") >&2; then
      echo "fuzz: $target: inputs gave other outcomes in another order (lines: input digest, outcome digest)" >&2
      exit 1
    fi
    echo "fuzz: $target: $(sort -u "$forward" | wc -l) outcomes, the same in both orders"
    ;;
  *)
    echo "fuzz/run_target.sh: unknown mode $mode" >&2
    exit 2
    ;;
esac
finish "$status"
