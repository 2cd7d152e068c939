#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
# Usage: scripts/test.sh [PRESET]   (default, asan, tsan or fuzz; default: default)
# asan leaves out the soak and stress tests, tsan runs only the stress test and the
# concurrency tests (the queue's, the descriptor cache's race), fuzz runs each fuzz target for 30 s from its seeds and 30 s
# from an empty corpus (the in-process reader targets 20 s each), with its dictionary,
# and checks that the targets that keep one machine across inputs give each input the
# same outcome in any order; a crash fails it.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
scripts/setup.sh
cmake --preset "$preset"
cmake --build --preset "$preset" -j "$(nproc)"
ctest --preset "$preset"
