#!/usr/bin/env bash
# The tool's memory on the inputs that once made it grow without bound, each run under
# /usr/bin/time -v and its maximum resident set printed:
#   run --view of 90,000 alert records (the page's budget is passed at record 2,356);
#   decode --summary, text and --json, of a log of 200 records of 8,191 new keys each;
#   format of a raw image of 8,160 full segments, which the stand-in does not place.
# Usage: scripts/memory-check.sh [QORDD]   (default build/default/src/cli/qordd)
# It takes some seconds; CI does not run it. The figures are in docs/reliability.md.
set -uo pipefail
qordd=$(realpath "${1:-build/default/src/cli/qordd}")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1

# 90,000 alert records: one calling driver submitting the alert probe 90,000 times.
python3 - <<'PY'
import json
alert = {"form": "GA", "type": 1, "description": "0x3100", "probable_causes": ["0x1001", "0x2010"],
         "subvectors": [{"key": "0x92", "data": "00 00 02 31 00"}],
         "causes": [{"kind": "user", "first": ["0xA001"], "second": ["0x0200"],
                     "qualifiers": [{"id": "0x01", "text": "DRIVE C"}]}]}
probe = {"number": 1, "text": "disk driver: media error", "product": {"text": "DISKDRV"}, "alert": alert}
scenario = {"clock": "1993-03-05T09:07:02.04",
            "drivers": [{"name": "DISK01", "retry": {"tries": 1000, "pause_ms": 0}, "repeat": 90000,
                         "probes": [probe]}]}
json.dump(scenario, open("alerts.json", "w"))

# 200 records of 8,191 entries each, every entry an 8-byte header alone with a key of
# its own: 1,638,200 distinct keys.
import struct
with open("keys.log", "wb") as log:
    log.write(b"QORDDLOG" + struct.pack("<I", 1))
    key = 0x10000
    for _ in range(200):
        record = b"".join(struct.pack("<II", 8, key + i) for i in range(8191))
        key += 8191
        log.write(struct.pack("<I", len(record)) + record)

# 8,160 segments of 64 KB, each one fill.
segments = [{"selector": "0x%04X" % (0x100 + 8 * i), "limit": "0xFFFF",
             "data": [{"at": 0, "fill": "0x41", "count": 65536}]} for i in range(8160)]
json.dump({"segments": segments, "call": {"probe": "0100:0000"}}, open("segments.json", "w"),
          separators=(",", ":"))
PY

# Runs the command line, and prints its exit status and maximum resident set.
measure() {
  local what=$1
  shift
  /usr/bin/time -v -o time.txt "$@" >out.txt 2>err.txt
  local status=$?
  local rss
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' time.txt)
  printf '%-44s exit %d  max RSS %6d KB (%d MB)\n' "$what" "$status" "$rss" $((rss / 1024))
  grep -v '^$' err.txt | grep -v '^run: ' | head -3 | sed 's/^/    /'
}

echo "inputs: $(stat -c %s alerts.json) bytes of scenario, $(stat -c %s keys.log) bytes of log," \
  "$(stat -c %s segments.json) bytes of raw image"
measure "run --view (90,000 alert records)" "$qordd" run alerts.json --quiet --view page.html
measure "decode --summary (1,638,200 keys)" "$qordd" decode keys.log --summary
measure "decode --summary --json (1,638,200 keys)" "$qordd" decode keys.log --summary --json
measure "format (8,160 full segments)" "$qordd" format segments.json
