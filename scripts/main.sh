#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job: a sample probe submitted
# to the driver on the platform stand-in, with the record it was formatted into.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" >/dev/null
exec build/default/src/cli/qordd-sample "$@"
