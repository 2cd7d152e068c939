#!/usr/bin/env bash
# Writes the seeds of the in-process reader targets (fuzz_probe_readers,
# fuzz_record_decoder, fuzz_selection, fuzz_view_page, fuzz_follow_state) from the examples: the probe
# files and scenarios of examples/ as they are and in the raw form `format --emit-raw`
# writes, the records `format` delivers for them, and the logs `run --log` writes for
# the scenarios, each after the selector byte(s) its target reads first (see each
# target's source). Usage: fuzz/make_reader_seeds.sh [QORDD] (default: the default
# build's). Run it again after changing the examples or the targets' input format.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
qordd="${1:-$root/build/default/src/cli/qordd}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# seed TARGET NAME HEAD FILE: HEAD (printf's format) and then the bytes of FILE.
seed() {
  mkdir -p "$here/seeds/$1"
  { printf "$3"; cat "$4"; } >"$here/seeds/$1/$2"
}

probes=("$root"/examples/probe-*.json "$root"/examples/raw/*.json)
scenarios=("$root"/examples/*scenario*.json)
for p in "${probes[@]}"; do
  name="$(basename "$p" .json)"
  seed fuzz_probe_readers "$name" '\x00' "$p"
  "$qordd" format "$p" --emit-raw "$work/$name.raw.json"
  seed fuzz_probe_readers "$name-raw" '\x00' "$work/$name.raw.json"
  "$qordd" format "$p" --output "$work/$name.bin" -q || true
done
for s in "${scenarios[@]}"; do
  name="$(basename "$s" .json)"
  seed fuzz_probe_readers "$name" '\x01' "$s"
  "$qordd" run "$s" --log "$work/$name.log" -q >/dev/null
done
cp "$root/tests/cli/fixtures/alert-record.bin" "$work/fixture-alert-record.bin"
# A log cut short in its last record.
log="$work/scenario-two-drivers.log"
head -c "$(($(stat -c %s "$log") - 7))" "$log" >"$work/cut-short.log"

# The decoder: each record and log under a few of its selections and renderers
# (first byte: selection in the low 3 bits, renderer in the next 3).
heads=('\x00' '\x08' '\x11' '\x1a' '\x23' '\x2c' '\x35' '\x3e')
i=0
for f in "$work"/*.bin "$work"/*.log; do
  name="$(basename "$f")"
  seed fuzz_record_decoder "$name" "${heads[$((i % 8))]}" "$f"
  seed fuzz_record_decoder "$name-diagnostics" '\x30' "$f"
  seed fuzz_view_page "$name" '\x06fuzz</' "$f"
  i=$((i + 1))
done
seed fuzz_view_page "name-script" '\x10</script><!-- \xff\xfe' "$work/probe-alert.bin"

# The selection: option lines, an empty line, then a record.
sel() { seed fuzz_selection "$1" "$2" "$work/probe-alert.bin"; }
sel record-range '\x01%s\nk0x0901\ne0x0301\n\n' '2-5'
sel record-one '\x03%s\n\n' '7'
sel record-open '\x01%s\n\n' '3-'
sel key-names '\x00kerror_entry\nk0x0406\nk2305\n\n'
sel error-codes '\x00e769\ne0xffff\ne0\n\n'
sel anomalies '\x02\n'
sel bad-record '\x01%s\n\n' '0-'
sel bad-key '\x00knot_a_key\n\n'
sel bad-code '\x00e0x10000\n\n'
seed fuzz_selection cut-record '\x02\n' "$work/cut-short.log"

# The follower's log-state machine: scripts of steps, each an opcode and an operand (see
# fuzz/follow_state_fuzz.cpp): 0 a whole record of that many bytes that follow, 1 raw
# bytes appended, 2 cut back by that many bytes, 3 emptied (odd: a header written
# again), 4 another file at the path (odd: with a header), 5 a byte changed in place.
steps() {
  mkdir -p "$here/seeds/fuzz_follow_state"
  printf "$2" >"$here/seeds/fuzz_follow_state/$1"
}
steps grow '\x00\x04abcd\x00\x02xy\x00\x00'
steps cut-back '\x00\x04abcd\x01\x05\x05\x00\x00\x00\x00\x02\x05\x00\x03efg'
steps emptied '\x00\x04abcd\x00\x04efgh\x03\x01\x00\x02ij'
steps replaced '\x00\x04abcd\x04\x01\x00\x06ghijkl'
steps regrown '\x00\x02ab\x03\x01\x00\x04cdef\x00\x04ghij\x00\x04klmn'
steps changed '\x00\x04abcd\x00\x04efgh\x05\x03'
steps not-a-log '\x03\x00\x01\x08QORDDLOX'
