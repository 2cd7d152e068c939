#!/usr/bin/env bash
# The schedule explorer with a longer bound than the default test run's: every schedule
# of the handoff's scenarios with up to PREEMPTIONS preemptions (3 unless given), with
# no cap on their number or time. Each scenario prints its schedule count and time; a
# failing schedule is printed as text that a test can replay.
#   scripts/explore.sh [PREEMPTIONS]
set -euo pipefail
cd "$(dirname "$0")/.."
preemptions=${1:-3}
cmake --preset default >/dev/null
cmake --build --preset default --target handoff_test
QORDD_EXPLORE_PREEMPTIONS=$preemptions QORDD_EXPLORE_SCHEDULES=100000000 QORDD_EXPLORE_SECONDS=86400 \
  build/default/tests/handoff/handoff_test --gtest_filter='*ScheduleExplorer*'
