#!/usr/bin/env bash
# `qordd run --log` onto a disk that fills during the run and then has space again:
# a small tmpfs is filled with a file of filler bytes but for SPACE KB (default 100),
# the run logs RECORDS records (default 100) of about 10 KB each onto it, and once
# half of them are printed the filler is deleted, as when another program frees its
# space. Checks that the run exits with status 1, names on standard error the record
# at which logging stopped and why, says "logged N of M" in its summary, and that the
# log decodes with status 0 to exactly the first N records the run printed, whole.
# Needs root or sudo, for mount -t tmpfs. Prints the figures; exits 1 when a check
# fails, 2 when the tmpfs cannot be made.
# Usage: scripts/full-disk.sh [RECORDS [SPACE]]
set -euo pipefail
cd "$(dirname "$0")/.."
records="${1:-100}"
space="${2:-100}"
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target qordd >/dev/null
qordd="$PWD/build/default/src/cli/qordd"

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "full-disk: mounting a tmpfs needs root or sudo, and there is neither" >&2
  exit 2
fi

work="$(mktemp -d)"
disk="$work/disk"
mkdir "$disk"
cleanup() {
  "${as_root[@]}" umount "$disk" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
if ! "${as_root[@]}" mount -t tmpfs -o size=2m,mode=1777 tmpfs "$disk"; then
  echo "full-disk: cannot mount a tmpfs at $disk (mount -t tmpfs needs root or sudo)" >&2
  exit 2
fi

# Full to the last byte, then SPACE KB given back.
cat /dev/zero >"$disk/filler" 2>/dev/null || true
truncate -s "-${space}K" "$disk/filler"
free_kb=$(df -k --output=avail "$disk" | tail -1 | tr -d ' ')

cat >"$work/scenario.json" <<EOF
{
  "clock": "1993-03-05T09:07:02.04",
  "drivers": [
    { "name": "FULL01", "repeat": $records, "retry": { "tries": 1000000, "pause_ms": 0 },
      "probes": [ {
        "number": "0x2a",
        "text": "disk driver: controller timed out",
        "product": { "texts": ["QORDD", "1.0", "DISKDRV", "0005", "IDE"], "character": "A" },
        "message": { "text": "Controller %1 timed out", "number": 1042, "inserts": ["0", null] },
        "error": { "first": "0x80000004", "second": 31, "text": "timeout on channel 0", "data": "1f 00 80" },
        "alert": {
          "form": "GA", "type": 1, "description": "0x3100", "probable_causes": ["0x1001", "0x2010"],
          "subvectors": [ { "key": "0x92", "data": "00 00 02 31 00" } ],
          "causes": [ { "kind": "user", "first": ["0xA001"], "second": ["0x0200"],
                        "qualifiers": [ { "id": "0x01", "text": "DRIVE C" } ] } ] },
        "data": { "type": "C", "name": "registers", "items": [ { "name": "status", "bytes": "d0 51" } ] }
      } ] }
  ]
}
EOF

log="$disk/run.log"
mkfifo "$work/out"
"$qordd" run "$work/scenario.json" --log "$log" >"$work/out" 2>"$work/stderr" &
pid=$!
# Keeps what the run prints, and deletes the filler once half the records are printed.
# The run prints each record after its append, and waits on this pipe, so the disk is
# full for the first half and has room for every later record.
awk -v half=$((records / 2)) -v filler="$disk/filler" -v keep="$work/printed" '
  { print > keep }
  /^record [0-9]+:/ { if (++n == half) system("rm -f \"" filler "\"") }
' <"$work/out"
status=0
wait "$pid" || status=$?

summary=$(grep '^  delivered: ' "$work/printed" || true)
logged=$(sed -n 's/^  delivered: \([0-9]*\) records\{0,1\}, logged \([0-9]*\) of \([0-9]*\) to .*/\2/p' <<<"$summary")
delivered=$(sed -n 's/^  delivered: \([0-9]*\) records\{0,1\}, logged \([0-9]*\) of \([0-9]*\) to .*/\3/p' <<<"$summary")
decode_status=0
"$qordd" decode --brief "$log" >"$work/decoded" 2>"$work/decode-stderr" || decode_status=$?
whole=$(sed -n 's/^record log: version 1, \([0-9]*\) whole records\{0,1\}$/\1/p' "$work/decoded")
log_bytes=$(stat -c %s "$log")

# The entry lines of records 1 to N as the run printed them, and as the log decodes.
first_printed() {
  awk -v n="$1" '/^record [0-9]+:/ { r++ } /^summary$/ { exit } r >= 1 && r <= n && NF' "$work/printed"
}
# decode of a log puts the record's number before each entry line (and "record" before
# the column heading), where the run prints the entries of one record: that column goes.
decoded_records() {
  sed -e '/^record log: /d' -e '/^$/d' \
    -e 's/^record \([0-9]*\) (log offset [0-9]*):/record \1:/' -e '/^record [0-9]*:/b' -e 's/^.\{7\}//' "$work/decoded"
}

echo "full-disk: tmpfs of 2 MB, ${free_kb} kB free when the run began; $records records to log, the filler deleted after $((records / 2))"
echo "full-disk: exit status $status; summary: ${summary#  }"
echo "full-disk: standard error: $(cat "$work/stderr")"
echo "full-disk: the log: $log_bytes bytes, decodes with status $decode_status to ${whole:--} whole records"

failed=0
fail() { echo "full-disk: FAILED: $*" >&2; failed=1; }
[[ "$status" == 1 ]] || fail "qordd run exited with $status, not 1"
[[ "$delivered" == "$records" ]] || fail "the summary says ${delivered:-nothing} delivered, not $records"
[[ -n "$logged" && "$logged" -lt "$records" ]] || fail "the summary does not say that fewer than $records were logged"
expected="qordd: $log: logging stopped at record $((logged + 1)): No space left on device"
[[ "$(cat "$work/stderr")" == "$expected" ]] || fail "standard error is not the one line: $expected"
[[ "$decode_status" == 0 ]] || fail "qordd decode of the log exited with $decode_status, not 0"
[[ "$whole" == "$logged" ]] || fail "the log holds ${whole:-no} whole records, the summary says $logged"
cmp -s <(first_printed "$logged") <(decoded_records) || fail "the log's records are not the first $logged the run printed"
exit "$failed"
