#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job: `qordd run`, the built-in
# scenario's calling drivers submitting probes to the driver on the platform stand-in,
# a reading process printing each record as it arrives, and the summary. It runs the
# release build (the `release` preset: link-time optimisation, no tests), the tool the
# Debian package ships.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release >/dev/null
# The first build takes minutes: its progress goes to standard error (on a terminal
# one line rewritten in place), so that the job's own output stays the tool's.
cmake --build --preset release -j "$(nproc)" --target qordd >&2
exec build/release/src/cli/qordd run "$@"
