#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job: `qordd run`, the built-in
# scenario's calling drivers submitting probes to the driver on the platform stand-in,
# a reading process printing each record as it arrives, and the summary.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" >/dev/null
exec build/default/src/cli/qordd run "$@"
