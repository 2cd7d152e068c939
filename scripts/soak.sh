#!/usr/bin/env bash
# Installs what is missing, builds, and runs `qordd run` of one calling driver that
# submits a probe with every section, a GA alert among them, RECORDS times (default
# 1,000,000) with no pause between tries. The records it prints are counted, not kept.
# Checks: every record delivered, exit status 0, and qordd's resident memory (VmRSS)
# at the end at most 10 % above what it was after the first 10,000 records (less is
# not growth: the kernel may take back pages the allocator gave up). The end is the
# last sample taken while qordd is still running, at every 10,000th record.
# Prints the figures; exits 1 when a check fails.
# Usage: scripts/soak.sh [RECORDS]   (a multiple of 10,000, at least 20,000)
set -euo pipefail
cd "$(dirname "$0")/.."
records="${1:-1000000}"
if (( records < 20000 || records % 10000 != 0 )); then
  echo "soak: RECORDS must be a multiple of 10,000, at least 20,000" >&2
  exit 2
fi
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target qordd >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cat >"$work/scenario.json" <<EOF
{
  "clock": "1993-03-05T09:07:02.04",
  "drivers": [
    { "name": "SOAK01", "repeat": $records, "retry": { "tries": 1000000, "pause_ms": 0 },
      "probes": [ {
        "number": "0x2a",
        "text": "disk driver: controller timed out",
        "product": { "texts": ["QORDD", "1.0", "DISKDRV", "0005", "IDE"], "character": "A" },
        "message": { "text": "Controller %1 timed out", "number": 1042, "inserts": ["0", null],
                     "optional_text": "the request was retried" },
        "error": { "first": "0x80000004", "second": 31, "text": "timeout on channel 0", "data": "1f 00 80" },
        "alert": {
          "form": "GA", "type": 1, "description": "0x3100", "probable_causes": ["0x1001", "0x2010"],
          "subvectors": [ { "key": "0x92", "data": "00 00 02 31 00" }, { "key": "0x31", "data": "c4 c1 e3 c1" } ],
          "causes": [ { "kind": "user", "first": ["0xA001"], "second": ["0x0200"],
                        "qualifiers": [ { "id": "0x01", "text": "DRIVE C" } ] } ] },
        "data": { "type": "C", "name": "registers",
                  "items": [ { "name": "status", "bytes": "d0 51" }, { "text": "READ SECTORS" } ] }
      } ] }
  ]
}
EOF

mkfifo "$work/out"
start=$(date +%s.%N)
build/default/src/cli/qordd run "$work/scenario.json" >"$work/out" 2>/dev/null &
pid=$!
# Counts the records and samples qordd's VmRSS (kB) at every 10,000th; keeps the
# summary's delivered line.
awk -v pid="$pid" '
  function rss(   line, f, kb) {
    f = "/proc/" pid "/status"; kb = ""
    while ((getline line < f) > 0) if (line ~ /^VmRSS:/) { split(line, p, " "); kb = p[2] }
    close(f)
    return kb
  }
  /^record [0-9]+:/ {
    n++
    if (n % 10000 == 0) { kb = rss(); if (kb != "") { if (n == 10000) first = kb; last = kb; lastAt = n } }
  }
  /^  delivered: / { delivered = $2 }
  END { printf "%d %s %s %d %s\n", n, first == "" ? "-" : first, last == "" ? "-" : last, lastAt, delivered == "" ? "-" : delivered }
' <"$work/out" >"$work/figures"
status=0
wait "$pid" || status=$?
end=$(date +%s.%N)

read -r printed first last lastAt delivered <"$work/figures"
seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.0f", b - a }')
echo "soak: $printed records printed, the summary says $delivered delivered, exit status $status, ${seconds} s"
echo "soak: VmRSS $first kB after 10,000 records, $last kB after $lastAt"

failed=0
if [[ "$printed" != "$records" || "$delivered" != "$records" ]]; then
  echo "soak: FAILED: $records records were to be delivered" >&2
  failed=1
fi
if [[ "$status" != 0 ]]; then
  echo "soak: FAILED: qordd run exited with $status" >&2
  failed=1
fi
if [[ "$first" == - || "$last" == - ]] ||
   ! awk -v a="$first" -v b="$last" 'BEGIN { exit !((b - a) * 10 <= a) }'; then
  echo "soak: FAILED: resident memory at the end is more than 10 % above that after 10,000 records" >&2
  failed=1
fi
exit "$failed"
